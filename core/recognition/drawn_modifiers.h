// Drawn modifiers of tolerance values (enhanced reading): Ⓜ Ⓛ Ⓟ Ⓔ Ⓕ Ⓢ Ⓣ Ⓤ
// written by CAD exports as a letter glyph inside a drawn circle. A closed circle
// (a chain of short segments, or a flattened curve) 1.1-2.4× the size of the one
// letter inside it, the letter's centre near the circle's, beside another text on
// its row (the value the modifier belongs to, within one size). Read as the circled
// letter; the letter is covered (read once, as part of the sign). A circle around
// a number or a word is a balloon, not a modifier.
//
// The find becomes a symbol atom with the circle's horizontal extent and the
// letter's vertical extent and size; the circle's segments are consumed.
//
// Coordinates: the working area of a pass (text reads at 0°, page points, y down).
// Pure apart from the consumed set; never throws.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/recognition/drawn_sign_atoms.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

CoveringSigns detect_drawn_modifiers(const std::vector<LineSegment>& lines,
                                     const std::vector<Atom>& text_atoms, int page_index,
                                     LineIdSet& consumed);

} // namespace kestrona
