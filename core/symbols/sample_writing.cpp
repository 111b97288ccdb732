// Tight sample PDFs, sample names and the register/append capture operations.
#include "core/symbols/sample_writing.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "core/common/program_folders.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/sample_writer.h"
#include "core/text/utf8.h"
#include "core/geometry/reading_geometry.h"
#include "core/symbols/library_files.h"
#include "core/symbols/line_extraction.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

// Lower corner plus size, which is what it takes to shift segments to the origin and to size the
// page around them.
struct Extent {
    double min_x = 0.0, min_y = 0.0, width = 1.0, height = 1.0;
};

// Extent of the segments; width and height at least 1 pt.
Extent tight_extent(const std::vector<LineSegment>& segments) {
    Extent e;
    // The running bounds start from the first segment, so the list must not be empty. Both callers
    // check that first.
    double max_x = segments.front().p1.x, max_y = segments.front().p1.y;
    e.min_x = max_x;
    e.min_y = max_y;
    for (const LineSegment& s : segments) {
        for (const SegmentPoint& p : {s.p1, s.p2}) {
            e.min_x = std::min(e.min_x, p.x);
            e.min_y = std::min(e.min_y, p.y);
            max_x = std::max(max_x, p.x);
            max_y = std::max(max_y, p.y);
        }
    }
    // A single horizontal line from (10, 20) to (50, 20) gives width 40 and height 0, which is
    // raised to 1. The page then has an area, and the divisions by the extent in
    // render_lines_preview never meet zero.
    e.width = std::max(max_x - e.min_x, 1.0);
    e.height = std::max(max_y - e.min_y, 1.0);
    return e;
}

// A pure shift, so lengths and directions stay as drawn. With the corner at (10, 20), the point
// (50, 25) becomes (40, 5).
std::vector<pdf::PathSegment> translated(const std::vector<LineSegment>& segments, const Extent& e) {
    std::vector<pdf::PathSegment> out;
    out.reserve(segments.size());
    for (const LineSegment& s : segments) {
        out.push_back({{s.p1.x - e.min_x, s.p1.y - e.min_y}, {s.p2.x - e.min_x, s.p2.y - e.min_y}});
    }
    return out;
}

// "样本" + decimal digits + ".pdf" (extension in any case) → N.
std::optional<long> sample_number(const std::string& name) {
    static const std::string prefix = "样本";
    // Sizes are in bytes: the prefix takes six in UTF-8 and the extension four. At least one more
    // byte is required, so "样本.pdf" is refused and both substr calls below stay in range.
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    std::string ext = name.substr(name.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".pdf") {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    // Nine digits reach at most 999999999, which fits a 32-bit long, so std::stol cannot overflow.
    // Leading zeros are accepted: "样本007.pdf" counts as 7.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stol(digits);
}

std::string relative_to_root(const fs::path& root, const fs::path& path) {
    // Works on the path text alone, without touching the disk. Backslashes are turned so the
    // message shows forward slashes on Windows too.
    std::string rel = path_to_utf8(path.lexically_relative(root));
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return rel;
}

// Runs the export of one capture operation; any error becomes its message.
std::optional<std::string> export_to_next_sample(const fs::path& folder, const pdf::Document& document,
                                                 int page_index, const BBox& box, fs::path& written) {
    try {
        // The path is stored before the export runs, so after an error it may name a file that
        // does not exist. Callers read it only when no error came back, which is signalled by
        // nullopt.
        written = next_sample_pdf_path(folder);
        export_bbox_to_sample_pdf(document, page_index, box, written);
        return std::nullopt;
    } catch (const std::exception& e) {
        const std::string text = e.what();
        return text.empty() ? "导出样本失败" : text;
    }
}

} // namespace

std::string sanitize_symbol_folder_name(std::string_view name) {
    std::string out;
    for (char c : trim_unicode(name)) {
        // The loop goes byte by byte, which is sound for UTF-8: the listed characters are ASCII
        // and never occur inside a multi-byte character.
        if (std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos) {
            out.push_back(c);
        }
    }
    // Dropping a character can expose a space: "? A" becomes " A" and then "A". A name made of
    // forbidden characters alone ends up empty, which register_new_symbol refuses.
    return trim_unicode(out);
}

