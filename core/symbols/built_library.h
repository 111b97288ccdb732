// The built symbol library "built/symbols.json": its records, lenient reading, the
// per-row status and summary shown on the library page, and the build that turns
// every enabled template row's sample PDFs into normalised variants.
//
// Coordinates: template paths lie in the unit square of their sample (see
// line_segment.h). Roots are made absolute first.
//
// Thread safety: reading is lock-free; the build and the configuration writes share
// one process-wide lock, so two builds never write the files at the same time (a
// second build waits for the first). Throws: load_built_symbols, row_status and
// format_built_summary never throw for bad file content; rebuild_symbol_library
// throws LibraryValidationError for an invalid configuration and the sample's error
// (MuPDF's message, "no lines in …", "degenerate bbox") for a bad sample.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/symbols/library_config.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

inline constexpr const char* BUILT_SYMBOLS_RELATIVE_PATH = "built/symbols.json";

// One sample of a symbol, normalised.
struct SymbolVariant {
    std::string source;             // sample path relative to the root, "/" separated
    std::vector<LineSegment> paths; // template paths in the unit square, no ids
    NormalizationMeta meta;
};

struct BuiltSymbolEntry {
    std::string char_;
    std::string name;
    std::string folder;
    int variant_count = 0;
    std::vector<SymbolVariant> variants;
    // As read from a file: the length of the "variants" array (0 when not an array)
    // and whether the entry was a non-empty object.
    int variants_array_length = 0;
    bool is_empty = false;
};

using BuiltSymbolRef = std::shared_ptr<const BuiltSymbolEntry>;
// (output text, entry) pairs: file order for a built file, matching order for the
// matcher's library.
using SymbolLibrary = std::vector<std::pair<std::string, BuiltSymbolRef>>;

struct LibraryOutcome {
    bool success = false;
    std::string message;
};

std::filesystem::path built_symbols_path(const std::filesystem::path& root);

// Parses the text of a built file; an empty library when it is not JSON or not an
// object. Entries that are not objects read as empty entries.
SymbolLibrary parse_built_symbols(const std::string& json_text);
// Writes the library in the built file's format (2-space indent, non-ASCII as is).
std::string built_symbols_to_json(const SymbolLibrary& library);

// Read from disk on every call; empty when missing, unreadable or malformed.
SymbolLibrary load_built_symbols(const std::filesystem::path& root);
BuiltSymbolRef find_built_symbol(const SymbolLibrary& library, const std::string& char_);

struct RowStatus {
    std::string status; // "规则识别", "文件夹不存在", "无样本 PDF", "未构建", "正常", "需重建"
    int variant_count = 0;
};

RowStatus row_status(const std::filesystem::path& root, const SymbolConfigEntry& entry);
RowStatus row_status(const std::filesystem::path& root, const SymbolConfigEntry& entry,
                     const SymbolLibrary& built);

// One line for the library page ("尚未构建 symbols.json", "symbols.json 为空" or
// "上次构建：{time}  |  φ×2、⌀×1").
std::string format_built_summary(const std::filesystem::path& root);

// Builds "built/symbols.json" from the configuration and the sample PDFs.
LibraryOutcome rebuild_symbol_library(const std::filesystem::path& root);

} // namespace kestrona
