// The start-up check of the program folder and its warning text.
#include "app/shell/program_folder_check.h"

#include <QDir>
#include <QStandardPaths>

#include <fstream>
#include <system_error>

#include "app/widgets/feedback.h"
#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// Tests by a real write whether the program folder takes files, and turns a refusal into a warning
// box. The probe goes into the nearest folder that exists, so a folder not yet created is judged
// by its ancestor. Text is built only on failure, and no text means no box.
std::filesystem::path nearest_existing(std::filesystem::path folder) {
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        const auto parent = folder.parent_path();
        // A root is its own parent, so a root that does not exist would otherwise loop forever.
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    return folder;
}

QString shown(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path_to_utf8(path)));
}

} // namespace

bool folder_accepts_files(const std::filesystem::path& folder) {
    const std::filesystem::path existing = nearest_existing(folder);
    std::error_code ec;
    // A relative path can climb to empty, and the nearest existing entry may be a plain file.
    if (existing.empty() || !std::filesystem::is_directory(existing, ec)) {
        return false;
    }
    const std::filesystem::path probe = existing / ".kestrona-write-check.tmp";
    bool written = false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        // Flushing here brings a failed write into the result; the destructor would swallow it.
        written = static_cast<bool>(out << "ok") && static_cast<bool>(out.flush());
    }
    // The stream is closed by now, as Windows needs for deletion. A failed removal leaves the
    // result unchanged.
    std::filesystem::remove(probe, ec);
    return written;
}

QString writable_program_folder_suggestion() {
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::toNativeSeparators(local + QStringLiteral("/Programs/Kestrona"));
}

std::optional<QString> unwritable_program_folder_text() {
    const std::filesystem::path folder = app_dir();
    if (folder_accepts_files(folder)) {
        return std::nullopt;
    }
    // The two-argument arg() fills both places in one pass, so a "%2" inside the folder's path
    // stays as it is.
    return QStringLiteral(
               "程序所在的文件夹不能写入：\n%1\n\n"
               "程序把设置（settings.json）、尺寸数据（data）、符号库和尺寸模板.xlsx 保存在自己的文件夹中，"
               "在这里它们将无法保存。\n\n"
               "请把程序重新安装或解压到您自己可写入的文件夹，例如：\n%2")
        .arg(shown(folder), writable_program_folder_suggestion());
}

void warn_if_program_folder_unwritable(QWidget* parent) {
    if (const auto text = unwritable_program_folder_text()) {
        modal_warning(parent, QString::fromUtf8(UNWRITABLE_PROGRAM_FOLDER_TITLE), *text);
    }
}

} // namespace kestrona
