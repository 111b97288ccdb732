// Sidecar load and save with 2000 entries: the text form alone, and the whole
// load_sidecar / save_sidecar calls the app makes (atomic write with flush included).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/store/sidecar_store.h"
#include "core/store/sidecar_text.h"
#include "tools/fixture/pdf_builder.h"

namespace {

using namespace kestrona;
namespace fs = std::filesystem;

// Builds one fixed synthetic record and times it both as text in memory and through the file calls
// on disk. The text benchmarks need only the record. The file benchmarks first make a Folder,
// which redirects the program folder and writes a one-page PDF, then open that PDF and save the
// record against it once before the timed loop. That first save gives the load something to read
// and makes every timed save a repeat save.
constexpr int ENTRY_COUNT = 2000;

SidecarData record() {
    SidecarData data;
    for (int page = 0; page < 4; ++page) {
        PageGrid grid;
        for (char letter = 'A'; letter <= 'F'; ++letter) {
            // Rows lie 130.7 apart: 'A' gives 100.0 and 'F' gives 100.0 + 5 * 130.7 = 753.5.
            grid.rows.set(std::string(1, letter), 100.0 + (letter - 'A') * 130.7);
            grid.row_boxes.set(std::string(1, letter), {10.1, 95.3, 18.7, 105.9});
        }
        for (int n = 1; n <= 8; ++n) {
            grid.cols.set(std::to_string(n), 75.25 + n * 140.3);
            grid.col_boxes.set(std::to_string(n), {70.0 + n, 10.2, 79.1 + n, 20.4});
        }
        // The key is the zero-based page, the same 0 to 3 that the entries get from i % 4, so
        // every entry's page has a grid.
        data.grid_by_page[page] = grid;
    }
    // The fixed seed gives one build the same coordinates on every run, so the text length stays
    // the same and timings can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coord(0.0, 1190.0);
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        DimEntry e;
        e.page = i % 4;
        e.zone = "C" + std::to_string(i % 8 + 1);
        e.text = "Ø" + std::to_string(i) + ".5±0.02 深度";
        const double x = coord(random), y = coord(random);
        e.bbox = {x, y, x + 42.123456, y + 11.5};
        // Every third entry (667 of the 2000) also carries a rotated box, so both forms of entry
        // are measured. Its centre is the bbox corner plus half the width and height.
        if (i % 3 == 0) {
            e.angle = -90.0;
            e.box_cx = x + 21.0617;
            e.box_cy = y + 5.75;
            e.box_w = 42.123456;
            e.box_h = 11.5;
        }
        data.entries.push_back(e);
    }
    return data;
}

struct Folder {
    fs::path root;
    fs::path pdf;
    Folder() {
        root =
            fs::temp_directory_path() / ("kestrona_sidecar_bench_" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "prog");
        set_program_dir_override(root / "prog");
        pdf = root / "图纸.pdf";
        fixture::PdfBuilder builder;
        builder.add_page(fixture::PageSetup::a3_landscape()).text("A", {10, 100}, 8);
        builder.save(pdf);
    }
    // The override is cleared before the tree goes, so the program folder never points at a
    // deleted path. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    ~Folder() {
        set_program_dir_override({});
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_SidecarToText(benchmark::State& state) {
    const SidecarData data = record();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sidecar_to_text(data));
    }
    // Bytes are the length of one text times the iterations; the extra conversion here runs after
    // the timed loop.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sidecar_to_text(data).size()));
}
BENCHMARK(BM_SidecarToText)->Unit(benchmark::kMillisecond);

void BM_SidecarFromText(benchmark::State& state) {
    const std::string text = sidecar_to_text(record());
    for (auto _ : state) {
        benchmark::DoNotOptimize(sidecar_from_text(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SidecarFromText)->Unit(benchmark::kMillisecond);

void BM_SaveSidecar(benchmark::State& state) {
    Folder folder;
    auto doc = pdf::Document::open(folder.pdf);
    SidecarData data = record();
    save_sidecar(folder.pdf, data, doc); // the pointer is written once, here
    for (auto _ : state) {
        benchmark::DoNotOptimize(save_sidecar(folder.pdf, data, doc));
    }
}
BENCHMARK(BM_SaveSidecar)->Unit(benchmark::kMillisecond);

void BM_LoadSidecar(benchmark::State& state) {
    Folder folder;
    auto doc = pdf::Document::open(folder.pdf);
    SidecarData data = record();
    save_sidecar(folder.pdf, data, doc);
    for (auto _ : state) {
        auto loaded = load_sidecar(folder.pdf, doc);
        if (loaded.data.entries.size() != ENTRY_COUNT) {
            state.SkipWithError("entries lost");
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadSidecar)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
