// What the stroke-drawn sign finders (drawn_plus_minus.h, drawn_countersink.h,
// drawn_square.h, drawn_modifiers.h) share: the atom a sign stands before, the
// sign's own atom in that atom's row, and the texts a sign covers.
//
// Coordinates: the working area of a pass (text reads at 0°, page points, y down).
// Pure functions; never throw.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/grid_index.h"
#include "core/geometry/line_segment.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

// How a sign of strokes `stroke` long relates to the atom after it (sizes of that atom).
struct SignBefore {
    double min_size = 0.3; // stroke length at least this many sizes
    double max_size = 1.3; // and at most this many
    double max_gap = 1.0;  // from the sign's right edge to the atom
    double row_tol = 0.6;  // centres this many sizes apart at most
    bool (*accept)(const Atom&) = nullptr;
};

// The nearest accepted atom starting right of `edge` on the row at `cy`.
const Atom* atom_after(const std::vector<Atom>& atoms, double edge, double cy, double stroke,
                       const SignBefore& rule);

// Signs found together with the texts they cover: a short text lying inside a drawn
// sign is that sign read once more (from the text layer or the image), not read twice.
struct CoveringSigns {
    std::vector<Atom> atoms;
    std::vector<std::size_t> covered_text; // positions in the text list, ascending, each once
};

// A free level or upright segment (across at most 5 % of its length), its box ordered.
struct AxisStroke {
    int index; // position in the line list
    double x0, y0, x1, y1;
    double length;
    bool horizontal;
    double mx() const { return (x0 + x1) / 2.0; }
    double my() const { return (y0 + y1) / 2.0; }
};

// The level and upright segments of `lines` with an id not in `consumed`, in order.
std::vector<AxisStroke> axis_strokes(const std::vector<LineSegment>& lines, const LineIdSet& consumed);

// The atoms' boxes filed in a grid; ids are positions in `atoms`.
GridIndex atom_box_grid(const std::vector<Atom>& atoms);

// The largest size of the text atoms among `atoms`; 0 without text.
double largest_text_size(const std::vector<Atom>& atoms);

// A diameter sign (drawn or written) or a number starts the atom: what a hole
// callout's countersink or counterbore stands before.
bool diameter_or_number(const Atom& a);

// The atom's characters without leading and trailing white space.
std::u32string trimmed_value(const Atom& a);

// A symbol atom `value` from x0 to x1 with the vertical extent and size of `next`.
Atom sign_atom_before(const char* value, double x0, double x1, const Atom& next, int page_index);

} // namespace kestrona
