// Loading and saving sidecar files, with the rename and copy cases of the pointer.
#include "core/store/sidecar_store.h"

#include <cctype>
#include <functional>
#include <optional>
#include <system_error>

#include "core/common/file_read.h"
#include "core/common/program_folders.h"
#include "core/store/drawing_index.h"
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
// files outside the data folder, and when it names a sidecar ("….pdf.dim.json"), so
// that it can never move the export or any other file of the folder.
bool is_plain_file_name(const std::string& key) {
    if (key.empty() || key == "." || key == ".." || key.find('\\') != std::string::npos) {
        return false;
    }
    const fs::path path = path_from_utf8(key);
    return path.filename() == path && !path.has_root_name(); // no folder, no drive ("C:x")
}

bool is_sidecar_name(const std::string& key) {
    constexpr std::string_view tail = ".pdf.dim.json";
    if (key.size() <= tail.size()) {
        return false;
    }
    std::string end = key.substr(key.size() - tail.size());
    for (size_t i = 0; i < 4; ++i) { // ".pdf" in any letter case, as PDF names come
        end[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(end[i])));
    }
    return end == tail && is_plain_file_name(key);
}

bool exists_in_data(const std::string& key) {
    std::error_code ec;
    return is_sidecar_name(key) && fs::exists(sidecar_path_for_key(key), ec);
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

// Where a PDF's link to its sidecar lives: the pointer in the PDF's Keywords, or the
// drawing index for PDFs that are never modified.
struct SidecarLink {
    // Links the open PDF to `key`; false when that could not be recorded.
    std::function<bool(const std::string& key)> point_to;
    // Whether the other PDF file `original` is linked to `key`.
    std::function<bool(const fs::path& original, const std::string& key)> links;
    std::string update_failed_hint; // when point_to fails after a rename or copy
    std::string write_failed_hint;  // when point_to fails for a sidecar of the present name
};

SidecarLink pointer_link(pdf::Document& doc) {
    return {[&doc](const std::string& key) { return write_sidecar_key(doc, key); },
            [](const fs::path& original, const std::string& key) {
                try {
                    const pdf::Document other = pdf::Document::open(original);
                    return read_sidecar_key(other) == key;
                } catch (const std::exception&) {
                    return false;
                }
            },
            "PDF 为只读，未能更新关联信息", "PDF 为只读，未能写入关联信息"};
}

// The index link records `identity` (the open PDF's) under a key, dropping entries
// whose sidecar is gone; the index file is written only when it changed.
SidecarLink index_link(DrawingIndex& index, const DrawingIdentity& identity) {
    const std::string hint = std::string("未能更新图纸索引 data/") + DRAWING_INDEX_NAME;
    return {[&index, &identity](const std::string& key) {
                try {
                    DrawingIndex updated = index;
                    updated.record(key, identity);
                    updated.prune(exists_in_data);
                    if (!(updated == index)) {
                        write_drawing_index(updated);
                        index = std::move(updated);
                    }
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            [&index](const fs::path& original, const std::string& key) {
                const DrawingIndexEntry* entry = index.entry(key);
                if (entry == nullptr) {
                    return false;
                }
                const DrawingIdentity other = drawing_identity(original);
                const auto same = [](const std::string& a, const std::string& b) {
                    return !a.empty() && a == b;
                };
                return same(other.content_hash, entry->identity.content_hash) ||
                       same(other.pdf_id, entry->identity.pdf_id);
            },
            hint, hint};
}

// The PDF `pdf` is a copy when the sidecar its pointer names still belongs to another
// PDF: the sidecar's source_pdf names another file in the same folder that exists and
// that is itself linked to that sidecar. The original keeps its rows then.
bool original_still_owns(const fs::path& pdf, const std::string& pointer, const SidecarLink& link) {
    std::vector<std::string> ignored;
    const SidecarData old = read_sidecar_file(sidecar_path_for_key(pointer), ignored);
    if (old.source_pdf.empty() || !is_plain_file_name(old.source_pdf) ||
        old.source_pdf == pdf_file_name(pdf)) {
        return false;
    }
    const fs::path original = pdf.parent_path() / path_from_utf8(old.source_pdf);
    std::error_code ec;
    if (!fs::is_regular_file(original, ec) || same_file(original, pdf)) {
        return false;
    }
    return link.links(original, pointer);
}

struct Choice {
    fs::path path;
    std::vector<std::string> hints;
};

// Step 2: the pointer names another file than the PDF's present name.
Choice follow_moved_pointer(const fs::path& pdf, const std::string& pointer, const std::string& current,
                            const SidecarLink& link) {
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
        } else if (!same_file(old, fresh) && original_still_owns(pdf, pointer, link)) {
            replace_file_atomically(fresh, [&](const fs::path& temp) { fs::copy_file(old, temp); });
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
    if (!link.point_to(current)) {
        choice.hints.push_back(link.update_failed_hint);
    }
    return choice;
}

// Step 5: read the chosen file; damage gives an empty record and a hint. Only a
// regular file is opened (a FIFO in its place must not block the program).
SidecarData read_sidecar_file(const fs::path& path, std::vector<std::string>& hints) {
    const FileRead file = read_regular_file(path);
    if (file.status == FileRead::Status::missing) {
        return {};
    }
    try {
        if (!file.ok()) {
            throw SidecarFormatError("cannot read");
        }
        return sidecar_from_text(file.content);
    } catch (const std::exception&) {
        hints.push_back("尺寸数据文件损坏（" + path_to_utf8(path.filename()) +
                        "），已忽略；保存时原文件将改名保留");
        return {};
    }
}

// True when `path` holds something that does not read as a sidecar (a file that
// is not UTF-8 JSON of the right shape, or no regular file at all).
bool holds_damaged_sidecar(const fs::path& path) {
    const FileRead file = read_regular_file(path);
    if (file.status == FileRead::Status::missing) {
        return false;
    }
    if (!file.ok()) {
        return true;
    }
    try {
        sidecar_from_text(file.content);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

// Before a save replaces a sidecar that could not be read, the damaged file is
// kept under another name; returns the hint that says so.
std::optional<std::string> keep_damaged_sidecar(const fs::path& path) {
    if (!holds_damaged_sidecar(path)) {
        return std::nullopt;
    }
    const fs::path kept = keep_aside_as_damaged(path);
    return "损坏的尺寸数据文件已保留为 " + data_name(kept);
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

namespace {

// Steps 1–4 through the pointer in the PDF's Keywords.
Choice choose_by_pointer(const fs::path& pdf, const std::string& current, pdf::Document& doc) {
    const SidecarLink link = pointer_link(doc);
    const std::optional<std::string> pointer = read_sidecar_key(doc);
    Choice choice;
    if (pointer && *pointer != current) {
        choice = follow_moved_pointer(pdf, *pointer, current, link);
    } else if (pointer) {
        choice.path = sidecar_path_for_key(*pointer);
        std::error_code ec;
        if (!fs::exists(choice.path, ec)) {
            choice.hints.push_back(missing_hint(*pointer, current));
        }
    } else {
        choice.path = sidecar_path_for_key(current);
        std::error_code ec;
        if (fs::exists(choice.path, ec) && !link.point_to(current)) {
            choice.hints.push_back(link.write_failed_hint);
        }
    }
    return choice;
}

// The same through the drawing index: the key found for the PDF's identity takes the
// pointer's place; a sidecar of the present name that the index lacks is recorded.
Choice choose_by_index(const fs::path& pdf, const std::string& current, const pdf::Document& doc) {
    DrawingIndex index = read_drawing_index();
    const DrawingIdentity identity = drawing_identity(pdf, doc);
    const SidecarLink link = index_link(index, identity);
    const std::optional<std::string> found = index.find(identity, current, exists_in_data);
    if (found && *found != current) {
        return follow_moved_pointer(pdf, *found, current, link);
    }
    Choice choice;
    choice.path = sidecar_path_for_key(current);
    std::error_code ec;
    if (fs::exists(choice.path, ec) && !link.point_to(current)) {
        choice.hints.push_back(link.write_failed_hint);
    }
    return choice;
}

} // namespace

SidecarLoadResult load_sidecar(const std::filesystem::path& pdf_path, pdf::Document& doc,
                               const SidecarOptions& options) {
    const fs::path pdf = absolute_pdf(pdf_path);
    const std::string current = sidecar_key_for_pdf(pdf);
    Choice choice = options.keep_pdf_unmodified ? choose_by_index(pdf, current, doc)
                                                : choose_by_pointer(pdf, current, doc);
    SidecarLoadResult result;
    result.data = read_sidecar_file(choice.path, choice.hints);
    result.data.source_pdf = pdf_file_name(pdf);
    result.path = choice.path;
    result.hints = std::move(choice.hints);
    return result;
}

SidecarSaveResult save_sidecar(const std::filesystem::path& pdf_path, SidecarData& data, pdf::Document& doc,
                               const SidecarOptions& options) {
    const fs::path pdf = absolute_pdf(pdf_path);
    const std::string key = sidecar_key_for_pdf(pdf);
    SidecarSaveResult result;
    result.path = sidecar_path_for_key(key); // creates the data folder
    data.source_pdf = pdf_file_name(pdf);
    data.version = SCHEMA_VERSION;
    if (auto kept = keep_damaged_sidecar(result.path)) {
        result.hints.push_back(std::move(*kept));
    }
    write_file_atomically(result.path, sidecar_to_text(data));
    if (options.keep_pdf_unmodified) {
        DrawingIndex index = read_drawing_index();
        const DrawingIdentity identity = drawing_identity(pdf, doc);
        if (!index_link(index, identity).point_to(key)) {
            result.hints.push_back(std::string("未能更新图纸索引 data/") + DRAWING_INDEX_NAME);
        }
    } else if (read_sidecar_key(doc) != key && !write_sidecar_key(doc, key)) {
        result.hints.push_back("PDF 为只读，未能写入关联信息；数据已保存到 data/" + key);
    }
    return result;
}

} // namespace kestrona
