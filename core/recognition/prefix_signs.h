// Prefix signs (enhanced reading): a diameter sign that stands as a text of its own
// right before its number (CAD symbol fonts place the glyph with their own ascent, so
// its box sits off the number's line and the size tiers of aggregation keep it apart)
// joins that number: one text atom "φ16", on the number's line.
//
// Coordinates: the working area of a pass (text reads at 0°, y down). Pure; never throws.
#pragma once

#include <vector>

#include "core/geometry/atom.h"

namespace kestrona {

// The atoms with every lone diameter sign (φ, Ø, ⌀, ∅) joined to the text right after
// it on its line that starts with a digit. Everything else passes unchanged, order kept.
std::vector<Atom> join_prefix_signs(const std::vector<Atom>& atoms);

} // namespace kestrona
