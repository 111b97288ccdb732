// Shapes that drawn signs are made of, found among a pass's segments: connected
// chains of short segments (a circle or an arc drawn as a polyline, or a flattened
// curve) with the circle fitted through them. Shared by the drawn-sign finders
// (path_symbols.h, drawn_characteristics.h, drawn_square.h).
//
// Coordinates: any one plane (the working area of a pass: page points, y down).
// Pure functions; never throw.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

// A chain covering at least this angle is a closed circle; an arc covers between the
// two arc limits. A closed circle has at least MIN_CIRCLE_PIECES pieces.
inline constexpr double CLOSED_COVERAGE_DEG = 300.0;
inline constexpr double MIN_ARC_COVERAGE_DEG = 25.0;
inline constexpr double MAX_ARC_COVERAGE_DEG = 200.0;
inline constexpr int MIN_CIRCLE_PIECES = 6;

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

// A connected chain of short segments and the circle through it.
struct DrawnChain {
    std::vector<int> members; // indexes into the line list, ascending
    BBox box;
    Pt centre;
    double radius = 0.0;
    double coverage_deg = 0.0; // the angle about the centre its points cover
    bool round = false;        // the points lie on the fitted circle

    bool closed_circle() const {
        return round && coverage_deg >= CLOSED_COVERAGE_DEG &&
               static_cast<int>(members.size()) >= MIN_CIRCLE_PIECES;
    }
};

double seg_length(const LineSegment& l);

// The chain of the segments `members` of `lines` (at least one) and its circle.
DrawnChain describe_chain(const std::vector<LineSegment>& lines, std::vector<int> members);

// Connected chains (ends closer than 0.08 pt joined) of at least four free segments
// of `lines` (with an id, not in `consumed`), each at most `max_piece` long, in the
// order of their first members.
std::vector<DrawnChain> short_chains(const std::vector<LineSegment>& lines, const LineIdSet& consumed,
                                     double max_piece);

} // namespace kestrona
