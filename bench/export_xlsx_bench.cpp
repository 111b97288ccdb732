// Export of 1000 table rows into the default workbook template: template checks,
// copy, sheet edit and zip rewrite, as one "导出 Excel" click does.
#include <benchmark/benchmark.h>

#include "core/common/program_folders.h"
#include "core/export/excel_export.h"
#include "tools/fixture/temp_folder.h"

namespace {

std::vector<kestrona::DimEntry> rows(int count) {
    std::vector<kestrona::DimEntry> entries;
    for (int i = 0; i < count; ++i) {
        kestrona::DimEntry e;
        e.page = i % 3;
        e.zone = std::string(1, static_cast<char>('A' + i % 8)) + std::to_string(1 + i % 12);
        e.text = (i % 2 == 0) ? std::to_string(10 + i) + "." + std::to_string(i % 100)
                              : "φ" + std::to_string(i) + "±0.1";
        entries.push_back(e);
    }
    return entries;
}

void BM_ExportRows(benchmark::State& state) {
    kestrona::fixture::TempFolder dir("kestrona-bench-export");
    kestrona::set_program_dir_override(dir.path());
    kestrona::ensure_export_template();
    const auto entries = rows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kestrona::export_dimensions_to_temp_xls(entries, kestrona::default_export_cell_map()));
    }
    kestrona::set_program_dir_override({});
}
BENCHMARK(BM_ExportRows)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
