// kestrona-cli text FILE --page N --box X0,Y0,X1,Y1 [--charset STR | --all-chars]
//     [--partial-clip] [--exclude X0,Y0,X1,Y1]...
// The text atoms of a box, as recognition extracts them. Without --charset or
// --all-chars the recognition character set of the program folder's settings is
// used; --all-chars keeps every character.
#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/extraction/text_extraction.h"
#include "core/settings/settings_file.h"

namespace kestrona::cli {
namespace {

// Turns command arguments into text extraction options, runs the extraction on one captured page
// and prints the atoms as a JSON array. The arguments are taken and checked before the document is
// opened, so these usage errors are raised without touching the file. The box helper serves both
// --box and --exclude, whose texts go through parse_box first, which throws on malformed input.
BBox to_bbox(const std::array<double, 4>& b) {
    return {b[0], b[1], b[2], b[3]};
}

int run_text(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    const std::optional<int> page = inv.take_page();
    const std::optional<std::string> box_text = inv.take_option("--box");
    const std::optional<std::string> charset_text = inv.take_option("--charset");
    const bool all_chars = inv.take_flag("--all-chars");
    const bool partial_clip = inv.take_flag("--partial-clip");
    std::vector<BBox> excludes;
    for (const auto& e : inv.take_all("--exclude")) {
        excludes.push_back(to_bbox(Invocation::parse_box(e)));
    }
    inv.expect_done();
    // These checks come after expect_done, so a misspelt option such as --pge is reported as
    // unexpected instead of as a missing page.
    if (!page) {
        throw UsageError("missing --page N");
    }
    if (!box_text) {
        throw UsageError("missing --box X0,Y0,X1,Y1");
    }
    if (charset_text && all_chars) {
        throw UsageError("--charset and --all-chars exclude each other");
    }
    const BBox box = to_bbox(Invocation::parse_box(*box_text));

    TextExtractionOptions options;
    // Three cases: --charset is used as typed, neither option falls back to the settings, and
    // --all-chars leaves charset at its default without loading the settings at all.
    if (charset_text) {
        options.charset = *charset_text;
    } else if (!all_chars) {
        options.charset = load_settings().recognition_charset_for_match();
    }
    options.exclude_bboxes = excludes;
    options.partial_clip = partial_clip;

    const auto doc = pdf::Document::open(path_from_utf8(file));
    const pdf::PageCapture capture(doc, *page);
    const auto atoms = extract_text_atoms_in_bbox(capture, *page, box, options);

    // Starting from an array makes a box with no atoms print [] rather than null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& a : atoms) {
        out.push_back({{"kind", atom_kind_name(a.kind)},
                       {"value", a.value},
                       {"x", a.x},
                       {"y", a.y},
                       {"w", a.w},
                       {"h", a.h},
                       {"angle", a.angle},
                       {"page", a.page},
                       {"font_size", a.font_size}});
    }
    print_json(out);
    return 0;
}

const CommandRegistrar registrar("text",
                                 "text FILE --page N --box X0,Y0,X1,Y1 [--charset STR | --all-chars] "
                                 "[--partial-clip] [--exclude X0,Y0,X1,Y1]...",
                                 run_text);

} // namespace
} // namespace kestrona::cli
