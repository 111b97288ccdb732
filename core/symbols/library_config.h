// The symbol library's configuration: the rows of "library_config.json" (authoritative),
// its generated mirror "config.ini" (read only as a fallback), row normalisation and
// validation, and the sample folders the rows name.
//
// Every operation takes the library root explicitly (the application passes
// symbol_library_dir()); roots are made absolute first. Folders in rows are relative
// to the root with "/" separators.
//
// Thread safety: the functions keep no state; writes of the library's files are
// serialised by a process-wide lock shared with the build (built_library.h).
// Throws: save_library_config and load_library_config throw
// LibraryValidationError (the user-facing messages joined by line feeds); disk
// errors travel up as std::filesystem::filesystem_error / std::runtime_error.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrona {

inline constexpr std::string_view MATCH_MODE_TEMPLATE = "template";
inline constexpr std::string_view MATCH_MODE_CELL_DIVIDER = "cell_divider";
inline constexpr const char* LIBRARY_CONFIG_FILENAME = "library_config.json";
inline constexpr const char* LIBRARY_CONFIG_INI_FILENAME = "config.ini";

// One row of the configuration. `char_` is the output text (`char` in the files).
struct SymbolConfigEntry {
    std::string char_;
    std::string name;
    std::string folder;
    bool enabled = true;
    std::string match_mode = std::string(MATCH_MODE_TEMPLATE);

    bool operator==(const SymbolConfigEntry&) const = default;
};

// The ordered rows; the order is the matching priority.
struct LibraryConfig {
    std::vector<SymbolConfigEntry> symbols;
    bool operator==(const LibraryConfig&) const = default;
};

// A configuration that fails validation; what() is the messages joined by "\n".
class LibraryValidationError : public std::runtime_error {
  public:
    explicit LibraryValidationError(const std::vector<std::string>& messages);
    const std::vector<std::string>& messages() const { return messages_; }

  private:
    std::vector<std::string> messages_;
};

// Trimmed fields, backslashes in the folder turned into "/", an empty name replaced
// by the folder, an unknown or empty mode made "template".
SymbolConfigEntry normalize_symbol_entry(const SymbolConfigEntry& entry);
bool is_rule_row(const SymbolConfigEntry& entry); // normalised mode is "cell_divider"

std::filesystem::path resolve_library_root(const std::filesystem::path& root);

// Reads "library_config.json"; when it is missing, falls back to "config.ini" and,
// when that gave rows, saves them at once. When it is there but cannot be read (not
// a regular file, not JSON, nested too deep, not an object) it is never rewritten:
// the rows of "config.ini" are used in memory only.
LibraryConfig load_library_config(const std::filesystem::path& root);

// The configuration and, when "library_config.json" could not be read, the notice
// for the library status (empty otherwise).
struct LibraryConfigLoad {
    LibraryConfig config;
    std::string notice;
};
LibraryConfigLoad load_library_config_with_notice(const std::filesystem::path& root);

// The notice of a library whose "library_config.json" cannot be read.
inline constexpr const char* LIBRARY_CONFIG_UNREADABLE_NOTICE =
    "library_config.json 无法读取，已保留原文件未改动，暂用 config.ini 中的符号";

// Keeps the normalised rows with an output text, validates them, writes
// "library_config.json" and then "config.ini". Returns the JSON file's path. A
// "library_config.json" that cannot be read is first kept as
// "library_config.json.damaged-<yyyymmdd-hhmmss>".
std::filesystem::path save_library_config(const std::filesystem::path& root, const LibraryConfig& config);

// Rewrites "config.ini" from the configuration (rows normalised on the way).
void sync_config_ini(const std::filesystem::path& root, const LibraryConfig& config);

// The user-facing validation messages ("第 {n} 行：…"), empty when valid.
std::vector<std::string> validate_symbols(const std::vector<SymbolConfigEntry>& rows);

// The first row whose normalised output text equals the trimmed text, normalised.
std::optional<SymbolConfigEntry> find_symbol_entry(const LibraryConfig& config, std::string_view text);

// Output texts of the enabled template rows with an output text, in order, once each.
std::vector<std::string> enabled_symbols_in_order(const std::filesystem::path& root);

// True when some folder present in both lists (template rows with a folder; a later
// row wins) maps to a different output text.
bool template_output_chars_changed(const std::vector<SymbolConfigEntry>& before,
                                   const std::vector<SymbolConfigEntry>& after);

// The absolute sample folder below the root, or none when the folder is empty,
// leaves the root, is the root itself or lies under "built".
std::optional<std::filesystem::path> resolve_symbol_sample_folder(const std::filesystem::path& root,
                                                                  std::string_view folder);

// Deletes the resolved sample folder with its content; false when it does not
// resolve or is not an existing directory.
bool delete_symbol_sample_folder(const std::filesystem::path& root, std::string_view folder);

// The sample PDFs directly in `folder` (extension .pdf in any case), ordered by file
// name compared case-insensitively. A missing folder gives none.
std::vector<std::filesystem::path> list_sample_pdfs(const std::filesystem::path& folder);

} // namespace kestrona
