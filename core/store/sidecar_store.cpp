// Loading and saving sidecar files, with the rename and copy cases of the pointer.
#include "core/store/sidecar_store.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/common/program_folders.h"
#include "core/store/file_io.h"
#include "core/store/sidecar_pointer.h"
#include "core/store/sidecar_text.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

std::filesystem::path absolute_pdf(const fs::path& pdf_path) {
    return fs::absolute(pdf_path);
}

std::string pdf_file_name(const fs::path& pdf_path) {
    return path_to_utf8(pdf_path.filename());
}

// A key taken from a PDF's metadata is only used when it is a plain file name, so
// that a crafted pointer ("../x") can never make the store read, move or create
// files outside the data folder.
bool is_plain_file_name(const std::string& key) {
    if (key.empty() || key == "." || key == ".." || key.find('\\') != std::string::npos) {
        return false;
    }
    const fs::path path = path_from_utf8(key);
    return path.filename() == path && !path.has_root_name(); // no folder, no drive ("C:x")
}

bool exists_in_data(const std::string& key) {
    std::error_code ec;
    return is_plain_file_name(key) && fs::exists(sidecar_path_for_key(key), ec);
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

std::string data_name(const fs::path& path) {
    return "data/" + path_to_utf8(path.filename());
}

std::string missing_hint(const std::string& pointer, const std::string& current) {
    return "未找到 data/" + pointer + "，将新建 " + current;
}

SidecarData read_sidecar_file(const fs::path& path, std::vector<std::string>& hints);

// The PDF `pdf` is a copy when the sidecar its pointer names still belongs to another
// PDF: the sidecar's source_pdf names another file in the same folder that exists and
// whose own pointer names that sidecar. The original keeps its rows then.
bool original_still_owns(const fs::path& pdf, const std::string& pointer) {
    std::vector<std::string> ignored;
    const SidecarData old = read_sidecar_file(sidecar_path_for_key(pointer), ignored);
    if (old.source_pdf.empty() || !is_plain_file_name(old.source_pdf) || old.source_pdf == pdf_file_name(pdf)) {
        return false;
    }
    const fs::path original = pdf.parent_path() / path_from_utf8(old.source_pdf);
    std::error_code ec;
    if (!fs::is_regular_file(original, ec) || same_file(original, pdf)) {
        return false;
    }
    try {
        const pdf::Document other = pdf::Document::open(original);
        return read_sidecar_key(other) == pointer;
    } catch (const std::exception&) {
        return false;
    }
}

struct Choice {
    fs::path path;
    std::vector<std::string> hints;
};

// Step 2: the pointer names another file than the PDF's present name.
Choice follow_moved_pointer(const fs::path& pdf, const std::string& pointer, const std::string& current,
                            pdf::Document& doc) {
    Choice choice;
    const fs::path fresh = sidecar_path_for_key(current);
    const bool old_exists = exists_in_data(pointer);
    std::error_code ec;
    const bool new_exists = fs::exists(fresh, ec);
    if (old_exists) {
        const fs::path old = sidecar_path_for_key(pointer);
        if (new_exists && !same_file(old, fresh)) {
            choice.hints.push_back(data_name(fresh) + " 已存在，仍使用 data/" + pointer);
            choice.path = old;
        } else if (!same_file(old, fresh) && original_still_owns(pdf, pointer)) {
            fs::copy_file(old, fresh, fs::copy_options::overwrite_existing);
            choice.hints.push_back("PDF 为副本，已复制 sidecar 为 " + current);
            choice.path = fresh;
        } else {
            if (!same_file(old, fresh)) {
                fs::rename(old, fresh);
            }
            choice.hints.push_back("PDF 已改名，sidecar 已同步为 " + current);
            choice.path = fresh;
        }
    } else {
        if (!new_exists) {
            choice.hints.push_back(missing_hint(pointer, current));
        }
        choice.path = fresh;
    }
    if (!write_sidecar_key(doc, current)) {
        choice.hints.push_back("PDF 为只读，未能更新关联信息");
    }
    return choice;
}

// Step 5: read the chosen file; damage gives an empty record and a hint.
SidecarData read_sidecar_file(const fs::path& path, std::vector<std::string>& hints) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return {};
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw SidecarFormatError("cannot open");
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            throw SidecarFormatError("cannot read");
        }
        return sidecar_from_text(text);
    } catch (const std::exception&) {
        hints.push_back("尺寸数据文件损坏（" + path_to_utf8(path.filename()) + "），已忽略");
        return {};
    }
}

} // namespace

std::filesystem::path data_dir() {
    const auto dir = app_dir() / DATA_DIR_NAME;
    fs::create_directories(dir);
    return dir;
}

std::string sidecar_key_for_pdf(const std::filesystem::path& pdf_path) {
    return pdf_file_name(pdf_path) + SIDECAR_SUFFIX;
}

std::filesystem::path sidecar_path_for_key(const std::string& key) {
    return data_dir() / path_from_utf8(key);
}

std::filesystem::path sidecar_path(const std::filesystem::path& pdf_path) {
    return sidecar_path_for_key(sidecar_key_for_pdf(pdf_path));
}

SidecarLoadResult load_sidecar(const std::filesystem::path& pdf_path, pdf::Document& doc) {
    const fs::path pdf = absolute_pdf(pdf_path);
    const std::string current = sidecar_key_for_pdf(pdf);
    const std::optional<std::string> pointer = read_sidecar_key(doc);
    Choice choice;
    if (pointer && *pointer != current) {
        choice = follow_moved_pointer(pdf, *pointer, current, doc);
    } else if (pointer) {
        choice.path = sidecar_path_for_key(*pointer);
        std::error_code ec;
        if (!fs::exists(choice.path, ec)) {
            choice.hints.push_back(missing_hint(*pointer, current));
        }
    } else {
        choice.path = sidecar_path_for_key(current);
        std::error_code ec;
        if (fs::exists(choice.path, ec) && !write_sidecar_key(doc, current)) {
            choice.hints.push_back("PDF 为只读，未能写入关联信息");
        }
    }
    SidecarLoadResult result;
    result.data = read_sidecar_file(choice.path, choice.hints);
    result.data.source_pdf = pdf_file_name(pdf);
    result.path = choice.path;
    result.hints = std::move(choice.hints);
    return result;
}

SidecarSaveResult save_sidecar(const std::filesystem::path& pdf_path, SidecarData& data, pdf::Document& doc) {
    const fs::path pdf = absolute_pdf(pdf_path);
    const std::string key = sidecar_key_for_pdf(pdf);
    SidecarSaveResult result;
    result.path = sidecar_path_for_key(key); // creates the data folder
    data.source_pdf = pdf_file_name(pdf);
    data.version = SCHEMA_VERSION;
    write_file_atomically(result.path, sidecar_to_text(data));
    if (read_sidecar_key(doc) != key && !write_sidecar_key(doc, key)) {
        result.hints.push_back("PDF 为只读，未能写入关联信息；数据已保存到 data/" + key);
    }
    return result;
}

} // namespace kestrona
