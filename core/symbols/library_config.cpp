// library_config.json, its config.ini mirror, row normalisation and validation, and
// the sample folders of the rows.
#include "core/symbols/library_config.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "core/common/atomic_file.h"
#include "core/common/file_read.h"
#include "core/common/program_folders.h"
#include "core/text/utf8.h"
#include "core/symbols/library_files.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using library_files::Json;

// Loads, checks and saves the rows that pair an output text with a sample folder, and finds the
// folders on disk. Loading tries the JSON file first and falls back to the INI mirror; a save
// filters and validates the rows, then writes the JSON and after it the mirror. Nearly every step
// passes rows through normalize_symbol_entry, so comparisons work on trimmed text and "/"
// separators. The root is resolved before paths are built on it, and file writes hold the shared
// writer lock.
const char* const INI_HEADER_1 = "# 由应用根据 library_config.json 自动生成，请勿手工编辑。";
// Both header lines begin with "#", so read_ini skips them when the mirror is read back.
const char* const INI_HEADER_2 = "# 文件夹路径相对于本文件所在目录。";
// These three keys are written by sync_config_ini and looked up by config_from_ini. Changing one
// makes mirrors already on disk lose that setting, and without the first two a section is dropped.
const char* const INI_KEY_CHAR = "符号";
const char* const INI_KEY_FOLDER = "文件夹";
const char* const INI_KEY_ENABLED = "启用";

std::string replace_backslashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The line feed goes before each line except the first, so "a" and "b" give "a\nb" with none at
// the end, and an empty list gives an empty string.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += (i ? "\n" : "") + lines[i];
    }
    return out;
}

// A key that is absent leaves the struct's default in place, so a row without "enabled" is enabled
// and one without "match_mode" is a template row. Values are not trimmed here; that is left to
// normalize_symbol_entry.
SymbolConfigEntry entry_from_json(const Json& row) {
    SymbolConfigEntry entry;
    entry.char_.clear();
    const auto text_of = [&](const char* key, std::string& field) {
        const auto it = row.find(key);
        if (it != row.end()) {
            // A value need not be a string: a "char" of 1.50 becomes the text "1.50" because
            // parse_json kept its spelling, and null becomes an empty text.
            field = library_files::value_text(*it);
        }
    };
    text_of("char", entry.char_);
    text_of("name", entry.name);
    text_of("folder", entry.folder);
    text_of("match_mode", entry.match_mode);
    const auto enabled = row.find("enabled");
    if (enabled != row.end()) {
        entry.enabled = library_files::value_truth(*enabled);
    }
    return entry;
}

LibraryConfig config_from_json(const Json& doc) {
    LibraryConfig config;
    const auto symbols = doc.find("symbols");
    // An object without a "symbols" array still counts as a readable configuration with no rows,
    // so the loader does not turn to config.ini for it.
    if (symbols == doc.end() || !symbols->is_array()) {
        return config;
    }
    for (const Json& row : *symbols) {
        if (row.is_object()) {
            config.symbols.push_back(entry_from_json(row));
        }
    }
    return config;
}

// config.ini as (section, key → value) in file order; later keys of a section win.
std::vector<std::pair<std::string, std::map<std::string, std::string>>> read_ini(const std::string& text) {
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> sections;
    std::istringstream in(text);
    std::string raw;
    bool first_line = true;
    // Points at the key map of the section being filled, inside the vector. Adding a section may
    // move the elements, so the pointer is set anew after each header line.
    std::map<std::string, std::string>* current = nullptr;
    while (std::getline(in, raw)) {
        // A UTF-8 byte order mark would hide a "[" or "#" at the start of the file, so it is cut
        // from the first line before the line is examined.
        if (first_line && raw.rfind("\xEF\xBB\xBF", 0) == 0) {
            raw.erase(0, 3);
        }
        first_line = false;
        const std::string line = trim_unicode(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            auto it = std::find_if(sections.begin(), sections.end(),
                                   [&](const auto& s) { return s.first == name; });
            // A header seen before reopens its section, so the keys of both parts end up in one
            // map at the place of the first.
            if (it == sections.end()) {
                sections.emplace_back(name, std::map<std::string, std::string>{});
                current = &sections.back().second;
            } else {
                current = &it->second;
            }
            continue;
        }
        // Only the first "=" separates, so "a = b=c" gives key "a" and value "b=c". Lines without
        // "=" and keys ahead of the first header are ignored.
        const size_t eq = line.find('=');
        if (current == nullptr || eq == std::string::npos) {
            continue;
        }
        (*current)[trim_unicode(line.substr(0, eq))] = trim_unicode(line.substr(eq + 1));
    }
    return sections;
}

