// kestrona-cli recognize FILE --page N --box X0,Y0,X1,Y1 [--exclude X0,Y0,X1,Y1]...
//     [--bypass] [--raw] [--mode enhanced|strict]
// Recognises a box exactly as the application does for a box the user drew: the
// program folder's settings, the box enlarged by selection_expand_percent (--raw
// keeps it as given), the character set and keyword filters unless --bypass (the Alt
// bypass), the --exclude boxes as the rows already recorded on the page, and the
// program folder's symbol library; --mode overrides the settings' recognition mode. Prints the
// RecognitionOutcome with every field.
#include <iostream>
#include "cli/box_reading.h"
#include "cli/command.h"
#include "core/boxes/drawn_box.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"

namespace kestrona::cli {
namespace {

BBox to_bbox(const std::array<double, 4>& b) {
    return {b[0], b[1], b[2], b[3]};
}

nlohmann::ordered_json box_json(const BBox& b) {
    return nlohmann::ordered_json::array({b.x0, b.y0, b.x1, b.y1});
}

nlohmann::ordered_json outcome_json(const RecognitionOutcome& o) {
    nlohmann::ordered_json clusters = nlohmann::ordered_json::array();
    for (const ClusterOutcome& c : o.clusters) {
        clusters.push_back({{"text", c.text},
                            {"bbox", box_json(c.bbox)},
                            {"angle", c.angle},
                            {"box_cx", c.box_cx},
                            {"box_cy", c.box_cy},
                            {"box_w", c.box_w},
                            {"box_h", c.box_h}});
    }
    nlohmann::ordered_json out = {
        {"text", o.text},
        {"content_bbox", o.content_bbox ? box_json(*o.content_bbox) : nlohmann::ordered_json(nullptr)},
        {"ref_font_height", o.ref_font_height},
        {"clusters", clusters},
        {"content_angle", o.content_angle},
        {"content_box_cx", o.content_box_cx},
        {"content_box_cy", o.content_box_cy},
        {"content_box_w", o.content_box_w},
        {"content_box_h", o.content_box_h},
        {"line_limit_exceeded", o.line_limit_exceeded},
        {"line_count", o.line_count}};
    if (!o.source.empty()) {
        out["source"] = o.source; // "ocr": read from the box's image
    }
    return out;
}

int run_recognize(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    const std::optional<int> page = inv.take_page();
    const std::optional<std::string> box_text = inv.take_option("--box");
    std::vector<BBox> excludes;
    for (const auto& e : inv.take_all("--exclude")) {
        excludes.push_back(to_bbox(Invocation::parse_box(e)));
    }
    const bool bypass = inv.take_flag("--bypass");
    const bool raw = inv.take_flag("--raw");
    const std::optional<std::string> mode_text = inv.take_option("--mode");
    inv.expect_done();
    if (!page) {
        throw UsageError("missing --page N");
    }
    if (!box_text) {
        throw UsageError("missing --box X0,Y0,X1,Y1");
    }
    const BBox drawn = to_bbox(Invocation::parse_box(*box_text));

    const AppSettings settings = settings_with_mode_option(mode_text);
    const auto doc = pdf::Document::open(path_from_utf8(file));
    if (*page < 0 || *page >= doc.page_count()) {
        throw UsageError("--page out of range (the file has " + std::to_string(doc.page_count()) + " pages)");
    }
    DrawnBoxOptions options;
    options.bypass = bypass;
    options.expand = !raw;
    options.excluded = settings.prevent_duplicate_recognition ? std::move(excludes) : std::vector<BBox>{};
    const RecognitionOutcome outcome = recognize_drawn_box(doc, *page, drawn, settings, options);
    if (!outcome.page_error.empty()) {
        throw std::runtime_error("cannot read page " + std::to_string(*page + 1) + ": " + outcome.page_error);
    }
    if (!outcome.notice.empty()) {
        std::cerr << outcome.notice << "\n";
    }
    print_json(outcome_json(outcome));
    return 0;
}

const CommandRegistrar registrar("recognize",
                                 "recognize FILE --page N --box X0,Y0,X1,Y1 [--exclude X0,Y0,X1,Y1]... "
                                 "[--bypass] [--raw] [--mode enhanced|strict]",
                                 run_recognize);

} // namespace
} // namespace kestrona::cli
