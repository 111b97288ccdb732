// kestrona-cli info FILE.pdf: page count and each page's size in points.
#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"

namespace kestrona::cli {
namespace {

// Walks the pages in order and turns each page rectangle into a width and height, printed with the
// page count as one JSON object.
int run_info(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    inv.expect_done();
    const auto doc = pdf::Document::open(path_from_utf8(file));
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (int i = 0; i < doc.page_count(); ++i) {
        const auto rect = doc.page_rect(i);
        // The index is 0-based here: a three-page file lists pages 0, 1 and 2.
        pages.push_back({{"page", i}, {"width", rect.width()}, {"height", rect.height()}});
    }
    print_json({{"file", file}, {"page_count", doc.page_count()}, {"pages", pages}});
    return 0;
}

const CommandRegistrar registrar("info", "info FILE.pdf", run_info);

} // namespace
} // namespace kestrona::cli
