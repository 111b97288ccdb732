// built/symbols.json: lenient reading, writing, row status, summary and the build.
#include "core/symbols/built_library.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "core/common/program_folders.h"
#include "core/symbols/library_files.h"
#include "core/symbols/line_extraction.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using library_files::Json;

std::string member_text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::string() : library_files::value_text(*it);
}

std::optional<SegmentPoint> read_point(const Json& value) {
    if (!value.is_array() || value.size() < 2) {
        return std::nullopt;
    }
    const auto x = library_files::value_number(value[0]);
    const auto y = library_files::value_number(value[1]);
    if (!x || !y) {
        return std::nullopt;
    }
    return SegmentPoint{*x, *y};
}

// A variant's paths; none when one of them is not a readable segment (the variant
// is then unusable for matching).
std::optional<std::vector<LineSegment>> read_paths(const Json& value) {
    std::vector<LineSegment> paths;
    if (!value.is_array()) {
        return std::nullopt;
    }
    for (const Json& item : value) {
        if (!item.is_object() || !item.contains("p1") || !item.contains("p2")) {
            return std::nullopt;
        }
        const auto p1 = read_point(item["p1"]);
        const auto p2 = read_point(item["p2"]);
        if (!p1 || !p2) {
            return std::nullopt;
        }
        LineSegment path;
        path.p1 = *p1;
        path.p2 = *p2;
        paths.push_back(path);
    }
    return paths;
}

double member_number(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? 0.0 : library_files::value_number(*it).value_or(0.0);
}

SymbolVariant read_variant(const Json& value) {
    SymbolVariant variant;
    if (!value.is_object()) {
        return variant;
    }
    variant.source = member_text(value, "source");
    if (const auto it = value.find("paths"); it != value.end()) {
        variant.paths = read_paths(*it).value_or(std::vector<LineSegment>{});
    }
    if (const auto it = value.find("bbox"); it != value.end() && it->is_array()) {
        for (size_t i = 0; i < 4 && i < it->size(); ++i) {
            variant.meta.bbox[i] = library_files::value_number((*it)[i]).value_or(0.0);
        }
    }
    variant.meta.width = member_number(value, "width");
    variant.meta.height = member_number(value, "height");
    variant.meta.norm_scale = member_number(value, "norm_scale");
    variant.meta.aspect_ratio = member_number(value, "aspect_ratio");
    variant.meta.line_count = static_cast<int>(member_number(value, "line_count"));
    return variant;
}

int clamp_to_int(double v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

BuiltSymbolEntry read_entry(const std::string& key, const Json& value) {
    BuiltSymbolEntry entry;
    entry.char_ = key;
    if (!value.is_object() || value.empty()) {
        entry.is_empty = true;
        return entry;
    }
    if (value.contains("char")) {
        entry.char_ = member_text(value, "char");
    }
    entry.name = member_text(value, "name");
    entry.folder = member_text(value, "folder");
    entry.variant_count = clamp_to_int(member_number(value, "variant_count"));
    if (const auto it = value.find("variants"); it != value.end() && it->is_array()) {
        entry.variants_array_length = static_cast<int>(it->size());
        for (const Json& item : *it) {
            entry.variants.push_back(read_variant(item));
        }
    }
    return entry;
}

Json point_json(const SegmentPoint& p) {
    return Json::array({p.x, p.y});
}

Json variant_json(const SymbolVariant& v) {
    Json paths = Json::array();
    for (const LineSegment& path : v.paths) {
        paths.push_back(Json{{"type", "line"}, {"p1", point_json(path.p1)}, {"p2", point_json(path.p2)}});
    }
    return Json{{"source", v.source},
                {"paths", paths},
                {"bbox", Json::array({v.meta.bbox[0], v.meta.bbox[1], v.meta.bbox[2], v.meta.bbox[3]})},
                {"width", v.meta.width},
                {"height", v.meta.height},
                {"norm_scale", v.meta.norm_scale},
                {"aspect_ratio", v.meta.aspect_ratio},
                {"line_count", v.meta.line_count}};
}

std::string now_text() {
    return library_files::format_local_time(std::time(nullptr));
}

std::string relative_source(const fs::path& root, const fs::path& sample) {
    std::string rel = path_to_utf8(sample.lexically_relative(root));
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return rel;
}

} // namespace

fs::path built_symbols_path(const fs::path& root) {
    return resolve_library_root(root) / "built" / "symbols.json";
}

SymbolLibrary parse_built_symbols(const std::string& json_text) {
    SymbolLibrary library;
    const auto doc = library_files::parse_json(json_text);
    if (!doc || !doc->is_object()) {
        return library;
    }
    for (const auto& [key, value] : doc->items()) {
        library.emplace_back(key, std::make_shared<const BuiltSymbolEntry>(read_entry(key, value)));
    }
    return library;
}

std::string built_symbols_to_json(const SymbolLibrary& library) {
    Json doc = Json::object();
    for (const auto& [key, entry] : library) {
        if (!entry) {
            continue;
        }
        Json variants = Json::array();
        for (const SymbolVariant& v : entry->variants) {
            variants.push_back(variant_json(v));
        }
        doc[key] = Json{{"char", entry->char_},
                        {"name", entry->name},
                        {"folder", entry->folder},
                        {"variant_count", entry->variant_count},
                        {"variants", variants}};
    }
    return library_files::dump_json(doc) + "\n";
}

