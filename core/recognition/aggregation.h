// Aggregation of the atoms of one box into clusters, one per dimension: grouping by
// horizontal overlap and height tiers, the stacked-tolerance form "base(+a,-b)", the
// plain row-by-row join, and the reading order of clusters.
//
// Coordinates: the working area (text turned to read at 0°), page points, y down, so
// "upper" means smaller y. Boxes are axis-aligned (x0, y0, x1, y1).
// Pure functions on values; safe from any thread; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geometry/atom.h"

namespace kestrona {

inline constexpr double X_EXPAND_HEIGHT_RATIO = 0.55;
inline constexpr double SIZE_TIER_RATIO = 0.85;
inline constexpr double CLUSTER_SAME_TIER_HEIGHT_RATIO = 0.65;
inline constexpr double CLUSTER_SAME_TIER_Y_CENTER_RATIO = 0.1;
inline constexpr double TOLERANCE_EDGE_RATIO = 0.2;

// One aggregated dimension. `bbox` is the union of the members' boxes.
struct AtomCluster {
    std::vector<Atom> atoms;
    BBox bbox;
    std::string text;
};

// The aggregation of one box. `content_bbox` is absent for an empty input.
struct AggregateResult {
    std::string text;
    std::vector<AtomCluster> clusters;
    std::optional<BBox> content_bbox;
    double ref_font_height = 0.0;
};

// Size of an atom for grouping: typo_size for text atoms, otherwise the largest of
// width, height and a positive font_size.
double aggregation_size(const Atom& atom);

// Groups boxes (each with its size) by widened horizontal overlap and the height-tier
// rule. Groups are ordered by their smallest member index, members ascending.
std::vector<std::vector<std::size_t>> group_boxes(const std::vector<BBox>& boxes,
                                                  const std::vector<double>& sizes, double widen_ratio);

AggregateResult aggregate_atoms(const std::vector<Atom>& atoms,
                                double x_expand_height_percent = X_EXPAND_HEIGHT_RATIO * 100.0);

// The plain text of a set of atoms: rows top to bottom joined by one space, each row
// its trimmed values left to right with nothing in between.
std::string join_cluster_atoms(const std::vector<Atom>& atoms);

// The stacked-tolerance text "base(upper,lower)", or nothing when the cluster does not
// have that form.
std::optional<std::string> tolerance_form_text(const std::vector<Atom>& atoms);

// Rows by centre over boxes: index lists, rows top to bottom, items left to right.
std::vector<std::vector<std::size_t>> rows_by_centre(const std::vector<BBox>& boxes);

std::vector<AtomCluster> sort_clusters_reading_order(const std::vector<AtomCluster>& clusters);

} // namespace kestrona
