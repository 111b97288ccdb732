// Counterbore boxes and plain depth arrows drawn as strokes before a callout's number.
#include "core/recognition/drawn_callout_signs.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_sign_atoms.h"

namespace kestrona {
namespace {

constexpr double STRAIGHT = 0.08; // |across| / length of a level or upright stroke
constexpr double MEET = 0.12;     // ends meet within this many stroke lengths
constexpr double SAME_LENGTH = 0.25;

double length(const LineSegment& l) {
    return std::hypot(l.p2.x - l.p1.x, l.p2.y - l.p1.y);
}

bool free_line(const LineSegment& l, const LineIdSet& consumed) {
    return l.lid && consumed.count(*l.lid) == 0;
}

bool upright(const LineSegment& l) {
    return std::abs(l.p2.x - l.p1.x) <= STRAIGHT * length(l);
}

bool level(const LineSegment& l) {
    return std::abs(l.p2.y - l.p1.y) <= STRAIGHT * length(l);
}

SegmentPoint top_end(const LineSegment& l) {
    return l.p1.y <= l.p2.y ? l.p1 : l.p2;
}

SegmentPoint bottom_end(const LineSegment& l) {
    return l.p1.y <= l.p2.y ? l.p2 : l.p1;
}

double dist(const SegmentPoint& a, const SegmentPoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Segment ends filed by position, so that partners are looked up near an end.
GridIndex end_index(const std::vector<LineSegment>& lines) {
    std::vector<BBox> ends;
    ends.reserve(2 * lines.size());
    for (const LineSegment& l : lines) {
        ends.push_back(point_box(l.p1.x, l.p1.y));
        ends.push_back(point_box(l.p2.x, l.p2.y));
    }
    return GridIndex(std::move(ends));
}

// The free segments (other than `self`) with an end within `reach` of `p`.
std::vector<std::size_t> ending_near(const GridIndex& ends, const std::vector<LineSegment>& lines,
                                     const LineIdSet& consumed, SegmentPoint p, double reach,
                                     std::size_t self) {
    std::vector<std::size_t> out;
    for (const int e : ends.query({p.x - reach, p.y - reach, p.x + reach, p.y + reach})) {
        const auto k = static_cast<std::size_t>(e / 2);
        const LineSegment& l = lines[k];
        const SegmentPoint end = e % 2 == 0 ? l.p1 : l.p2;
        if (k != self && free_line(l, consumed) && dist(end, p) <= reach &&
            (out.empty() || out.back() != k)) {
            out.push_back(k);
        }
    }
    return out;
}

bool number(const Atom& a) {
    const std::u32string v = trimmed_value(a);
    return a.is_text() && !v.empty() && v.front() >= U'0' && v.front() <= U'9';
}

} // namespace

std::vector<Atom> detect_drawn_counterbores(const std::vector<LineSegment>& lines,
                                            const std::vector<Atom>& neighbours, int page_index,
                                            LineIdSet& consumed) {
    std::vector<Atom> out;
    const GridIndex ends = end_index(lines);
    for (std::size_t b = 0; b < lines.size(); ++b) {
        const LineSegment& bottom = lines[b];
        const double w = length(bottom);
        if (!free_line(bottom, consumed) || !(w > 0.0) || !level(bottom)) {
            continue;
        }
        const SegmentPoint left_end = bottom.p1.x <= bottom.p2.x ? bottom.p1 : bottom.p2;
        const SegmentPoint right_end = bottom.p1.x <= bottom.p2.x ? bottom.p2 : bottom.p1;
        // An upright standing on each end, rising from it.
        const auto side_on = [&](SegmentPoint end) -> std::ptrdiff_t {
            for (const std::size_t k : ending_near(ends, lines, consumed, end, MEET * w, b)) {
                const LineSegment& s = lines[k];
                const double h = length(s);
                if (upright(s) && dist(bottom_end(s), end) <= MEET * w && h >= 0.6 * w && h <= 1.4 * w) {
                    return static_cast<std::ptrdiff_t>(k);
                }
            }
            return -1;
        };
        const std::ptrdiff_t left = side_on(left_end);
        const std::ptrdiff_t right = side_on(right_end);
        if (left < 0 || right < 0 || left == right) {
            continue;
        }
        const LineSegment& l = lines[static_cast<std::size_t>(left)];
        const LineSegment& r = lines[static_cast<std::size_t>(right)];
        if (std::abs(length(l) - length(r)) > SAME_LENGTH * length(l)) {
            continue;
        }
        // Open at the top: no stroke joins the two upper ends.
        const SegmentPoint lt = top_end(l), rt = top_end(r);
        // (A lid is a lid even when another finder has taken it.)
        const double reach = MEET * w;
        const bool lidded = !ends.visit({lt.x - reach, lt.y - reach, lt.x + reach, lt.y + reach}, [&](int e) {
            const LineSegment& o = lines[static_cast<std::size_t>(e / 2)];
            const SegmentPoint near_end = e % 2 == 0 ? o.p1 : o.p2;
            const SegmentPoint far_end = e % 2 == 0 ? o.p2 : o.p1;
            return !(level(o) && dist(near_end, lt) <= reach && dist(far_end, rt) <= reach);
        });
        if (lidded) {
            continue;
        }
        const double x0 = std::min(left_end.x, lt.x), x1 = std::max(right_end.x, rt.x);
        const double cy = (std::min(lt.y, rt.y) + left_end.y) / 2.0;
        const SignBefore rule{0.3, 1.3, 0.8, 0.7, diameter_or_number};
        const Atom* next = atom_after(neighbours, x1, cy, std::max(w, length(l)), rule);
        if (!next) {
            continue;
        }
        out.push_back(sign_atom_before("⌴", x0, x1, *next, page_index));
        for (const LineSegment* s : {&bottom, &l, &r}) {
            consumed.insert(*s->lid);
        }
    }
    return out;
}

std::vector<Atom> detect_drawn_depth_arrows(const std::vector<LineSegment>& lines,
                                            const std::vector<Atom>& text_atoms, int page_index,
                                            LineIdSet& consumed) {
    std::vector<Atom> out;
    const GridIndex ends = end_index(lines);
    for (std::size_t s = 0; s < lines.size(); ++s) {
        const LineSegment& stem = lines[s];
        const double len = length(stem);
        if (!free_line(stem, consumed) || !(len > 0.0) || !upright(stem)) {
            continue;
        }
        const SegmentPoint tip = bottom_end(stem), top = top_end(stem);
        // The head: strokes from the tip rising to either side (open), and the base
        // of a filled triangle joining their upper ends.
        std::vector<std::size_t> head;
        double left_reach = 0.0, right_reach = 0.0;
        for (const std::size_t k : ending_near(ends, lines, consumed, tip, MEET * len, s)) {
            const LineSegment& h = lines[k];
            const double hl = length(h);
            const SegmentPoint other = dist(h.p1, tip) <= dist(h.p2, tip) ? h.p2 : h.p1;
            if (hl < 0.15 * len || hl > 0.6 * len || other.y > tip.y - 0.3 * hl) {
                continue;
            }
            head.push_back(k);
            (other.x < tip.x ? left_reach : right_reach) = std::abs(other.x - tip.x);
        }
        if (head.size() != 2 || !(left_reach > 0.0) || !(right_reach > 0.0) ||
            std::abs(left_reach - right_reach) > 0.35 * std::max(left_reach, right_reach)) {
            continue;
        }
        // A bar at the top makes it the ↧ of path_symbols.h; a stroke leaving the top
        // makes it a leader.
        if (!ending_near(ends, lines, consumed, top, MEET * len, s).empty()) {
            continue;
        }
        const double half = std::max(left_reach, right_reach);
        const double x0 = tip.x - half, x1 = tip.x + half;
        const SignBefore rule{0.4, 1.1, 0.6, 0.6, number};
        const Atom* next = atom_after(text_atoms, x1, (top.y + tip.y) / 2.0, len, rule);
        if (!next) {
            continue;
        }
        // Within the row of its number: neither end reaches far past the lettering.
        const double size = typo_size(*next);
        if (top.y < next->y0() - 0.3 * size || tip.y > next->y1() + 0.3 * size) {
            continue;
        }
        out.push_back(sign_atom_before("↧", x0, x1, *next, page_index));
        consumed.insert(*stem.lid);
        for (const std::size_t k : head) {
            consumed.insert(*lines[k].lid);
        }
    }
    return out;
}

} // namespace kestrona
