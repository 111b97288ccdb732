// Steps of one box's reading on page-sized content: generated inputs as large as a
// whole sheet (or larger), so that a step whose time grows with the square of its
// input shows at once. Figures are milliseconds per call.
//
//   build-*/bench/page_content_bench [--benchmark_filter=Star]
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/recognition/aggregation.h"
#include "core/recognition/path_symbols.h"
#include "core/recognition/prefix_signs.h"
#include "core/recognition/stacked_deviations.h"

namespace kestrona {
namespace {

Atom text_atom(std::string value, double x, double y, double size) {
    Atom a;
    a.value = std::move(value);
    a.x = x;
    a.y = y;
    a.w = size * 0.6 * static_cast<double>(a.value.size());
    a.h = size;
    a.font_size = size;
    return a;
}

// `count` one-character spans in rows, as a page of loose lettering: digits, with a
// sign or a diameter sign now and then.
std::vector<Atom> one_char_spans(int count) {
    static const char* const chars[] = {"1", "2", "+", "3", "φ", "4", "-", "5", "6", "Ø", "7", "8"};
    std::vector<Atom> atoms;
    const int per_row = static_cast<int>(std::sqrt(static_cast<double>(count)));
    for (int i = 0; i < count; ++i) {
        atoms.push_back(text_atom(chars[i % 12], (i % per_row) * 4.0, (i / per_row) * 5.0, 3.5));
    }
    return atoms;
}

LineSegment segment(double x0, double y0, double x1, double y1) {
    return LineSegment{{x0, y0}, {x1, y1}, std::nullopt};
}

void BM_MergeStackedDeviations(benchmark::State& state) {
    const std::vector<Atom> atoms = one_char_spans(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(merge_stacked_deviations(atoms));
    }
}
BENCHMARK(BM_MergeStackedDeviations)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JoinPrefixSigns(benchmark::State& state) {
    const std::vector<Atom> atoms = one_char_spans(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(join_prefix_signs(atoms));
    }
}
BENCHMARK(BM_JoinPrefixSigns)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Short upright stems, each with a text beside it: candidates for a depth sign.
void BM_DrawnSymbolsShortStems(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<LineSegment> lines;
    std::vector<Atom> texts;
    for (int i = 0; i < count; ++i) {
        const double x = (i % 200) * 8.0;
        const double y = (i / 200) * 8.0;
        lines.push_back(segment(x, y, x, y + 2.5));
        if (i % 10 == 0) {
            texts.push_back(text_atom("5", x + 1.0, y, 3.5));
        }
    }
    assign_line_ids(lines);
    for (auto _ : state) {
        LineIdSet consumed;
        benchmark::DoNotOptimize(detect_drawn_symbols(lines, texts, 0, consumed));
    }
}
BENCHMARK(BM_DrawnSymbolsShortStems)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One star of short segments that all meet in one point.
void BM_DrawnSymbolsStar(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<LineSegment> lines;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / count;
        lines.push_back(segment(50.0, 50.0, 50.0 + 2.0 * std::cos(a), 50.0 + 2.0 * std::sin(a)));
    }
    assign_line_ids(lines);
    const std::vector<Atom> texts{text_atom("12", 60.0, 45.0, 10.0)};
    for (auto _ : state) {
        LineIdSet consumed;
        benchmark::DoNotOptimize(detect_drawn_symbols(lines, texts, 0, consumed));
    }
}
BENCHMARK(BM_DrawnSymbolsStar)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Many small closed circles (holes drawn as polylines) among text: each is tried as
// a diameter or degree sign.
void BM_DrawnSymbolsCircles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<LineSegment> lines;
    std::vector<Atom> texts;
    for (int i = 0; i < count; ++i) {
        const double cx = (i % 100) * 20.0, cy = (i / 100) * 20.0;
        for (int k = 0; k < 12; ++k) {
            const double a0 = 2.0 * 3.14159265358979 * k / 12, a1 = 2.0 * 3.14159265358979 * (k + 1) / 12;
            lines.push_back(
                segment(cx + std::cos(a0), cy + std::sin(a0), cx + std::cos(a1), cy + std::sin(a1)));
        }
        lines.push_back(segment(cx - 5.0, cy + 8.0, cx + 5.0, cy + 8.0));
        texts.push_back(text_atom("25", cx + 3.0, cy - 2.0, 3.5));
    }
    assign_line_ids(lines);
    for (auto _ : state) {
        LineIdSet consumed;
        benchmark::DoNotOptimize(detect_drawn_symbols(lines, texts, 0, consumed));
    }
}
BENCHMARK(BM_DrawnSymbolsCircles)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Tiny spans spread over a page, grouped as strict mode groups a box's atoms.
void BM_AggregateTinySpans(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<Atom> atoms;
    const int per_row = static_cast<int>(std::sqrt(static_cast<double>(count)));
    for (int i = 0; i < count; ++i) {
        atoms.push_back(text_atom(std::string(1, static_cast<char>('a' + i % 26)), (i % per_row) * 3.0,
                                  (i / per_row) * 3.0, 1.0));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(aggregate_atoms(atoms, 80.0));
    }
}
BENCHMARK(BM_AggregateTinySpans)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace kestrona

BENCHMARK_MAIN();
