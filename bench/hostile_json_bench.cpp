// Loading JSON documents with 100 000 keys in one object (a hostile or damaged
// file): the program's readers against nlohmann's own ordered_json parser, whose
// linear key lookup makes it quadratic (that parser took 23-34 s per load).
#include <benchmark/benchmark.h>

#include <string>

#include "core/common/json_document.h"
#include "core/settings/settings_file.h"
#include "core/store/sidecar_text.h"
#include "core/symbols/built_library.h"

namespace {

using namespace kestrona;

std::string object_with_keys(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += "\"key" + std::to_string(i) + "\": " + std::to_string(i) + (i + 1 < count ? ", " : "}");
    }
    return text;
}

void BM_SidecarGridRows(benchmark::State& state) {
    const std::string text =
        R"({"grid_by_page": {"0": {"rows": )" + object_with_keys(static_cast<int>(state.range(0))) + "}}}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(sidecar_from_text(text));
    }
}
BENCHMARK(BM_SidecarGridRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SettingsTopLevel(benchmark::State& state) {
    const std::string text = object_with_keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings_from_text(text));
    }
}
BENCHMARK(BM_SettingsTopLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuiltLibrary(benchmark::State& state) {
    const std::string text = object_with_keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_built_symbols(text));
    }
}
BENCHMARK(BM_BuiltLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The parser the readers used before, for comparison (10 000 keys only: 100 000
// take half a minute).
void BM_NlohmannOrderedParse(benchmark::State& state) {
    const std::string text = object_with_keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    }
}
BENCHMARK(BM_NlohmannOrderedParse)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
