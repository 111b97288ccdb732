// Drawn countersink signs (enhanced reading): ⌵ drawn as two strokes of about one
// length meeting at their lower ends, opening upwards at 60-120° with their upper
// ends level, 0.3-1.5× the size of the text of the row, right before a diameter
// (a drawn or written sign) or a number. Read as ⌵.
//
// The find becomes a symbol atom with the sign's horizontal extent and the next
// atom's vertical extent and size, as the other drawn signs (path_symbols.h); its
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

// `neighbours`: the text atoms and the signs already found in the pass.
std::vector<Atom> detect_drawn_countersinks(const std::vector<LineSegment>& lines,
                                            const std::vector<Atom>& neighbours, int page_index,
                                            LineIdSet& consumed);

} // namespace kestrona
