// Page rendering as the page view does it: the first render of page 1 of large CAD
// sheets at the preset minimum scales (3.0 for "ultra", the default; 2.0 for
// "standard" and "high"), from a document opened once. Compare with
// `mutool draw -r 216 -o out.png FILE 1` (3.0 = 216 dpi) and `-r 144` (2.0).
#include <benchmark/benchmark.h>

#include <string>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"

#ifndef KESTRONA_CORPUS_DIR
#define KESTRONA_CORPUS_DIR "/work/shared/corpus"
#endif

namespace {

void render_first_page(benchmark::State& state, const char* file, double scale) {
    const auto path = kestrona::path_from_utf8(std::string(KESTRONA_CORPUS_DIR) + "/" + file);
    const auto document = kestrona::pdf::Document::open(path);
    long pixels = 0;
    for (auto _ : state) {
        const auto image = document.render(0, scale);
        pixels = static_cast<long>(image.width) * image.height;
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["megapixels"] = static_cast<double>(pixels) / 1e6;
}

} // namespace

BENCHMARK_CAPTURE(render_first_page, mainboard_a2_ultra_3x, "mainboard-creo-courier-a2-7p-grid.pdf", 3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_first_page, battery_a2_ultra_3x, "battery-creo-a2-grid.pdf", 3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_first_page, mainboard_a2_high_2x, "mainboard-creo-courier-a2-7p-grid.pdf", 2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(render_first_page, battery_a2_high_2x, "battery-creo-a2-grid.pdf", 2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
