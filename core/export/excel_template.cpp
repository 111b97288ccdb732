// The default workbook template: written into the program folder when the user
// has none there yet.
#include <fstream>
#include <system_error>

#include "core/common/program_folders.h"
#include "core/export/excel_export.h"
#include "core/export/excel_template_data.h"

namespace kestrona {

const std::string& default_export_template() {
    static const std::string bytes(reinterpret_cast<const char*>(DEFAULT_TEMPLATE_XLSX),
                                   DEFAULT_TEMPLATE_XLSX_SIZE);
    return bytes;
}

bool ensure_export_template() {
    namespace fs = std::filesystem;
    const fs::path target = export_template_path();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        return false; // the user's template (or something in its place) stays
    }
    fs::create_directories(target.parent_path(), ec);
    fs::path tmp = target;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(default_export_template().data(),
                  static_cast<std::streamsize>(default_export_template().size()));
        out.close();
        if (!out) {
            fs::remove(tmp, ec);
            throw ExportError("无法写入默认模板「" + path_to_utf8(target) + "」");
        }
    }
    if (fs::exists(fs::symlink_status(target, ec))) {
        fs::remove(tmp, ec); // appeared meanwhile: keep it
        return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        const std::string reason = ec.message();
        fs::remove(tmp, ec);
        throw ExportError("无法写入默认模板「" + path_to_utf8(target) + "」：" + reason);
    }
    return true;
}

} // namespace kestrona
