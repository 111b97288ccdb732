// kestrona-cli zone FILE --page N --box X0,Y0,X1,Y1: the zone of a box (page points
// as displayed) on the page's margin grid, detected from the page.
#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/store/grid_detect.h"
#include "core/store/grid_zone.h"

namespace kestrona::cli {
namespace {

int run_zone(Invocation& inv) {
    const std::string file = inv.take_positional("FILE");
    const auto page = inv.take_page();
    const auto box_text = inv.take_option("--box");
    inv.expect_done();
    if (!page || !box_text) {
        throw UsageError("zone needs --page N and --box X0,Y0,X1,Y1");
    }
    const auto box = Invocation::parse_box(*box_text);
    const auto doc = pdf::Document::open(path_from_utf8(file));
    if (*page >= doc.page_count()) {
        throw UsageError("--page beyond the last page (" + std::to_string(doc.page_count()) + ")");
    }
    const PageGrid grid = detect_page_grid(doc, *page);
    print_json({{"page", *page}, {"box", box}, {"zone", zone_for_bbox(box, grid)}});
    return 0;
}

const CommandRegistrar registrar("zone", "zone FILE --page N --box X0,Y0,X1,Y1", run_zone);

} // namespace
} // namespace kestrona::cli
