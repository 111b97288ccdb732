// Text extraction in a box: recording the page (display list), replaying it into
// the structured text, and picking the atoms of a dimension-sized box, on the dense
// A0 fixture sheet (60 000+ segments, 5 000+ text runs) and on a real Creo A2 sheet.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/text_layer.h"
#include "core/extraction/text_extraction.h"
#include "core/settings/app_settings.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

namespace {

using namespace kestrona;

// The dense sheet, written once into a temporary folder for the whole run.
struct DenseSheet {
    // The three members are initialised in this order and each needs the one before: the path is
    // built from the folder, and the drawing is written to that path. Reordering them would use an
    // unconstructed member.
    fixture::TempFolder folder{"kestrona_text_bench"};
    std::filesystem::path file = folder / "dense_a0.pdf";
    fixture::DenseDrawing drawing = fixture::write_dense_drawing(file);
};

// The sheet is written on the first call and reused by every later benchmark. The callers reach it
// through dense_sample() before their timed loop starts, so writing the PDF is not part of any
// figure.
const DenseSheet& dense_sheet() {
    static const auto sheet = std::make_unique<DenseSheet>();
    return *sheet;
}

struct Sample {
    std::filesystem::path file;
    BBox box;
};

// Takes the middle dimension of the list, for example index 2 of 5. With no dimensions it falls
// back to a fixed box 80 wide and 30 high, which keeps the index in range.
Sample dense_sample() {
    const auto& sheet = dense_sheet();
    const auto& dims = sheet.drawing.dimensions;
    const Rect r = dims.empty() ? Rect{1000, 1000, 1080, 1030} : dims[dims.size() / 2].box;
    return {sheet.file, {r.x0, r.y0, r.x1, r.y1}};
}

Sample a2_sample() {
    // battery-creo-a2-grid.pdf: a 1684 × 1191 Creo sheet, invisible text layer.
    return {std::filesystem::path(KESTRONA_CORPUS_DIR) / "battery-creo-a2-grid.pdf",
            {500, 550, 550, 572}}; // "187 ±0.15"
}

// The charset comes from default-constructed settings, not from a settings file, so the figures do
// not depend on how the machine is configured.
TextExtractionOptions recognition_options() {
    TextExtractionOptions options;
    options.charset = AppSettings{}.recognition_charset_for_match();
    return options;
}

// Whole step as recognition does it: record, replay into text, pick the box.
void run_full(benchmark::State& state, const Sample& sample) {
    // Opening the document and building the options stay outside the loop, so only the work on the
    // page is timed.
    const auto doc = pdf::Document::open(sample.file);
    const auto options = recognition_options();
    std::size_t atoms = 0;
    for (auto _ : state) {
        // The capture is made inside the loop so that each iteration records the page afresh; its
        // destruction at the end of the iteration is timed as well.
        const pdf::PageCapture capture(doc, 0);
        const auto found = extract_text_atoms_in_bbox(capture, 0, sample.box, options);
        atoms = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    // The count from the last iteration. A value of 0 shows that the box met no text and that the
    // time is not that of a normal pick.
    state.counters["atoms"] = static_cast<double>(atoms);
}

void run_capture(benchmark::State& state, const Sample& sample) {
    const auto doc = pdf::Document::open(sample.file);
    for (auto _ : state) {
        const pdf::PageCapture capture(doc, 0);
        benchmark::DoNotOptimize(&capture);
    }
}

void run_replay(benchmark::State& state, const Sample& sample) {
    const auto doc = pdf::Document::open(sample.file);
    // Recorded once and replayed in every iteration, which leaves the recording out of the figure.
    const pdf::PageCapture capture(doc, 0);
    std::size_t spans = 0;
    for (auto _ : state) {
        const pdf::TextLayer layer = pdf::read_text_layer(capture);
        // Reset for each pass, so the counter gives the spans of one replay and does not grow with
        // the number of iterations.
        spans = 0;
        for (const auto& b : layer.blocks) {
            for (const auto& l : b.lines) {
                spans += l.spans.size();
            }
        }
        benchmark::DoNotOptimize(layer.blocks.data());
    }
    state.counters["spans"] = static_cast<double>(spans);
}

void run_pick(benchmark::State& state, const Sample& sample) {
    const auto doc = pdf::Document::open(sample.file);
    // The capture is a temporary that ends with this statement; from here on the picks work from
    // the text layer alone.
    const pdf::TextLayer layer = pdf::read_text_layer(pdf::PageCapture(doc, 0));
    const auto options = recognition_options();
    for (auto _ : state) {
        const auto found = extract_text_atoms_in_bbox(layer, 0, sample.box, options);
        benchmark::DoNotOptimize(found.data());
    }
}

void BM_DenseA0_Full(benchmark::State& s) {
    run_full(s, dense_sample());
}
void BM_DenseA0_Capture(benchmark::State& s) {
    run_capture(s, dense_sample());
}
void BM_DenseA0_ReplayText(benchmark::State& s) {
    run_replay(s, dense_sample());
}
void BM_DenseA0_PickBox(benchmark::State& s) {
    run_pick(s, dense_sample());
}
void BM_CorpusA2_Full(benchmark::State& s) {
    run_full(s, a2_sample());
}
void BM_CorpusA2_Capture(benchmark::State& s) {
    run_capture(s, a2_sample());
}
void BM_CorpusA2_ReplayText(benchmark::State& s) {
    run_replay(s, a2_sample());
}
void BM_CorpusA2_PickBox(benchmark::State& s) {
    run_pick(s, a2_sample());
}

BENCHMARK(BM_DenseA0_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseA0_Capture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseA0_ReplayText)->Unit(benchmark::kMillisecond);
// The PickBox benchmarks report microseconds and the others milliseconds. Convert before comparing
// the parts with the Full figure: 500 here is 0.5 there.
BENCHMARK(BM_DenseA0_PickBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CorpusA2_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusA2_Capture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusA2_ReplayText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusA2_PickBox)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