// Takes 1, true, yes and on in any letter case; other text, the empty value included, means off.
bool ini_flag(const std::string& value) {
    std::string v = trim_unicode(value);
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

LibraryConfig config_from_ini(const fs::path& root) {
    LibraryConfig config;
    const auto text = library_files::read_text_file(root / path_from_utf8(LIBRARY_CONFIG_INI_FILENAME));
    if (!text) {
        return config;
    }
    for (const auto& [section, keys] : read_ini(*text)) {
        const auto ch = keys.find(INI_KEY_CHAR);
        const auto folder = keys.find(INI_KEY_FOLDER);
        // A section needs both an output text and a folder to become a row; otherwise it is passed
        // over without an error.
        if (ch == keys.end() || folder == keys.end() || is_blank(ch->second) || is_blank(folder->second)) {
            continue;
        }
        SymbolConfigEntry entry;
        entry.char_ = trim_unicode(ch->second);
        entry.name = section;
        entry.folder = trim_unicode(folder->second);
        const auto enabled = keys.find(INI_KEY_ENABLED);
        // A missing key means enabled, while a key that is present but empty goes through ini_flag
        // and means disabled.
        entry.enabled = enabled == keys.end() || ini_flag(enabled->second);
        // The mirror has no key for the match mode, so rows read from it are template rows.
        entry.match_mode = std::string(MATCH_MODE_TEMPLATE);
        config.symbols.push_back(entry);
    }
    return config;
}

// Normalises first and then drops rows with no output text, so a row holding only blanks there is
// left out rather than reported by validate_symbols.
std::vector<SymbolConfigEntry> rows_to_save(const LibraryConfig& config) {
    std::vector<SymbolConfigEntry> rows;
    for (const SymbolConfigEntry& entry : config.symbols) {
        SymbolConfigEntry n = normalize_symbol_entry(entry);
        if (!n.char_.empty()) {
            rows.push_back(std::move(n));
        }
    }
    return rows;
}

// The folder must not be empty, since front() is read; validate_symbols checks that first. The
// search for ".." covers the whole text, so "a..b" is refused as well as "../a", which is stricter
// than the part-by-part test in resolve_symbol_sample_folder.
bool folder_path_invalid(const std::string& folder) {
    return folder.find("..") != std::string::npos || folder.front() == '/' || folder.front() == '\\';
}

// Compares whole path components, so "/lib2/a" is not within "/lib" although the text starts the
// same. Equal paths count as within; a caller that must exclude the root tests for it separately.
bool is_within(const fs::path& root, const fs::path& target) {
    auto r = root.begin();
    auto t = target.begin();
    for (; r != root.end(); ++r, ++t) {
        if (t == target.end() || *r != *t) {
            return false;
        }
    }
    return true;
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
    return text;
}

// A configuration file that is there but does not read is renamed, never replaced.
void keep_unreadable_config(const fs::path& path) {
    const FileRead file = read_regular_file(path);
    if (file.status == FileRead::Status::missing) {
        return;
    }
    if (file.ok()) {
        // The same test as in load_library_config_with_notice: what the loader accepts may be
        // overwritten, while an existing file holding, say, a JSON array is set aside.
        if (const auto doc = library_files::parse_json(file.content); doc && doc->is_object()) {
            return;
        }
    }
    keep_aside_as_damaged(path);
}

} // namespace

