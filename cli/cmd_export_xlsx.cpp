// kestrona-cli export-xlsx FILE.pdf [--open]: writes the PDF's stored dimensions into
// the program folder's workbook template with the cell map of its settings (the
// inspection columns with the drawing's stored general-tolerance class).
#include <iostream>

#include "cli/command.h"
#include "core/common/program_folders.h"
#include "app/platform/spreadsheet_open.h"
#include "core/export/excel_export.h"
#include "core/pdf/document.h"
#include "core/geometry/recognition_outcome.h"
#include "core/settings/settings_file.h"
#include "core/text/unicode_text.h"
#include "core/store/entry_rules.h"
#include "core/store/sidecar_store.h"

namespace kestrona::cli {
namespace {

int run_export_xlsx(Invocation& inv) {
    const bool open = inv.take_flag("--open");
    const std::string file = inv.take_positional("FILE.pdf");
    inv.expect_done();
    const auto pdf_path = path_from_utf8(file);
    std::vector<DimEntry> entries;
    GeneralTolerance general;
    {
        auto doc = pdf::Document::open(pdf_path);
        const SidecarData data = load_sidecar(pdf_path, doc).data;
        entries = saved_entries(data.entries);
        general = parse_general_tolerance(data.general_tolerance).value_or(GeneralTolerance{});
    }
    const AppSettings settings = load_settings();
    ensure_export_template();
    const auto output = export_dimensions_to_temp_xls(entries, settings.export_cell_map, general);
    print_json({{"output", path_to_utf8(output)}, {"count", entries.size()}});
    if (open && open_exported_file(output, static_cast<long long>(entries.size()),
                                   settings.export_cell_map) == OpenOutcome::NoApplication) {
        std::cerr << "nothing opened the workbook: no application for .xlsx files was found\n";
    }
    return 0;
}

const CommandRegistrar registrar("export-xlsx", "export-xlsx FILE.pdf [--open]", run_export_xlsx);

} // namespace
} // namespace kestrona::cli
