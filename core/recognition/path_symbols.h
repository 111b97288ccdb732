// Drawn symbols (enhanced reading): signs that CAD exports draw as chains of short
// line segments (or a few strokes) next to the lettering instead of writing them as
// text, found by their shape, with no sample needed:
//   - diameter: a closed chain of near-constant radius (a circle 0.4-1.2× the
//     adjacent text's size) crossed by exactly one straight stroke through its centre,
//     1.1-1.9× its diameter long and leaning forward like "/", right before a text
//     that starts with a digit; read as φ, the character set's sign;
//   - degree: a small closed circle (0.15-0.45× the text size) at the upper right of
//     a text that ends with a digit; read as °;
//   - depth: a stem across the reading direction (0.4-1.1× the text size) with a bar
//     centred on its upper end and an open arrowhead of two strokes meeting at its
//     lower end, beside a text; read as ↧;
//   - parentheses: a pair of shallow arcs spanning the height of a text run, the left
//     one bulging left just before it, the right one bulging right just after it;
//     read as ( and ).
// The size bounds relative to the adjacent text and the adjacency keep real geometry
// (holes drawn in the part, centre-line crosses, fillets, dimension arrows) out.
//
// Each find becomes a symbol atom with the found shape's horizontal extent and the
// adjacent text's vertical extent and size, so that the ordinary assembly places it
// in that text's row; its segments are consumed.
//
// Coordinates: the working area of a pass (text reads at 0°, page points, y down).
// Pure apart from the consumed set; never throws.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

// Symbol atoms drawn by the segments of `lines` not yet in `consumed` (segments
// without id are skipped), next to `text_atoms`. The segments used are added to
// `consumed`. With `diameter_styles` the diameter's slash may also end at the ring
// (0.9-1.9× the diameter) and lean 40-85°, as other CAD programs draw it.
std::vector<Atom> detect_drawn_symbols(const std::vector<LineSegment>& lines,
                                       const std::vector<Atom>& text_atoms, int page_index,
                                       LineIdSet& consumed, bool diameter_styles = false);

} // namespace kestrona
