// Segments of a page inside a box: the page's straight vector segments (see
// core/pdf/path_segments.h for what counts as a segment and in which order) kept
// when both endpoints lie inside the box widened by CONTAIN_EPS on every side.
// Nothing is clipped: a segment crossing the box edge is dropped whole.
//
// Coordinates: page space as displayed (points, origin top-left, y down); boxes are
// (x0, y0, x1, y1) with x0 <= x1, y0 <= y1.
// Reading a page follows the Document's thread rules and throws pdf::PdfError; the
// filters are pure and safe from any thread. `extract_lines_from_pdf` also throws
// std::runtime_error ("no lines in {path}").
#pragma once

#include <filesystem>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/path_segments.h"
#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

namespace pdf {
class PageCapture;
}

// Margin around a box within which an endpoint still counts as inside (points).
inline constexpr double LINE_CONTAIN_EPS = 0.5;

// Every segment of the page, in drawing order, without ids.
std::vector<LineSegment> extract_page_lines(const pdf::Document& document, int page);
std::vector<LineSegment> extract_page_lines(const pdf::PageCapture& capture);

// The segments of `lines` with both endpoints inside `bbox` (widened by
// LINE_CONTAIN_EPS, boundaries included), in list order, ids untouched.
std::vector<LineSegment> lines_fully_in_bbox(const std::vector<LineSegment>& lines, const BBox& bbox);
bool segment_fully_in_bbox(const LineSegment& line, const BBox& bbox);

// The page's segments fully inside `bbox`, without ids.
std::vector<LineSegment> extract_lines_fully_in_bbox(const pdf::Document& document, int page,
                                                     const BBox& bbox);
std::vector<LineSegment> extract_lines_fully_in_bbox(const pdf::PageCapture& capture, const BBox& bbox);

// Converts the MuPDF layer's segments (no ids).
std::vector<LineSegment> to_line_segments(const std::vector<pdf::PathSegment>& segments);

// Every segment of the first page of the PDF file, in drawing order, without ids.
// Throws MuPDF's error when the file cannot be opened, "no lines in {path}" when the
// page has no segment. The document is closed on every path.
std::vector<LineSegment> extract_lines_from_pdf(const std::filesystem::path& path);

} // namespace kestrona
