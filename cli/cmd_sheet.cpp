// kestrona-cli sheet FILE [--page N] [--mode strict|enhanced]
// Finds every dimension of one page (core/boxes/sheet_dimensions.h) with the program
// folder's settings, the reading mode --mode names if given, and prints them in
// numbering order:
//   {"file": ..., "page": N, "dimensions": [{"box": [x0,y0,x1,y1], "text", "zone", "kind"}]}
#include "cli/box_reading.h"
#include "cli/command.h"
#include "core/boxes/sheet_dimensions.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"

namespace kestrona::cli {
namespace {

int run_sheet(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    const int page = inv.take_page().value_or(0);
    const std::optional<std::string> mode_text = inv.take_option("--mode");
    inv.expect_done();
    const AppSettings settings = settings_with_mode_option(mode_text);
    const auto doc = pdf::Document::open(path_from_utf8(file));
    if (page >= doc.page_count()) {
        throw UsageError("--page out of range (the file has " + std::to_string(doc.page_count()) + " pages)");
    }
    const SheetResult result = find_dimensions(doc, page, settings);
    nlohmann::ordered_json dims = nlohmann::ordered_json::array();
    for (const SheetCandidate& c : result.candidates) {
        dims.push_back({{"box", nlohmann::ordered_json::array({c.box.x0, c.box.y0, c.box.x1, c.box.y1})},
                        {"text", c.text},
                        {"zone", c.zone},
                        {"kind", c.kind}});
    }
    print_json({{"file", file}, {"page", page + 1}, {"dimensions", dims}});
    return 0;
}

const CommandRegistrar registrar("sheet", "sheet FILE [--page N] [--mode strict|enhanced]", run_sheet);

} // namespace
} // namespace kestrona::cli
