// Found dimensions against a sheet's list: a found box matches a listed one when each
// contains the other's centre; pairs are taken one to one, closest centres first.
//
// Space: page points as displayed. Pure; safe from any thread; never throws.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geometry/atom.h"

namespace kestrona {

// For each listed box, the index of the found box matched to it (none: missed).
std::vector<std::optional<std::size_t>> match_sheet_boxes(const std::vector<BBox>& listed,
                                                          const std::vector<BBox>& found);

} // namespace kestrona
