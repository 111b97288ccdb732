// Zone fields read off the drawing frame: the inner frame line along each edge and
// the short strokes (ticks) that divide the margin between it and the border into
// cells. Found in the image of the margins, so that stroked, outlined and raster
// sheets give them as well as vector ones. The cells then either carry the labels
// that were read (each label names the cell it lies in) or, where no label was
// read, are named as ISO 5457 prescribes: numbers 1, 2, 3 … from the left, capital
// letters A, B, C … from the top, without I and O.
//
// Coordinates: page points of the page as displayed (origin top-left, y down).
// Runs on the document's thread. Throws pdf::PdfError when MuPDF cannot render.
#pragma once

#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/pdf/document.h"
#include "core/store/page_grid.h"

namespace kestrona {

inline constexpr double TICK_BAND_RATIO = 0.1;   // margin band depth: min(width, height) × 0.1 …
inline constexpr double TICK_BAND_MAX = 100.0;   // … and at most 100 points
inline constexpr double TICK_MIN_CELL = 20.0;    // cells narrower than this are no zone field
inline constexpr double TICK_SPACING_TOL = 0.15; // inner cells: within 15 % of the median cell
inline constexpr int TICK_MIN_CELLS = 3;

// The cells of one pair of edges: the borders along the axis (frame ends and
// ticks, ascending) and the depth of the margin field across it.
struct TickAxis {
    std::vector<double> edges; // at least TICK_MIN_CELLS + 1 when found
    double field0 = 0.0;       // the field's extent across the axis (page points)
    double field1 = 0.0;
    bool found() const { return edges.size() >= static_cast<std::size_t>(TICK_MIN_CELLS) + 1; }
};

struct ZoneTicks {
    TickAxis across; // along x (top or bottom edge)
    TickAxis down;   // along y (left or right edge)
};

// The cell borders along one edge from the frame's ends and the ticks' centres
// (any unit): the ends, then the ticks in order, with a centring mark that halves a
// cell left out. Nothing when they are not a zone field: fewer than TICK_MIN_CELLS
// cells, cells narrower than `min_cell`, or inner cells not evenly spaced (a
// table's columns are not).
std::vector<double> cell_edges_from_ticks(double frame_start, double frame_end, std::vector<double> ticks,
                                          double min_cell);

// The frame's extent on the page: its outermost long lines (the whole page where
// there are none).
BBox zone_frame_extent(const pdf::Document& doc, int page);

// The zone field's cells along the top (else the bottom) and the left (else the
// right) edge of the page; an axis stays empty where no field is found.
ZoneTicks detect_zone_ticks(const pdf::Document& doc, int page);

// A grid named from the ticks alone, with the cells' borders: numbers along the
// top, letters down the side as ISO 5457 has them, or with `letters_across` (as the
// sheet's own labels show it) the other way round; letters always from the top or
// the left, numbers from the left or the top. Empty unless both axes were found.
PageGrid grid_from_ticks(const ZoneTicks& ticks, bool letters_across = false);

// The labels of `grid` moved to the centres of the cells they lie in, and the
// cells' borders kept with them, on each axis where every label lies in a cell of
// its own. Returns true when any axis took the ticks.
bool fit_grid_to_ticks(PageGrid& grid, const ZoneTicks& ticks);

} // namespace kestrona
