// The lines of one callout: a hole or thread callout, or a note, is often written on
// several lines (value, then count, depth, standard or remark under it) that the
// reading of a page keeps apart. Lines are joined when they stand one under the other
// at one reading angle and size, close and overlapping along the reading direction,
// with no drawn line between them (stacked dimensions each sit on their own
// dimension line), and the lower one qualifies the upper one (a count, words, a
// remark in parentheses) rather than being a size of its own.
//
// Space: page points as displayed. Pure; safe from any thread; never throws.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geometry/grid_index.h"
#include "core/geometry/line_segment.h"
#include "core/geometry/recognition_outcome.h"

namespace kestrona {

// True when `text` qualifies the line above it: a count alone ("2X"), a remark in
// parentheses, a depth, or words (two letters or more besides MAX, MIN and TYP).
bool is_qualifier(const std::string& text);

// Groups of the clusters `use` marks (indexes into `clusters`), each group one
// callout, lines top to bottom; clusters not marked are left out. `segments` files the
// boxes of `lines`.
std::vector<std::vector<std::size_t>> callout_groups(const std::vector<ClusterOutcome>& clusters,
                                                     const std::vector<bool>& use,
                                                     const std::vector<LineSegment>& lines,
                                                     const GridIndex& segments);

} // namespace kestrona
