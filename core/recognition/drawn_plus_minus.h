// Drawn plus-minus signs (enhanced reading): CAD exports that draw ± as three
// strokes instead of a glyph — a plus (two perpendicular strokes of about one length
// crossing near their middles) over a bar as long, parallel to the reading
// direction, 0.5-1.3 stroke lengths beneath the plus's crossbar — right before a
// text that starts with a digit, the strokes 0.3-1.3× that text's size. Read as ±.
//
// The find becomes a symbol atom with the sign's horizontal extent and the adjacent
// text's vertical extent and size, as the other drawn signs (path_symbols.h); its
// segments are consumed.
//
// Coordinates: the working area of a pass (text reads at 0°, page points, y down).
// Pure apart from the consumed set; never throws.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

std::vector<Atom> detect_drawn_plus_minus(const std::vector<LineSegment>& lines,
                                          const std::vector<Atom>& text_atoms, int page_index,
                                          LineIdSet& consumed);

} // namespace kestrona
