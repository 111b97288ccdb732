// Countersink signs drawn as an upward-opening V, found among a pass's segments.
#include "core/recognition/drawn_countersink.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_sign_atoms.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double MEET = 0.08;        // lower ends within 8 % of a length
constexpr double SAME_LENGTH = 0.2;  // lengths within 20 %
constexpr double LEVEL = 0.15;       // upper ends level within 15 % of a length
constexpr double MIN_OPENING = 60.0; // degrees
constexpr double MAX_OPENING = 120.0;

struct End {
    SegmentPoint low;
    SegmentPoint high;
};

End ends(const LineSegment& l) {
    return l.p1.y >= l.p2.y ? End{l.p1, l.p2} : End{l.p2, l.p1};
}

double length(const LineSegment& l) {
    return std::hypot(l.p2.x - l.p1.x, l.p2.y - l.p1.y);
}

} // namespace

std::vector<Atom> detect_drawn_countersinks(const std::vector<LineSegment>& lines,
                                            const std::vector<Atom>& neighbours, int page_index,
                                            LineIdSet& consumed) {
    std::vector<Atom> out;
    // The strokes' lower ends, so that a stroke's partner is looked up near its own
    // lower end instead of among all segments (a box may hold a whole sheet).
    std::vector<BBox> lows;
    lows.reserve(lines.size());
    for (const LineSegment& l : lines) {
        const SegmentPoint low = ends(l).low;
        lows.push_back({low.x, low.y, low.x, low.y});
    }
    const GridIndex near_low(std::move(lows));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineSegment& a = lines[i];
        if (!a.lid || consumed.count(*a.lid) != 0) {
            continue;
        }
        const double reach = MEET * length(a) * (1.0 + 1e-9);
        const SegmentPoint a_low = ends(a).low;
        for (const int found :
             near_low.query({a_low.x - reach, a_low.y - reach, a_low.x + reach, a_low.y + reach})) {
            const auto j = static_cast<std::size_t>(found);
            const LineSegment& b = lines[j];
            if (i == j || !a.lid || !b.lid || consumed.count(*a.lid) != 0 || consumed.count(*b.lid) != 0) {
                continue;
            }
            const double la = length(a);
            const double lb = length(b);
            if (!(la > 0.0) || std::abs(la - lb) > SAME_LENGTH * la) {
                continue;
            }
            const End ea = ends(a);
            const End eb = ends(b);
            // a is the left stroke: its upper end lies left of its lower end.
            if (std::hypot(ea.low.x - eb.low.x, ea.low.y - eb.low.y) > MEET * la || ea.high.x >= ea.low.x ||
                eb.high.x <= eb.low.x || std::abs(ea.high.y - eb.high.y) > LEVEL * la) {
                continue;
            }
            const double ta = std::atan2(ea.low.y - ea.high.y, ea.low.x - ea.high.x);
            const double tb = std::atan2(eb.low.y - eb.high.y, eb.low.x - eb.high.x);
            const double opening = 180.0 - std::abs(ta - tb) * 180.0 / PI;
            if (opening < MIN_OPENING || opening > MAX_OPENING) {
                continue;
            }
            const double x0 = std::min(ea.high.x, eb.low.x);
            const double x1 = std::max(eb.high.x, ea.low.x);
            // Strokes 0.3-1.5× the next atom's size, at most 0.8 of its sizes before it.
            const SignBefore rule{0.3, 1.5, 0.8, 0.7, diameter_or_number};
            const Atom* next = atom_after(neighbours, x1, (ea.high.y + ea.low.y) / 2.0, la, rule);
            if (!next) {
                continue;
            }
            out.push_back(sign_atom_before("⌵", x0, x1, *next, page_index));
            consumed.insert(*a.lid);
            consumed.insert(*b.lid);
        }
    }
    return out;
}

} // namespace kestrona
