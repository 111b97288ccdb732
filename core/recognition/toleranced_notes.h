// Notes that state a toleranced value ("TORQUE: 3.3±0.5 kg-f/cm", "ANGLE IS 105°±3°").
// The contains-keywords are meant for labels, counts and scales beside a dimension; in
// the enhanced mode they do not drop a line of lettering that states a value with its
// tolerance, which is a requirement a person records whatever words stand with it.
//
// Space: the clusters' oriented boxes on the page (points, y down). Pure functions;
// safe from any thread; no throws.
#pragma once

#include <string_view>
#include <vector>

#include "core/geometry/recognition_outcome.h"

namespace kestrona {

// True when `text` holds a number with its tolerance: a ± between two numbers, or a
// number followed by a stack of signed deviations "(+0.1,-0.2)".
bool states_tolerance(std::string_view text);

// True when `cluster` (one of `clusters`) states a toleranced value, or ends in a
// number whose tolerance is the next cluster along its line of lettering (the next
// at its angle and baseline, starting within two line heights after it, beginning with
// a sign rather than a digit).
bool on_toleranced_line(const ClusterOutcome& cluster, const std::vector<ClusterOutcome>& clusters);

} // namespace kestrona