// The number is chosen but not reserved. The capture operations hold the writer lock from here
// until the sample is written, so two of them cannot pick the same one.
fs::path next_sample_pdf_path(const fs::path& folder) {
    // The iterator below throws for a missing folder, and a new symbol has none before its first
    // sample.
    fs::create_directories(folder);
    std::set<long> taken;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (const auto n = sample_number(path_to_utf8(entry.path().filename()))) {
            taken.insert(*n);
        }
    }
    long n = 1;
    // Gaps are filled: with 1, 2 and 4 taken the result is 3. Other file names in the folder have
    // no effect.
    while (taken.count(n)) {
        ++n;
    }
    // The limit itself is never handed out, so 9999 is the highest number used.
    if (n >= MAX_SAMPLE_PDF_NUMBER) {
        throw std::runtime_error("样本 PDF 数量过多");
    }
    return folder / path_from_utf8("样本" + std::to_string(n) + ".pdf");
}

std::vector<LineSegment> dedupe_line_segments(const std::vector<LineSegment>& segments) {
    using Key = std::tuple<double, double, double, double>;
    std::set<Key> seen;
    std::vector<LineSegment> out;
    for (const LineSegment& s : segments) {
        std::pair<double, double> a{round_decimals(s.p1.x, 5), round_decimals(s.p1.y, 5)};
        std::pair<double, double> b{round_decimals(s.p2.x, 5), round_decimals(s.p2.y, 5)};
        // Putting the smaller end first gives both directions one key: (5, 0) to (0, 0) and (0, 0)
        // to (5, 0) both become (0, 0, 5, 0).
        if (b < a) {
            std::swap(a, b);
        }
        // The insert fails for a key already seen. The rounding serves the key alone; the segment
        // kept has its original coordinates.
        if (seen.insert(Key{a.first, a.second, b.first, b.second}).second) {
            out.push_back(s);
        }
    }
    return out;
}

int write_lines_to_tight_sample_pdf(const std::vector<LineSegment>& segments, const fs::path& path) {
    // Repeats go before drawing because the check after saving compares counts of distinct
    // segments on both sides.
    const std::vector<LineSegment> unique = dedupe_line_segments(segments);
    if (unique.empty()) {
        throw std::runtime_error("未提取到矢量线段");
    }
    const Extent extent = tight_extent(unique);
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    pdf::write_line_sample_pdf(translated(unique, extent), extent.width, extent.height, path);
    const int drawn = static_cast<int>(unique.size());
    int read = 0;
    try {
        read = static_cast<int>(dedupe_line_segments(extract_lines_from_pdf(path)).size());
    } catch (const std::exception&) {
        // An unreadable file counts as 0 segments. At least one was drawn, so this always ends in
        // the mismatch branch, with the same cleanup and message.
        read = 0;
    }
    if (read != drawn) {
        // The non-throwing remove keeps a failed deletion from replacing the count error. Deleting
        // the file keeps a bad sample out of the library folder.
        std::error_code ignored;
        fs::remove(path, ignored);
        throw std::runtime_error("样本 PDF 线段数异常（提取 " + std::to_string(drawn) + " 条，保存后 " +
                                 std::to_string(read) + " 条）");
    }
    return drawn;
}

void export_bbox_to_sample_pdf(const pdf::Document& document, int page_index, const BBox& box,
                               const fs::path& path) {
    // Ordering comes before the size test, since a box dragged right to left would give a negative
    // width and be refused. Each side must reach 1 pt: 0.5 by 40 is too small.
    const BBox ordered = ordered_bbox(box);
    if (ordered.x1 - ordered.x0 < 1.0 || ordered.y1 - ordered.y0 < 1.0) {
        throw std::runtime_error("框选区域过小");
    }
    const std::vector<LineSegment> lines = extract_lines_fully_in_bbox(document, page_index, ordered);
    if (lines.empty()) {
        throw std::runtime_error("框选区域内未提取到矢量线段，请重新框选");
    }
    write_lines_to_tight_sample_pdf(lines, path);
}

