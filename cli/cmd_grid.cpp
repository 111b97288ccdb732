// kestrona-cli grid FILE [--page N] [--mode enhanced|strict]: the margin grid of a page
// as the sidecar stores it, plus its summary text and where its labels were read
// ("labels": "text", or "image" when the enhanced mode read labels that are not text
// from the margins' image) and where the grid came from ("source": "text", "image",
// or "ticks" when the frame's ticks named the cells; "ticks": true when the zone
// cells are the frame's); without --page, every page (under "pages").
#include "cli/box_reading.h"
#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/settings/recognition_mode.h"
#include "core/store/grid_detect.h"
#include "core/store/grid_from_image.h"
#include "core/store/grid_zone.h"

namespace kestrona::cli {
namespace {

nlohmann::ordered_json page_grid_json(const pdf::Document& doc, int page, bool enhanced) {
    GridReading read;
    if (enhanced) {
        read = read_page_grid(doc, page, GridRoutes{});
    } else {
        read.grid = detect_page_grid(doc, page);
    }
    const PageGrid& grid = read.grid;
    nlohmann::ordered_json out;
    out["page"] = page;
    const auto stored = grid.to_dict();
    for (const auto& [key, value] : stored.items()) {
        out[key] = value;
    }
    out["summary"] = grid_summary(grid);
    out["labels"] = read.labels == GridLabelSource::Text ? "text" : "image";
    out["source"] = grid_label_source_name(read.labels);
    out["ticks"] = read.cells_from_ticks;
    return out;
}

int run_grid(Invocation& inv) {
    const std::string file = inv.take_positional("FILE");
    const auto page = inv.take_page();
    const std::optional<std::string> mode_text = inv.take_option("--mode");
    inv.expect_done();
    const bool enhanced = recognition_mode(settings_with_mode_option(mode_text)) == RecognitionMode::Enhanced;
    const auto doc = pdf::Document::open(path_from_utf8(file));
    if (page) {
        if (*page >= doc.page_count()) {
            throw UsageError("--page beyond the last page (" + std::to_string(doc.page_count()) + ")");
        }
        print_json(page_grid_json(doc, *page, enhanced));
        return 0;
    }
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (int i = 0; i < doc.page_count(); ++i) {
        pages.push_back(page_grid_json(doc, i, enhanced));
    }
    print_json({{"file", file}, {"pages", pages}});
    return 0;
}

const CommandRegistrar registrar("grid", "grid FILE [--page N] [--mode enhanced|strict]", run_grid);

} // namespace
} // namespace kestrona::cli
