// Recognition speed: one typical dimension box on the dense A0 sheet (at least
// 60 000 segments and 5 000 text runs), as the application does it (open the PDF,
// record the page, recognise) and with the page already read; and boxes of the
// corpus drawings. Figures are milliseconds per box.
//
//   build-*/bench/recognition_bench [--benchmark_filter=Dense]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "core/symbols/symbol_matching.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

// The sheet in a temporary program folder (empty symbol library, default settings).
struct DenseSheet {
    fixture::TempFolder dir{"kestrona_recognition_bench"};
    fs::path file = dir / "dense.pdf";
    fixture::DenseDrawing drawing;

    DenseSheet() {
        set_program_dir_override(dir.path());
        drawing = fixture::write_dense_drawing(file);
    }
};

const DenseSheet& dense_sheet() {
    static const DenseSheet sheet;
    return sheet;
}

BBox to_bbox(const Rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

RecognitionRequest app_request() {
    RecognitionRequest r = recognition_request_from_settings(AppSettings{}, false, {});
    r.options.symbol_library_root = symbol_library_dir();
    return r;
}

// What the application's worker does for the first box on a page: open, read the
// page once, recognise (the page reading cache is emptied before every box).
void BM_DenseBoxAsApp(benchmark::State& state) {
    const DenseSheet& sheet = dense_sheet();
    const auto& dim = sheet.drawing.dimensions.at(static_cast<std::size_t>(state.range(0)));
    const RecognitionRequest r = app_request();
    const BBox box = expand_bbox(to_bbox(dim.box), 5.0);
    std::string text;
    for (auto _ : state) {
        clear_page_reading_cache();
        const auto doc = pdf::Document::open(sheet.file);
        text = recognize_bbox(doc, dim.page, box, r.charset, r.options).text;
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(text + " (expected " + dim.text + ")");
    state.counters["segments"] = static_cast<double>(sheet.drawing.segment_count);
    state.counters["texts"] = static_cast<double>(sheet.drawing.text_count);
}
BENCHMARK(BM_DenseBoxAsApp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Later boxes on the same unchanged page: open the PDF, take the cached reading,
// recognise.
void BM_DenseLaterBoxAsApp(benchmark::State& state) {
    const DenseSheet& sheet = dense_sheet();
    const auto& dim = sheet.drawing.dimensions.at(static_cast<std::size_t>(state.range(0)));
    const RecognitionRequest r = app_request();
    const BBox box = expand_bbox(to_bbox(dim.box), 5.0);
    for (auto _ : state) {
        const auto doc = pdf::Document::open(sheet.file);
        benchmark::DoNotOptimize(recognize_bbox(doc, dim.page, box, r.charset, r.options));
    }
}
BENCHMARK(BM_DenseLaterBoxAsApp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same box with the document open and the page already read (second and later
// boxes of one reading).
void BM_DenseBoxPageRead(benchmark::State& state) {
    const DenseSheet& sheet = dense_sheet();
    const auto& dim = sheet.drawing.dimensions.at(static_cast<std::size_t>(state.range(0)));
    const RecognitionRequest r = app_request();
    const BBox box = expand_bbox(to_bbox(dim.box), 5.0);
    const auto doc = pdf::Document::open(sheet.file);
    PageReading page(doc, dim.page);
    page.lines();
    page.text_layer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(recognize_bbox(page, box, r.charset, r.options));
    }
}
BENCHMARK(BM_DenseBoxPageRead)->Arg(0)->Unit(benchmark::kMillisecond);

// Reading the page alone: display list, segments, text layer.
void BM_DensePageReading(benchmark::State& state) {
    const DenseSheet& sheet = dense_sheet();
    const auto doc = pdf::Document::open(sheet.file);
    for (auto _ : state) {
        PageReading page(doc, 0);
        benchmark::DoNotOptimize(page.lines().size());
        benchmark::DoNotOptimize(page.text_layer().blocks.size());
    }
}
BENCHMARK(BM_DensePageReading)->Unit(benchmark::kMillisecond);

struct CorpusBox {
    const char* file;
    int page;
    BBox box;
};

// Boxes around dimensions of real drawings (page-space points, drawn boxes).
const std::vector<CorpusBox>& corpus_boxes() {
    static const std::vector<CorpusBox> boxes{
        {"pulley-gdt-stacked-tol-solidworks2017-a4.pdf", 0, {196, 50, 263, 67}},
        {"pulley-gdt-stacked-tol-solidworks2017-a4.pdf", 0, {560, 70, 596, 134}},
        {"controller-board-fusion360-a3-grid.pdf", 0, {500, 300, 560, 330}},
        {"arm-link-gb-solidworks2020-a3-grid-cn.pdf", 0, {400, 300, 480, 330}},
        {"mainboard-creo-courier-a2-7p-grid.pdf", 0, {600, 500, 700, 540}},
    };
    return boxes;
}

void BM_CorpusBoxAsApp(benchmark::State& state) {
    dense_sheet(); // sets the program folder
    const CorpusBox& c = corpus_boxes().at(static_cast<std::size_t>(state.range(0)));
    const fs::path file = fs::path(KESTRONA_CORPUS_DIR) / c.file;
    if (!fs::exists(file)) {
        state.SkipWithError("corpus file missing");
        return;
    }
    const RecognitionRequest r = app_request();
    std::string text;
    for (auto _ : state) {
        clear_page_reading_cache();
        const auto doc = pdf::Document::open(file);
        text = recognize_bbox(doc, c.page, expand_bbox(c.box, 5.0), r.charset, r.options).text;
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(std::string(c.file) + ": " + text);
}
BENCHMARK(BM_CorpusBoxAsApp)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrona

BENCHMARK_MAIN();