LibraryOutcome register_new_symbol(const fs::path& root_in, std::string_view output_text,
                                   std::string_view symbol_name, const pdf::Document& document,
                                   int page_index, const BBox& box, std::string_view) {
    const std::string ch = trim_unicode(output_text);
    if (ch.empty()) {
        return {false, "输出内容不能为空"};
    }
    try {
        // Held from loading the configuration to saving it, so no other holder of this lock can
        // add the same symbol or folder in between. Being recursive, it may be locked again by
        // this thread.
        std::lock_guard<std::recursive_mutex> guard(library_files::writer_mutex());
        const fs::path root = resolve_library_root(root_in);
        LibraryConfig config = load_library_config(root);
        // The refusals from here to the folder check come before the export, so a refused request
        // leaves no sample file behind.
        if (find_symbol_entry(config, ch)) {
            return {false, "输出符号「" + ch + "」已存在，请使用「添加样本」。"};
        }
        const std::string folder = sanitize_symbol_folder_name(symbol_name);
        if (folder.empty()) {
            return {false, "请填写符号名称"};
        }
        // A name such as ".." would put the sample beside the library, not into it.
        if (!resolve_symbol_sample_folder(root, folder)) {
            return {false, "样本文件夹「" + folder + "」无效，请换一个符号名称"};
        }
        for (const SymbolConfigEntry& entry : config.symbols) {
            // Rows are normalised before comparing. Two symbols sharing a folder would mix their
            // samples.
            const SymbolConfigEntry row = normalize_symbol_entry(entry);
            if (row.folder == folder && row.char_ != ch) {
                return {false, "文件夹「" + folder + "」已被符号「" + row.char_ + "」使用，请换一个符号名称"};
            }
        }
        fs::path sample;
        if (auto error =
                export_to_next_sample(root / path_from_utf8(folder), document, page_index, box, sample)) {
            return {false, *error};
        }
        // The row is added after the sample was written and verified, so a failed export leaves
        // the configuration unchanged.
        config.symbols.push_back({ch, folder, folder, true, std::string(MATCH_MODE_TEMPLATE)});
        try {
            save_library_config(root, config);
        } catch (const std::exception& e) {
            return {false, e.what()};
        }
        return {true, "已添加符号「" + ch + "」到 " + folder + "/\n样本：" + relative_to_root(root, sample)};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

LibraryOutcome append_symbol_sample(const fs::path& root_in, std::string_view output_text,
                                    const pdf::Document& document, int page_index, const BBox& box,
                                    std::string_view) {
    const std::string ch = trim_unicode(output_text);
    if (ch.empty()) {
        return {false, "输出符号不能为空"};
    }
    try {
        std::lock_guard<std::recursive_mutex> guard(library_files::writer_mutex());
        const fs::path root = resolve_library_root(root_in);
        // The configuration is only read here: the existing row already names the folder, so a new
        // file in it needs no save.
        const auto entry = find_symbol_entry(load_library_config(root), ch);
        if (!entry) {
            return {false, "符号「" + ch + "」不存在，请使用「添加新符号」。"};
        }
        if (entry->match_mode == MATCH_MODE_CELL_DIVIDER) {
            return {false, "符号「" + ch + "」为规则型，不能添加 PDF 样本。"};
        }
        // Joining an empty folder name to the root gives the root itself, and the sample would
        // land beside the symbol folders.
        if (entry->folder.empty()) {
            return {false, "符号「" + ch + "」未配置样本文件夹。"};
        }
        fs::path sample;
        if (auto error = export_to_next_sample(root / path_from_utf8(entry->folder), document, page_index,
                                               box, sample)) {
            return {false, *error};
        }
        return {true, "已追加样本到符号「" + ch + "」（" + entry->folder + "/）\n样本：" +
                          relative_to_root(root, sample)};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

int count_lines_in_bbox(const pdf::Document& document, int page_index, const BBox& box) {
    // Counts what the extraction returns, without dedupe_line_segments, so the number can exceed
    // the segments a saved sample holds.
    return static_cast<int>(extract_lines_fully_in_bbox(document, page_index, ordered_bbox(box)).size());
}

std::optional<pdf::RgbImage> render_lines_preview(const pdf::Document& document, int page_index,
                                                  const BBox& box, int max_px) {
    const std::vector<LineSegment> lines =
        extract_lines_fully_in_bbox(document, page_index, ordered_bbox(box));
    if (lines.empty()) {
        return std::nullopt;
    }
    const Extent extent = tight_extent(lines);
    const double px = static_cast<double>(max_px);
    // With max_px 240, a 40 by 20 extent gives min(6, 12, 8) = 6, so 240 by 120 pixels. A 5 by 5
    // one stops at 8 and gives 40 pixels. A 1000 wide one would need 0.24 but gets 0.5, so its
    // image is 500 wide and exceeds max_px.
    const double zoom = std::max(std::min({px / extent.width, px / extent.height, 8.0}), 0.5);
    return pdf::render_line_sample(translated(lines, extent), extent.width, extent.height, zoom);
}

} // namespace kestrona
