// Drawn signs of hole callouts (enhanced reading), found by their strokes:
//   - counterbore ⌴: an open-topped box of three strokes — two uprights of one
//     length standing on the ends of a level bottom about as wide — 0.3-1.3× the
//     size of the next text, right before a diameter (drawn or written) or a number;
//   - depth drawn as a plain arrow ↓ (no bar at its top): an upright stem 0.4-1.1×
//     the size of the next text with an arrowhead (two strokes, or a filled
//     triangle) at its lower end, the whole arrow within that text's row, right
//     before a number. Read as ↧, as a person writes it.
// A leader or dimension arrow is longer than the lettering, ends away from it, or
// stands before no number; a box around a value has its top and contains text.
//
// Each find becomes a symbol atom with the sign's horizontal extent and the next
// atom's vertical extent and size, as the other drawn signs (path_symbols.h); its
// segments are consumed.
//
// Coordinates: the working area of a pass (text reads at 0°, page points, y down).
// Pure apart from the consumed set; never throw.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

std::vector<Atom> detect_drawn_counterbores(const std::vector<LineSegment>& lines,
                                            const std::vector<Atom>& neighbours, int page_index,
                                            LineIdSet& consumed);

std::vector<Atom> detect_drawn_depth_arrows(const std::vector<LineSegment>& lines,
                                            const std::vector<Atom>& text_atoms, int page_index,
                                            LineIdSet& consumed);

} // namespace kestrona
