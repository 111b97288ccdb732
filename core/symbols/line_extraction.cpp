// Box containment of page segments, and the segments of a sample PDF.
#include "core/symbols/line_extraction.h"

#include <stdexcept>

#include "core/common/program_folders.h"
#include "core/pdf/page_capture.h"

namespace kestrona {

// Turns the straight segments of a PDF page into LineSegment values and keeps those lying wholly
// in a box. The page overloads fetch segments from an open document or a capture and convert them
// here; the box variants then filter that list. Only the two endpoints are copied, and order is
// kept throughout.
std::vector<LineSegment> to_line_segments(const std::vector<pdf::PathSegment>& segments) {
    std::vector<LineSegment> lines;
    lines.reserve(segments.size());
    for (const pdf::PathSegment& s : segments) {
        LineSegment line;
        line.p1 = s.p1;
        line.p2 = s.p2;
        lines.push_back(line);
    }
    return lines;
}

std::vector<LineSegment> extract_page_lines(const pdf::Document& document, int page) {
    return to_line_segments(pdf::page_path_segments(document, page));
}

std::vector<LineSegment> extract_page_lines(const pdf::PageCapture& capture) {
    return to_line_segments(pdf::page_path_segments(capture));
}

// With the margin of 0.5, a box from x 10 to 20 accepts endpoints from 9.5 to 20.5, while one at
// 9.4 drops the segment. The box must be ordered, x0 <= x1 and y0 <= y1.
bool segment_fully_in_bbox(const LineSegment& line, const BBox& bbox) {
    const double x0 = bbox.x0 - LINE_CONTAIN_EPS;
    const double y0 = bbox.y0 - LINE_CONTAIN_EPS;
    const double x1 = bbox.x1 + LINE_CONTAIN_EPS;
    const double y1 = bbox.y1 + LINE_CONTAIN_EPS;
    const auto inside = [&](const SegmentPoint& p) {
        return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1;
    };
    return inside(line.p1) && inside(line.p2);
}

std::vector<LineSegment> lines_fully_in_bbox(const std::vector<LineSegment>& lines, const BBox& bbox) {
    std::vector<LineSegment> kept;
    for (const LineSegment& line : lines) {
        if (segment_fully_in_bbox(line, bbox)) {
            kept.push_back(line);
        }
    }
    return kept;
}

std::vector<LineSegment> extract_lines_fully_in_bbox(const pdf::Document& document, int page,
                                                     const BBox& bbox) {
    return lines_fully_in_bbox(extract_page_lines(document, page), bbox);
}

std::vector<LineSegment> extract_lines_fully_in_bbox(const pdf::PageCapture& capture, const BBox& bbox) {
    return lines_fully_in_bbox(extract_page_lines(capture), bbox);
}

std::vector<LineSegment> extract_lines_from_pdf(const std::filesystem::path& path) {
    std::vector<pdf::PathSegment> segments;
    {
        // The inner block closes the document before the segments are checked and converted; they
        // are held in the vector outside it.
        const pdf::Document document = pdf::Document::open(path);
        segments = pdf::page_path_segments(document, 0);
    }
    // A sample without segments is reported as an error, unlike in the page functions, which
    // return an empty list.
    if (segments.empty()) {
        throw std::runtime_error("no lines in " + path_to_utf8(path));
    }
    return to_line_segments(segments);
}

} // namespace kestrona
