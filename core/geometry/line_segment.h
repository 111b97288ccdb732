// LineSegment: one straight vector segment of a page or of a sample PDF, the line
// ids that let the symbol passes consume segments, and the normalisation that turns
// a sample's segments into a template in the unit square.
//
// Coordinates: page points as displayed (/Rotate and the media box origin applied),
// origin at the top-left, x to the right, y downwards. Template paths lie in the unit
// square of the sample's own extent (same axes).
//
// Plain values and pure functions; safe from any thread. `line_id` throws
// std::logic_error for a segment without id; `normalize_lines` throws
// std::runtime_error ("no lines", "degenerate bbox").
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/plane.h"

namespace kestrona {

using SegmentPoint = Point;

struct LineSegment {
    static constexpr std::string_view type = "line"; // the only kind of segment
    SegmentPoint p1;                                 // first endpoint, as drawn
    SegmentPoint p2;                                 // second endpoint, as drawn
    std::optional<int> lid;                          // index in one extraction's list, once assigned

    bool operator==(const LineSegment& o) const {
        return p1.x == o.p1.x && p1.y == o.p1.y && p2.x == o.p2.x && p2.y == o.p2.y && lid == o.lid;
    }
};

// Metadata of one normalised sample (stored per variant in the built library).
struct NormalizationMeta {
    double bbox[4] = {0.0, 0.0, 0.0, 0.0}; // min x, min y, max x, max y before normalising
    double width = 0.0;                    // max x - min x
    double height = 0.0;                   // max y - min y
    double norm_scale = 0.0;               // max(width, height)
    double aspect_ratio = 0.0;             // width / height, rounded to 6 decimals
    int line_count = 0;                    // number of normalised paths
};

struct NormalizedLines {
    std::vector<LineSegment> paths; // template paths, no line ids, in input order
    NormalizationMeta meta;
};

// Sets every segment's line id to its 0-based index in the list (earlier ids are
// overwritten).
void assign_line_ids(std::vector<LineSegment>& lines);

// The segment's line id; throws std::logic_error when it has none.
int line_id(const LineSegment& line);

// Brings the segments into the unit square of their extent with one scale for both
// axes, coordinates rounded to 6 decimals. Throws "no lines" for an empty list and
// "degenerate bbox" when all endpoints share one x or one y.
NormalizedLines normalize_lines(const std::vector<LineSegment>& lines);

} // namespace kestrona
