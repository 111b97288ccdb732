// Stacked deviations found by position (enhanced reading): a nominal cluster with two
// short numeric clusters stacked one over the other right after it is one dimension,
// "nominal(upper,lower)", whatever the deviations' size relative to the nominal (CAD
// exports write them at the nominal's size or at 0.68-0.70 of it, where the size
// tiers of aggregation keep them apart).
//
// Coordinates: the working area of a pass (text reads at 0°, y down). Pure; never throws.
#pragma once

#include <string_view>
#include <vector>

#include "core/recognition/aggregation.h"

namespace kestrona {

// A deviation text: an optional sign (+, -, ±, U+2212) and a number with "." or ","
// decimals, or one with a degree sign; the sign may stand apart by white space.
bool is_deviation_text(std::string_view text);

// The clusters with every nominal and its stacked pair merged; order kept (the
// merged cluster takes the nominal's place).
std::vector<AtomCluster> join_stacked_deviations(const std::vector<AtomCluster>& clusters);

} // namespace kestrona
