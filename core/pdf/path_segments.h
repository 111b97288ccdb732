// Straight segments of a page's vector drawing paths, read with a MuPDF device.
//
// Every fill and every stroke path (never a clip) is walked in drawing order, its
// items in path order: each lineto gives a line; curves give nothing (page_curve_pieces
// gives them apart, flattened); three linetos
// after a moveto that close into an axis-parallel rectangle whose first edge is
// horizontal (compared as exact floats) become a rectangle of four segments; in a
// stroke path, four linetos that end where the first began become a quadrilateral of
// four segments. A closepath adds no segment. A filled path followed by a stroked one
// gives both sets, fill first. Rectangles and quadrilaterals are recognised in the
// upright page (as if /Rotate were 0), so a rotated sheet gives the segments of its
// unrotated original, turned onto the page as displayed.
//
// Coordinates (results): page space as displayed (/Rotate and the media box origin
// applied), points, origin top-left, y down. Not thread-safe beyond Document's own
// rules (the opening thread). Throws PdfError with MuPDF's message.
#pragma once

#include <vector>

#include "core/pdf/document.h"
#include "core/geometry/plane.h"
#include "core/pdf/page_capture.h"

namespace kestrona::pdf {

struct PathSegment {
    Point p1;
    Point p2;
};

// All segments of one page (annotations included), in drawing order. Records the
// page into a capture first; callers that read a page more than once pass a capture.
std::vector<PathSegment> page_path_segments(const Document& document, int page);
// The same, replayed from a page capture's display list (the page is not read again).
std::vector<PathSegment> page_path_segments(const PageCapture& capture);

// The curves (never the lines) of the paths drawn over `area` (page space as
// displayed), each cubic flattened into 8 straight pieces, in drawing order; for the
// enhanced reading's drawn signs. Pieces outside `area` may be included.
std::vector<PathSegment> page_curve_pieces(const PageCapture& capture, const Rect& area);

} // namespace kestrona::pdf
