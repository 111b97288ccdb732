// kestrona-cli lines FILE --page N --box X0,Y0,X1,Y1: the vector segments fully
// inside the box (all of the page without --box), numbered with their line ids. The
// output is streamed: its size grows with the page, its memory does not.
#include <algorithm>
#include <iostream>

#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/symbols/line_extraction.h"

namespace kestrona::cli {
namespace {

int run_lines(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    const int page = inv.take_page().value_or(0);
    const auto box_text = inv.take_option("--box");
    inv.expect_done();
    const auto doc = pdf::Document::open(path_from_utf8(file));
    if (page < 0 || page >= doc.page_count()) {
        throw UsageError("--page must be between 1 and " + std::to_string(doc.page_count()));
    }
    const pdf::PageCapture capture(doc, page);
    std::vector<LineSegment> lines = extract_page_lines(capture);
    nlohmann::ordered_json box = nullptr;
    if (box_text) {
        const auto b = Invocation::parse_box(*box_text);
        const BBox bbox{std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
                        std::max(b[1], b[3])};
        lines = lines_fully_in_bbox(lines, bbox);
        box = {bbox.x0, bbox.y0, bbox.x1, bbox.y1};
    }
    assign_line_ids(lines);
    // The segments are written one by one, in the layout print_json gives the whole
    // object, so a page of a million segments never becomes one JSON tree in memory.
    const nlohmann::ordered_json head{{"file", file}, {"page", page}, {"box", box}, {"count", lines.size()}};
    std::string text = dump_json(head);
    text.erase(text.size() - 2); // "\n}"
    std::cout << text << ",\n  \"lines\": [";
    const char* separator = "\n";
    for (const LineSegment& line : lines) {
        const nlohmann::ordered_json item{
            {"lid", line_id(line)}, {"p1", {line.p1.x, line.p1.y}}, {"p2", {line.p2.x, line.p2.y}}};
        std::string indented = separator;
        indented += "    ";
        for (char c : dump_json(item)) {
            indented += c;
            if (c == '\n') {
                indented += "    ";
            }
        }
        std::cout << indented;
        separator = ",\n";
    }
    std::cout << (lines.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return 0;
}

const CommandRegistrar registrar("lines", "lines FILE.pdf [--page N] [--box X0,Y0,X1,Y1]", run_lines);

} // namespace
} // namespace kestrona::cli
