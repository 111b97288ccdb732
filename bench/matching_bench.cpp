// Symbol side of one box: reading the page's vector segments (from a recorded page),
// keeping those in a dimension-sized box, cell dividers and template matching, on
// the dense A0 fixture sheet and on a real SolidWorks GD&T frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/symbols/built_library.h"
#include "core/symbols/cell_dividers.h"
#include "core/symbols/line_extraction.h"
#include "core/symbols/sample_writing.h"
#include "core/symbols/symbol_matching.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

namespace {

using namespace kestrona;

struct Sheet {
    std::filesystem::path file;
    BBox box;
};

// The dense sheet, written once for the whole run.
struct DenseSheet {
    fixture::TempFolder folder{"kestrona_matching_bench"};
    std::filesystem::path file = folder / "dense_a0.pdf";
    fixture::DenseDrawing drawing = fixture::write_dense_drawing(file);
};

const DenseSheet& dense_sheet() {
    static const auto sheet = std::make_unique<DenseSheet>();
    return *sheet;
}

// A dimension-sized box (120 x 40 pt, also the sheet's dimension boxes) holding the
// most segments within the recognition's default limit of 300.
Sheet dense() {
    static const Sheet sheet = [] {
        const auto doc = pdf::Document::open(dense_sheet().file);
        const std::vector<LineSegment> page = extract_page_lines(pdf::PageCapture(doc, 0));
        BBox best{1000, 1000, 1080, 1030};
        size_t best_count = 0;
        std::vector<BBox> boxes;
        for (const auto& dim : dense_sheet().drawing.dimensions) {
            boxes.push_back({dim.box.x0, dim.box.y0, dim.box.x1, dim.box.y1});
        }
        for (double y = 100; y + 40 < fixture::A0_HEIGHT; y += 97) {
            for (double x = 100; x + 120 < fixture::A0_WIDTH; x += 211) {
                boxes.push_back({x, y, x + 120, y + 40});
            }
        }
        for (const BBox& box : boxes) {
            const size_t n = lines_fully_in_bbox(page, box).size();
            if (n > best_count && n <= 300) {
                best = box;
                best_count = n;
            }
        }
        return Sheet{dense_sheet().file, best};
    }();
    return sheet;
}

// pulley-gdt-stacked-tol-solidworks2017-a4.pdf: a three-cell GD&T frame whose
// symbol and diameter circle are arcs flattened into ~200 short lines.
Sheet pulley() {
    return {std::filesystem::path(KESTRONA_CORPUS_DIR) / "pulley-gdt-stacked-tol-solidworks2017-a4.pdf",
            {320, 85, 420, 120}};
}

// A library of ten symbols: the pulley frame's first-cell symbol captured as a
// sample, plus nine synthetic ones that are not on the page (the failing searches
// are what costs time).
struct Library {
    fixture::TempFolder folder{"kestrona_matching_lib"};
    SymbolLibrary symbols;
    Library() {
        const auto doc = pdf::Document::open(pulley().file);
        const LibraryOutcome added =
            register_new_symbol(folder.path(), "◎", "同轴度", doc, 0, {327, 96.5, 344.5, 113.5}, "");
        if (!added.success || !rebuild_symbol_library(folder.path()).success) {
            throw std::runtime_error("cannot build the bench library: " + added.message);
        }
        symbols = load_ordered_symbol_library(folder.path());
        for (int i = 0; i < 9; ++i) {
            auto entry = std::make_shared<BuiltSymbolEntry>();
            SymbolVariant v;
            const double k = 0.1 * (i + 1);
            LineSegment a, b, c;
            a.p1 = {0, 1};
            a.p2 = {1, 1};
            b.p1 = {0, 1};
            b.p2 = {k, 0};
            c.p1 = {k, 0};
            c.p2 = {1, 1};
            v.paths = {a, b, c};
            entry->variants = {v, v};
            symbols.emplace_back("s" + std::to_string(i), entry);
        }
    }
};

const Library& library() {
    static const auto lib = std::make_unique<Library>();
    return *lib;
}

// Segments of the box from an already recorded page (what the pipeline does).
void lines_from_capture(benchmark::State& state, const Sheet& sheet) {
    const auto doc = pdf::Document::open(sheet.file);
    const pdf::PageCapture capture(doc, 0);
    size_t n = 0;
    for (auto _ : state) {
        std::vector<LineSegment> lines = extract_lines_fully_in_bbox(capture, sheet.box);
        assign_line_ids(lines);
        n = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["box_lines"] = static_cast<double>(n);
    state.counters["page_lines"] = static_cast<double>(extract_page_lines(capture).size());
}

// Recording the page as well (a fresh read per box).
void record_and_lines(benchmark::State& state, const Sheet& sheet) {
    const auto doc = pdf::Document::open(sheet.file);
    for (auto _ : state) {
        const pdf::PageCapture capture(doc, 0);
        benchmark::DoNotOptimize(extract_lines_fully_in_bbox(capture, sheet.box).size());
    }
}

// Dividers then matching over the box's segments with the ten-symbol library.
void dividers_and_matching(benchmark::State& state, const Sheet& sheet) {
    const auto doc = pdf::Document::open(sheet.file);
    const pdf::PageCapture capture(doc, 0);
    std::vector<LineSegment> lines = extract_lines_fully_in_bbox(capture, sheet.box);
    assign_line_ids(lines);
    const SymbolLibrary& lib = library().symbols;
    size_t symbols = 0, dividers = 0;
    for (auto _ : state) {
        LineIdSet consumed;
        const CellDividerResult d = detect_cell_divider_symbols(sheet.box, lines, {}, "丨", 0, 1.0);
        consumed.insert(d.consumed_line_ids.begin(), d.consumed_line_ids.end());
        const auto atoms = match_symbols_in_bbox(sheet.box, {}, lines, lib, 0, 0.85, 1.0, &consumed);
        symbols = atoms.size();
        dividers = d.atoms.size();
    }
    state.counters["box_lines"] = static_cast<double>(lines.size());
    state.counters["symbols"] = static_cast<double>(symbols);
    state.counters["dividers"] = static_cast<double>(dividers);
}

void BM_DenseA0_LinesFromCapture(benchmark::State& s) {
    lines_from_capture(s, dense());
}
void BM_DenseA0_RecordAndLines(benchmark::State& s) {
    record_and_lines(s, dense());
}
void BM_DenseA0_DividersAndMatching(benchmark::State& s) {
    dividers_and_matching(s, dense());
}
void BM_PulleyFrame_LinesFromCapture(benchmark::State& s) {
    lines_from_capture(s, pulley());
}
void BM_PulleyFrame_RecordAndLines(benchmark::State& s) {
    record_and_lines(s, pulley());
}
void BM_PulleyFrame_DividersAndMatching(benchmark::State& s) {
    dividers_and_matching(s, pulley());
}

BENCHMARK(BM_DenseA0_LinesFromCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseA0_RecordAndLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseA0_DividersAndMatching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulleyFrame_LinesFromCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulleyFrame_RecordAndLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulleyFrame_DividersAndMatching)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