// what() carries the joined text for display, while the separate messages remain available through
// messages().
LibraryValidationError::LibraryValidationError(const std::vector<std::string>& messages)
    : std::runtime_error(join_lines(messages)), messages_(messages) {}

SymbolConfigEntry normalize_symbol_entry(const SymbolConfigEntry& entry) {
    SymbolConfigEntry n;
    n.char_ = trim_unicode(entry.char_);
    // The folder is settled before the name, because an empty name takes the finished folder: "
    // a\b " with no name gives "a/b" for both.
    n.folder = trim_unicode(replace_backslashes(entry.folder));
    n.name = trim_unicode(entry.name);
    if (n.name.empty()) {
        n.name = n.folder;
    }
    n.match_mode = trim_unicode(entry.match_mode);
    // The comparison is exact after trimming, so a known mode in other letter case also falls back
    // to template.
    if (n.match_mode != MATCH_MODE_TEMPLATE && n.match_mode != MATCH_MODE_CELL_DIVIDER) {
        n.match_mode = std::string(MATCH_MODE_TEMPLATE);
    }
    n.enabled = entry.enabled;
    return n;
}

bool is_rule_row(const SymbolConfigEntry& entry) {
    return normalize_symbol_entry(entry).match_mode == MATCH_MODE_CELL_DIVIDER;
}

fs::path resolve_library_root(const fs::path& root) {
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec);
    if (ec) {
        absolute = root;
    }
    // Follows links in the part of the path that exists and tidies the rest, so a library folder
    // that has not been created yet still resolves. If that fails, the path is only tidied as
    // text.
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

// Collects the messages of all rows instead of stopping at the first. Row numbers start at 1 and
// follow the list passed in.
std::vector<std::string> validate_symbols(const std::vector<SymbolConfigEntry>& rows) {
    std::vector<std::string> messages;
    std::set<std::string> chars;
    std::set<std::string> folders;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const SymbolConfigEntry row = normalize_symbol_entry(rows[i]);
        if (row.char_.empty()) {
            messages.push_back("第 " + n + " 行：符号不能为空");
            // Without an output text the row's folder is neither checked nor remembered, so it
            // cannot cause a duplicate message for a later row.
            continue;
        }
        // A repeated text does not end the checks, so one row can give this message and a folder
        // message too. Template and rule rows share this set.
        if (!chars.insert(row.char_).second) {
            messages.push_back("第 " + n + " 行：符号「" + row.char_ + "」重复");
        }
        if (row.folder.empty()) {
            // A cell_divider row may go without a folder; a template row may not.
            if (row.match_mode == MATCH_MODE_TEMPLATE) {
                messages.push_back("第 " + n + " 行：样本文件夹不能为空");
            }
            continue;
        }
        if (folder_path_invalid(row.folder)) {
            messages.push_back("第 " + n + " 行：文件夹路径无效");
            continue;
        }
        if (!folders.insert(row.folder).second) {
            messages.push_back("第 " + n + " 行：文件夹「" + row.folder + "」重复");
        }
    }
    return messages;
}

LibraryConfigLoad load_library_config_with_notice(const fs::path& root) {
    const fs::path dir = resolve_library_root(root);
    const fs::path json_path = dir / path_from_utf8(LIBRARY_CONFIG_FILENAME);
    const FileRead file = read_regular_file(json_path);
    if (file.ok()) {
        if (const auto doc = library_files::parse_json(file.content); doc && doc->is_object()) {
            // Rows from the JSON file are returned as read, neither normalised nor validated,
            // which is why the functions that use them normalise each row again.
            return {config_from_json(*doc), {}};
        }
    }
    LibraryConfigLoad load{config_from_ini(dir), {}};
    if (file.status != FileRead::Status::missing) {
        // A configuration we could not read may hold what config.ini cannot (rule
        // rows): it stays as it is, and the mirror serves in memory only.
        load.notice = LIBRARY_CONFIG_UNREADABLE_NOTICE;
        // Nothing is saved on this path, so the check that save_library_config would make is done
        // here, and a faulty mirror raises the same error either way.
        const std::vector<std::string> messages = validate_symbols(rows_to_save(load.config));
        if (!messages.empty()) {
            throw LibraryValidationError(messages);
        }
        return load;
    }
    // Only a missing JSON file with rows in the mirror leads to a write; with no rows nothing is
    // created on disk.
    if (!load.config.symbols.empty()) {
        save_library_config(dir, load.config);
    }
    return load;
}

