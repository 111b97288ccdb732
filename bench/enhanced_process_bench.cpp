// Enhanced recognition as a whole process against MuPDF's own text extraction: one
// `kestrona-cli recognize --mode enhanced` of a dimension box on the dense A0 fixture
// sheet (open, read the page, recognise, print) against `mutool draw -F stext` of the
// same page, both started as processes. The ratio counter of the second benchmark is
// the figure to watch (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

namespace {

using namespace kestrona;

struct DenseSheet {
    fixture::TempFolder folder{"kestrona_process_bench"};
    std::filesystem::path file = folder / "dense_a0.pdf";
    fixture::DenseDrawing drawing = fixture::write_dense_drawing(file);
    std::filesystem::path program = folder / "program";
    DenseSheet() { std::filesystem::create_directories(program); }
};

const DenseSheet& dense_sheet() {
    static const auto sheet = std::make_unique<DenseSheet>();
    return *sheet;
}

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

std::string recognize_command() {
    const auto& sheet = dense_sheet();
    const auto& dims = sheet.drawing.dimensions;
    const Rect r = dims.empty() ? Rect{1000, 1000, 1080, 1030} : dims[dims.size() / 2].box;
    char box[128];
    std::snprintf(box, sizeof box, "%.2f,%.2f,%.2f,%.2f", r.x0, r.y0, r.x1, r.y1);
    return quoted(KESTRONA_CLI_PATH) + " --program-dir " + quoted(sheet.program) + " recognize " +
           quoted(sheet.file) + " --page 1 --box " + box + " --mode enhanced > /dev/null";
}

std::string mutool_command() {
    return "mutool draw -q -F stext -o /dev/null " + quoted(dense_sheet().file) + " 1";
}

double run_seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MutoolStext(benchmark::State& state) {
    const std::string command = mutool_command();
    for (auto _ : state) {
        state.SetIterationTime(run_seconds(command));
    }
}
BENCHMARK(BM_MutoolStext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Alternates the two processes so that load on the machine hits both alike.
void BM_EnhancedRecognizeProcess(benchmark::State& state) {
    const std::string ours = recognize_command();
    const std::string theirs = mutool_command();
    double total_ours = 0.0;
    double total_theirs = 0.0;
    for (auto _ : state) {
        const double t = run_seconds(ours);
        state.SetIterationTime(t);
        total_ours += t;
        state.PauseTiming();
        total_theirs += run_seconds(theirs);
        state.ResumeTiming();
    }
    state.counters["ratio_to_mutool"] = total_theirs > 0.0 ? total_ours / total_theirs : 0.0;
}
BENCHMARK(BM_EnhancedRecognizeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