SymbolLibrary load_built_symbols(const fs::path& root) {
    const auto text = library_files::read_text_file(built_symbols_path(root));
    return text ? parse_built_symbols(*text) : SymbolLibrary{};
}

BuiltSymbolRef find_built_symbol(const SymbolLibrary& library, const std::string& char_) {
    for (const auto& [key, entry] : library) {
        if (key == char_) {
            return entry;
        }
    }
    return nullptr;
}

RowStatus row_status(const fs::path& root, const SymbolConfigEntry& entry) {
    return row_status(root, entry, load_built_symbols(root));
}

RowStatus row_status(const fs::path& root, const SymbolConfigEntry& entry, const SymbolLibrary& built) {
    const SymbolConfigEntry row = normalize_symbol_entry(entry);
    if (row.match_mode == MATCH_MODE_CELL_DIVIDER) {
        return {"规则识别", 0};
    }
    const fs::path folder = resolve_library_root(root) / path_from_utf8(row.folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return {"文件夹不存在", 0};
    }
    const size_t samples = list_sample_pdfs(folder).size();
    if (samples == 0) {
        return {"无样本 PDF", 0};
    }
    const BuiltSymbolRef built_entry = find_built_symbol(built, row.char_);
    if (!built_entry || built_entry->is_empty) {
        return {"未构建", 0};
    }
    const int count =
        built_entry->variant_count > 0 ? built_entry->variant_count : built_entry->variants_array_length;
    return {static_cast<size_t>(std::max(count, 0)) >= samples ? "正常" : "需重建", count};
}

std::string format_built_summary(const fs::path& root) {
    const fs::path path = built_symbols_path(root);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return "尚未构建 symbols.json";
    }
    const SymbolLibrary library = load_built_symbols(root);
    if (library.empty()) {
        return "symbols.json 为空";
    }
    const auto time = fs::last_write_time(path, ec);
    std::string text = "上次构建：" + (ec ? std::string() : library_files::format_local_time(time)) + "  |  ";
    for (size_t i = 0; i < library.size(); ++i) {
        text += (i ? "、" : "") + library[i].first + "×" + std::to_string(library[i].second->variant_count);
    }
    return text;
}

LibraryOutcome rebuild_symbol_library(const fs::path& root_in) {
    std::lock_guard<std::recursive_mutex> guard(library_files::writer_mutex());
    const fs::path root = resolve_library_root(root_in);
    const LibraryConfigLoad load = load_library_config_with_notice(root);
    const LibraryConfig& config = load.config;
    if (load.notice.empty()) {
        save_library_config(root, config); // normalises both files; an unreadable one stays as it is
    }
    fs::create_directories(root / "built");

    std::vector<std::string> warnings;
    SymbolLibrary built;
    for (const SymbolConfigEntry& raw : config.symbols) {
        const SymbolConfigEntry row = normalize_symbol_entry(raw);
        if (row.char_.empty() || !row.enabled || row.match_mode != MATCH_MODE_TEMPLATE) {
            continue;
        }
        const fs::path folder = root / path_from_utf8(row.folder);
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            warnings.push_back("「" + row.char_ + "」：文件夹不存在 (" + row.folder + ")");
            continue;
        }
        const std::vector<fs::path> samples = list_sample_pdfs(folder);
        if (samples.empty()) {
            warnings.push_back("「" + row.char_ + "」：文件夹内无 PDF 样本 (" + row.folder + ")");
            continue;
        }
        auto entry = std::make_shared<BuiltSymbolEntry>();
        entry->char_ = row.char_;
        entry->name = row.name.empty() ? row.folder : row.name;
        entry->folder = row.folder;
        for (const fs::path& sample : samples) {
            NormalizedLines normalized = normalize_lines(extract_lines_from_pdf(sample));
            SymbolVariant variant;
            variant.source = relative_source(root, sample);
            variant.paths = std::move(normalized.paths);
            variant.meta = normalized.meta;
            entry->variants.push_back(std::move(variant));
        }
        entry->variant_count = static_cast<int>(entry->variants.size());
        entry->variants_array_length = entry->variant_count;
        built.emplace_back(row.char_, std::move(entry));
    }

    std::string warning_lines;
    for (size_t i = 0; i < warnings.size(); ++i) {
        warning_lines += (i ? "\n" : "") + warnings[i];
    }
    const std::string skipped = warnings.empty() ? std::string() : "\n\n已跳过：\n" + warning_lines;
    if (built.empty()) {
        if (!load_built_symbols(root).empty()) {
            return {true, "无模板符号参与构建（" + now_text() + "），已保留现有 symbols.json。" + skipped};
        }
        return {false, "没有成功构建任何符号。\n" +
                           (warnings.empty() ? "请检查符号配置与样本 PDF。" : warning_lines)};
    }
    library_files::write_text_file(built_symbols_path(root), built_symbols_to_json(built));
    return {true, "符号库重建成功（" + now_text() + "），共 " + std::to_string(built.size()) + " 个符号。" +
                      skipped};
}

} // namespace kestrona