LibraryConfig load_library_config(const fs::path& root) {
    return load_library_config_with_notice(root).config;
}

// Rows are validated before the lock is taken and before the disk is touched, so a rejected
// configuration leaves the existing files as they were.
fs::path save_library_config(const fs::path& root, const LibraryConfig& config) {
    const fs::path dir = resolve_library_root(root);
    const std::vector<SymbolConfigEntry> rows = rows_to_save(config);
    const std::vector<std::string> messages = validate_symbols(rows);
    if (!messages.empty()) {
        throw LibraryValidationError(messages);
    }
    // Held until both files are written, so other writers cannot come between them.
    // sync_config_ini takes the same lock again, which works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(library_files::writer_mutex());
    fs::create_directories(dir);
    Json symbols = Json::array();
    for (const SymbolConfigEntry& row : rows) {
        symbols.push_back(Json{{"char", row.char_},
                               {"name", row.name},
                               {"folder", row.folder},
                               {"enabled", row.enabled},
                               {"match_mode", row.match_mode}});
    }
    const fs::path path = dir / path_from_utf8(LIBRARY_CONFIG_FILENAME);
    // Must come before the write, which would otherwise replace the unreadable file and lose its
    // content.
    keep_unreadable_config(path);
    library_files::write_text_file(path, library_files::dump_json(Json{{"symbols", symbols}}) + "\n");
    // The mirror comes second: if writing it fails, the JSON file, which the loader prefers,
    // already holds the new rows.
    sync_config_ini(dir, LibraryConfig{rows});
    return path;
}

void sync_config_ini(const fs::path& root, const LibraryConfig& config) {
    std::string text = std::string(INI_HEADER_1) + "\n" + INI_HEADER_2 + "\n\n";
    for (const SymbolConfigEntry& entry : config.symbols) {
        const SymbolConfigEntry row = normalize_symbol_entry(entry);
        // config_from_ini would drop a section lacking either value, so rule rows without a folder
        // exist only in the JSON file.
        if (row.char_.empty() || row.folder.empty()) {
            continue;
        }
        text += "[" + row.name + "]\n";
        text += std::string(INI_KEY_CHAR) + "=" + row.char_ + "\n";
        text += std::string(INI_KEY_FOLDER) + "=" + row.folder + "\n";
        text += std::string(INI_KEY_ENABLED) + "=" + (row.enabled ? "1" : "0") + "\n\n";
    }
    std::lock_guard<std::recursive_mutex> guard(library_files::writer_mutex());
    library_files::write_text_file(resolve_library_root(root) / path_from_utf8(LIBRARY_CONFIG_INI_FILENAME),
                                   text);
}

std::optional<SymbolConfigEntry> find_symbol_entry(const LibraryConfig& config, std::string_view text) {
    const std::string wanted = trim_unicode(text);
    // Rows with a blank output text can be in a loaded configuration, and a blank search would
    // match them.
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (const SymbolConfigEntry& entry : config.symbols) {
        SymbolConfigEntry n = normalize_symbol_entry(entry);
        if (n.char_ == wanted) {
            return n;
        }
    }
    return std::nullopt;
}

