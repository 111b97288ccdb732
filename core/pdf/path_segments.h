// Straight segments of a page's vector drawing paths, read with a MuPDF device.
//
// Every fill and every stroke path (never a clip) is walked in drawing order, its
// items in path order: each lineto gives a line; curves give nothing; three linetos
// after a moveto that close into an axis-parallel rectangle whose first edge is
// horizontal (compared as exact floats) become a rectangle of four segments; in a
// stroke path, four linetos that end where the first began become a quadrilateral of
// four segments. A closepath adds no segment. A filled path followed by a stroked one
// gives both sets, fill first.
//
// Coordinates: page space as displayed (/Rotate and the media box origin applied),
// points, origin top-left, y down. Not thread-safe beyond Document's own rules (the
// opening thread). Throws PdfError with MuPDF's message.
#pragma once

#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/geometry.h"

namespace kestrona::pdf {

class PageCapture;

struct PathSegment {
    Point p1;
    Point p2;
};

// All segments of one page (annotations included), in drawing order.
std::vector<PathSegment> page_path_segments(const Document& document, int page);
// The same, replayed from a page capture's display list (the page is not read again).
std::vector<PathSegment> page_path_segments(const PageCapture& capture);

} // namespace kestrona::pdf
