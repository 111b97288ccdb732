// Whole-sheet finding as a whole process: `kestrona-cli sheet` (open, read the page,
// find and read every dimension, print) on A3 and A4 pages of the corpus and on the
// dense A0 fixture sheet, in both reading modes; and two hostile pages (a million
// segments, 100 000 texts) that must finish within 10 s. Figures are milliseconds per run;
// the goals are 1 s for A3/A4 and 3 s for the dense A0.
//
//   build-*/bench/sheet_process_bench [--benchmark_filter=Dense]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/fixture/drawings.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace {

using namespace kestrona;
namespace fs = std::filesystem;

struct Folders {
    fixture::TempFolder folder{"kestrona_sheet_bench"};
    fs::path dense = folder / "dense_a0.pdf";
    fs::path segments = folder / "segments.pdf";
    fs::path texts = folder / "texts.pdf";
    fs::path program = folder / "program";
    Folders() {
        fixture::write_dense_drawing(dense);
        fs::create_directories(program);
        // Hostile pages: a million short segments (a hatch), 100 000 one-character
        // texts.
        fixture::PdfBuilder hatch;
        auto& h = hatch.add_page(fixture::PageSetup::a3_landscape());
        for (int i = 0; i < 1000000; ++i) {
            const double x = 40.0 + (i % 1000) * 1.1, y = 40.0 + (i / 1000) * 0.75;
            h.line({x, y}, {x + 0.6, y + 0.5});
        }
        hatch.save(segments);
        fixture::PdfBuilder lettering;
        auto& t = lettering.add_page(fixture::PageSetup::a3_landscape());
        for (int i = 0; i < 100000; ++i) {
            t.text(std::string(1, static_cast<char>('0' + i % 10)),
                   {40.0 + (i % 400) * 2.7, 40.0 + (i / 400) * 3.0}, 2.5);
        }
        lettering.save(texts);
    }
};

const Folders& folders() {
    static const auto f = std::make_unique<Folders>();
    return *f;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

double run_seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run_sheet(benchmark::State& state, const fs::path& file, const char* mode) {
    if (!fs::exists(file)) {
        state.SkipWithError(("missing " + file.string()).c_str());
        return;
    }
    const std::string command = quoted(KESTRONA_CLI_PATH) + " --program-dir " + quoted(folders().program) +
                                " sheet " + quoted(file) + " --mode " + mode + " > /dev/null";
    for (auto _ : state) {
        state.SetIterationTime(run_seconds(command));
    }
}

const fs::path CORPUS = KESTRONA_CORPUS_DIR;

void BM_SheetA3Galvo(benchmark::State& state) {
    run_sheet(state, CORPUS / "galvo-mount-inventor-aigdt-a3-grid.pdf",
              state.range(0) ? "enhanced" : "strict");
}
void BM_SheetA3Pcie(benchmark::State& state) {
    run_sheet(state, CORPUS / "pcie-bracket-creo-a3-2p-grid.pdf", state.range(0) ? "enhanced" : "strict");
}
void BM_SheetA4Heatsink(benchmark::State& state) {
    run_sheet(state, CORPUS / "heatsink-fit-tol-solidworks2013-a4.pdf",
              state.range(0) ? "enhanced" : "strict");
}
void BM_SheetA2Battery(benchmark::State& state) {
    run_sheet(state, CORPUS / "battery-creo-a2-grid.pdf", state.range(0) ? "enhanced" : "strict");
}
void BM_SheetDenseA0(benchmark::State& state) {
    run_sheet(state, folders().dense, state.range(0) ? "enhanced" : "strict");
}
void BM_SheetMillionSegments(benchmark::State& state) {
    run_sheet(state, folders().segments, state.range(0) ? "enhanced" : "strict");
}
void BM_SheetHundredThousandTexts(benchmark::State& state) {
    run_sheet(state, folders().texts, state.range(0) ? "enhanced" : "strict");
}
// Arg 0: strict, 1: enhanced.
BENCHMARK(BM_SheetA3Galvo)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetA3Pcie)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetA4Heatsink)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetA2Battery)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetDenseA0)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SheetMillionSegments)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SheetHundredThousandTexts)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
