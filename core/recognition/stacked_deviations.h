// Stacked deviations found by position (enhanced reading): a nominal text with two
// short numeric texts stacked one over the other right after it is one dimension,
// "nominal(upper,lower)", whatever the deviations' size relative to the nominal (CAD
// exports write them at the nominal's size, where the size tiers of aggregation keep
// them apart, or at 0.68-0.70 of it). A sign written as a text of its own joins the
// number right after it first.
//
// Coordinates: the working area of a pass (text reads at 0°, y down). Pure; never throws.
#pragma once

#include <string_view>
#include <vector>

#include "core/geometry/atom.h"

namespace kestrona {

// A deviation text: an optional sign (+, -, ±, U+2212) and a number with "." or ","
// decimals, optionally ending in a degree sign; white space inside is ignored.
bool is_deviation_text(std::string_view text);

// The atoms with every lone sign joined to its number and every nominal and its
// stacked pair replaced by one text atom "nominal(upper,lower)" on the nominal's line
// reaching to the deviations' right edge (at the nominal's place; the nominal's
// angle, page and font size). Symbol atoms
// and everything else pass unchanged, order kept.
//
// With `fits` (fits read as drawn), also:
//   - brackets around a stack, drawn as texts of their own or written into its
//     first and last line, are taken into the joint atom;
//   - a fit written as a hole's class over a shaft's right after a nominal (a bar
//     between them drawn as a line, or a "/" text) becomes "nominal" + "H7/g6";
//   - a one-sided deviation with its sign alone after a nominal, off its line or in
//     the smaller size of tolerances, becomes "nominal(+0,018)".
//
// With `far_lines` (lines of an image-read stack), a stack line may start up to three
// nominal heights right of the nominal when it stands over or under a line that
// starts near it (a short upper line written over the lower one's digits).
std::vector<Atom> merge_stacked_deviations(const std::vector<Atom>& atoms, bool fits = false,
                                           bool far_lines = false);

} // namespace kestrona
