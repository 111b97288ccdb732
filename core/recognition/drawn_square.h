// Drawn square signs (enhanced reading): □ (a square section) drawn as four strokes
// closing an upright square — or as its outline, two nested squares — 0.45-1.15×
// the size of the text beside it, right before a text that starts with a digit
// ("□7.25") or right after a text that ends with a digit or a letter ("63mm □").
// A square with more than a sign's worth of text inside is a frame around a value
// (a basic dimension, a table cell), not a sign. Read as □.
//
// The find becomes a symbol atom with the square's horizontal extent and the
// adjacent text's vertical extent and size, as the other drawn signs
// (path_symbols.h); its segments are consumed. A short text lying inside the square
// (the sign itself, read from the text layer or from the image) is reported as
// covered, so that it is not read twice.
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

CoveringSigns detect_drawn_squares(const std::vector<LineSegment>& lines, const std::vector<Atom>& text_atoms,
                                   int page_index, LineIdSet& consumed);

} // namespace kestrona