// Goes through the loader, so a call can throw a validation error or, when only config.ini exists,
// write the JSON file.
std::vector<std::string> enabled_symbols_in_order(const fs::path& root) {
    std::vector<std::string> out;
    for (const SymbolConfigEntry& entry : load_library_config(root).symbols) {
        const SymbolConfigEntry n = normalize_symbol_entry(entry);
        if (!n.enabled || n.char_.empty() || n.match_mode != MATCH_MODE_TEMPLATE) {
            continue;
        }
        // A repeated text keeps its first position, and with it its matching priority.
        if (std::find(out.begin(), out.end(), n.char_) == out.end()) {
            out.push_back(n.char_);
        }
    }
    return out;
}

// Compares by folder, so a folder found on one side only is no change: folder "a" going from "X"
// to "Y" gives true, while moving "X" from "a" to "b" gives false. Disabled rows count too.
bool template_output_chars_changed(const std::vector<SymbolConfigEntry>& before,
                                   const std::vector<SymbolConfigEntry>& after) {
    const auto folder_map = [](const std::vector<SymbolConfigEntry>& rows) {
        std::map<std::string, std::string> m;
        for (const SymbolConfigEntry& entry : rows) {
            const SymbolConfigEntry n = normalize_symbol_entry(entry);
            if (n.match_mode == MATCH_MODE_TEMPLATE && !n.folder.empty()) {
                m[n.folder] = n.char_;
            }
        }
        return m;
    };
    const auto a = folder_map(before);
    const auto b = folder_map(after);
    for (const auto& [folder, ch] : a) {
        const auto it = b.find(folder);
        if (it != b.end() && it->second != ch) {
            return true;
        }
    }
    return false;
}

std::optional<fs::path> resolve_symbol_sample_folder(const fs::path& root, std::string_view folder) {
    std::string rel = replace_backslashes(trim_unicode(folder));
    const size_t first = rel.find_first_not_of('/');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    // Cuts the slashes at both ends: in "/a/b/" the first other character is at 1 and the last at
    // 3, so three characters are kept, "a/b".
    rel = rel.substr(first, rel.find_last_not_of('/') - first + 1);
    if (rel == "." || rel == "..") {
        return std::nullopt;
    }
    const fs::path below_root = path_from_utf8(rel);
    for (const fs::path& part : below_root) {
        // Looks at whole components, so a folder named "a..b" passes here.
        if (part == "..") {
            return std::nullopt;
        }
    }
    const fs::path base = resolve_library_root(root);
    // Joining an absolute path replaces the base, and a link may lead elsewhere. Resolving first
    // and comparing afterwards catches both, as well as forms like "./." that end at the root
    // itself.
    const fs::path target = resolve_library_root(base / below_root);
    if (target == base || !is_within(base, target)) {
        return std::nullopt;
    }
    const fs::path below = target.lexically_relative(base);
    // Only the first component counts: "built/x" is refused, "x/built" is not.
    if (below.empty() || *below.begin() == "built") {
        return std::nullopt;
    }
    return target;
}

bool delete_symbol_sample_folder(const fs::path& root, std::string_view folder) {
    const auto dir = resolve_symbol_sample_folder(root, folder);
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec)) {
        return false;
    }
    // This overload throws when something cannot be removed, and by then part of the content may
    // already be gone.
    fs::remove_all(*dir);
    return true;
}

std::vector<fs::path> list_sample_pdfs(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    // An error on opening or stepping ends the loop without throwing, so a folder that cannot be
    // read gives an empty list, and a failure midway keeps what was found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) {
            continue;
        }
        const fs::path& path = it->path();
        if (lower_ascii(path_to_utf8(path.extension())) != ".pdf") {
            continue;
        }
        found.emplace_back(lower_ascii(path_to_utf8(path.filename())), path);
    }
    // Pairs sort by lower-case name and then by path, so "B.pdf" comes after "a.pdf" and names
    // differing only in case still have a fixed order.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> samples;
    for (auto& [key, path] : found) {
        if (std::find(samples.begin(), samples.end(), path) == samples.end()) {
            samples.push_back(path);
        }
    }
    return samples;
}

} // namespace kestrona
