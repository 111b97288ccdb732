// Speed of a box read from its image (no text layer): an outlined dimension of a
// generated drawing (its lettering turned into outlines by Ghostscript, as CAD
// exports "text as geometry"), a thread note in Chinese and a callout slanted on
// its leader of the same drawing and a
// dimension of the corpus' raster plot; beside
// them the same generated box with its text layer, which must not get slower.
// Figures are milliseconds per box with the page already read, median and p95 over
// repetitions.
//
//   build-*/bench/ocr_box_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/program_folders.h"
#include "core/ocr/text_reader.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

struct Drawings {
    fixture::TempFolder dir{"kestrona_ocr_bench"};
    fs::path text = dir / "text.pdf";
    fs::path outlined = dir / "outlined.pdf";
    bool outlined_ok = false;

    Drawings() {
        set_program_dir_override(dir.path());
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a3_landscape());
        page.text("Ø25.40±0.05", {300, 300}, 3.5 / 0.3528, 0.0, fixture::Font::dejavu_sans());
        page.line({280, 305}, {460, 305}, 0.35);
        page.text("12.5", {600, 400}, 3.5 / 0.3528, -90.0, fixture::Font::helvetica());
        page.text("2 x M4", {300, 500}, 3.5 / 0.3528, 0.0, fixture::Font::helvetica());
        page.text("完全贯穿", {345, 500}, 3.5 / 0.3528, 0.0, fixture::Font::chinese());
        // A callout slanted at -22° on a leader that touches its letters.
        page.text("R3.00", {700, 250}, 3.5 / 0.3528, -22.0, fixture::Font::dejavu_sans());
        page.line({686.2, 255.6}, {735.0, 235.9}, 0.35);
        pdf.save(text);
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dNoOutputFonts -sDEVICE=pdfwrite -o '" +
                                    outlined.string() + "' '" + text.string() + "' >/dev/null 2>&1";
        outlined_ok = std::system(command.c_str()) == 0;
    }
};

const Drawings& drawings() {
    static const Drawings d;
    return d;
}

double p95(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0.0 : s[std::min(s.size() - 1, (s.size() * 95) / 100)];
}

void read_box(benchmark::State& state, const fs::path& file, const BBox& box) {
    const pdf::Document doc = pdf::Document::open(file);
    RecognitionOptions options;
    options.mode = RecognitionMode::Enhanced;
    options.symbol_library_root = drawings().dir / "no-library";
    recognize_bbox(doc, 0, box, std::nullopt, options); // the page read once
    std::string text;
    for (auto _ : state) {
        text = recognize_bbox(doc, 0, box, std::nullopt, options).text;
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(text);
}

void BM_OcrOutlinedBox(benchmark::State& state) {
    if (!ocr::ocr_available() || !drawings().outlined_ok) {
        state.SkipWithError("Tesseract data or Ghostscript missing");
        return;
    }
    read_box(state, drawings().outlined, {282, 282, 420, 312});
}

void BM_OcrOutlinedVerticalBox(benchmark::State& state) {
    if (!ocr::ocr_available() || !drawings().outlined_ok) {
        state.SkipWithError("Tesseract data or Ghostscript missing");
        return;
    }
    read_box(state, drawings().outlined, {585, 355, 612, 405});
}

// A thread note whose ideographs are read in Chinese: the Chinese reader is made
// when the page is read once, before timing, as the first Chinese box of a session.
void BM_OcrOutlinedChineseBox(benchmark::State& state) {
    if (!ocr::chinese_available() || !drawings().outlined_ok) {
        state.SkipWithError("Tesseract's Chinese data or Ghostscript missing");
        return;
    }
    read_box(state, drawings().outlined, {292, 484, 410, 506});
}

// Slanted lettering on its leader: the leader found in the ink, erased, the row
// read along it.
void BM_OcrOutlinedSlantedBox(benchmark::State& state) {
    if (!ocr::ocr_available() || !drawings().outlined_ok) {
        state.SkipWithError("Tesseract data or Ghostscript missing");
        return;
    }
    read_box(state, drawings().outlined, {686, 224, 735, 258});
}

void BM_OcrRasterCorpusBox(benchmark::State& state) {
    const fs::path file = fs::path(KESTRONA_CORPUS_DIR) / "NEG-stepper-autocad2014-raster-plot-a4-cn.pdf";
    if (!ocr::ocr_available() || !fs::exists(file)) {
        state.SkipWithError("Tesseract data or the corpus missing");
        return;
    }
    read_box(state, file, {233, 85.5, 268.5, 97.5});
}

void BM_TextLayerBox(benchmark::State& state) {
    read_box(state, drawings().text, {282, 282, 420, 312});
}

#define OCR_BENCH(fn)                                                                                        \
    BENCHMARK(fn)                                                                                            \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->Repetitions(40)                                                                                    \
        ->ComputeStatistics("p95", p95)                                                                      \
        ->ReportAggregatesOnly(true)

OCR_BENCH(BM_OcrOutlinedBox);
OCR_BENCH(BM_OcrOutlinedVerticalBox);
OCR_BENCH(BM_OcrOutlinedChineseBox);
OCR_BENCH(BM_OcrOutlinedSlantedBox);
OCR_BENCH(BM_OcrRasterCorpusBox);
OCR_BENCH(BM_TextLayerBox);

} // namespace
} // namespace kestrona

BENCHMARK_MAIN();
