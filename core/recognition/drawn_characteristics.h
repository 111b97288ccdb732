// Drawn characteristic signs of tolerance frames (enhanced reading): CAD exports that
// draw the sign in a frame's first cell as lines instead of a glyph. The cell is the
// part of the frame left of its first divider, about one frame height wide; the free
// segments inside it are read by their shape, in frame heights H, with no sample:
//   ◎ two concentric circles (inner 0.3-0.85 of the outer radius);
//   ○ one circle;
//   ⌖ a circle with a level and an upright stroke through its centre, past its rim;
//   ⌭ a circle between two parallel slanted strokes touching it;
//   ⌒ an arc opening downwards; ⌓ the same closed by a level chord;
//   — one level stroke;
//   ∥ two parallel slanted (or upright) strokes of one length side by side;
//   ⊥ an upright stroke standing on the middle of a level one;
//   ∠ a level stroke and a rising stroke from its left end;
//   ⌯ three level strokes one above the other, the middle one longest;
//   ⏥ a parallelogram of two level and two slanted strokes;
//   ↗ a rising stroke with an arrowhead at its upper end; ⌰ two of them on a base.
// Circles and arcs are chains of short segments (a polyline, or a curve flattened);
// a stroke drawn twice or as a thin outline (two parallel edges) counts once, so
// thick and thin lines read alike.
//
// The find becomes a symbol atom with the sign's horizontal extent and the vertical
// extent and size of the frame's first text (or of the frame band when the frame has
// no text), so that the assembly puts it before the first divider; its segments are
// consumed.
//
// Coordinates: the working area of a pass (text reads at 0°, page points, y down).
// Pure apart from the consumed set; never throws.
#pragma once

#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

// The sign the segments `members` of `lines` draw, for a frame of height
// `frame_height`; "" when they draw none of the signs above.
std::string characteristic_sign(const std::vector<LineSegment>& lines, const std::vector<int>& members,
                                double frame_height);

// Signs in the first cells of the frames whose dividers are `dividers` (cell-divider
// atoms of the pass), among the segments of `lines` not yet in `consumed`.
std::vector<Atom> detect_drawn_characteristics(const std::vector<LineSegment>& lines,
                                               const std::vector<Atom>& dividers,
                                               const std::vector<Atom>& text_atoms, int page_index,
                                               LineIdSet& consumed);

} // namespace kestrona
