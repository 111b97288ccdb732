// Joining a lone diameter sign to the number after it.
#include "core/recognition/prefix_signs.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/geometry/grid_index.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// How far right of the sign the number may start, and how far back over it, in the
// larger of the two heights.
constexpr double MAX_GAP_RATIO = 0.8;
constexpr double MAX_OVERLAP_RATIO = 0.5;

bool is_lone_diameter_sign(const Atom& a) {
    const std::string v = trim_unicode(a.value);
    return v == "φ" || v == "Ø" || v == "⌀" || v == "∅";
}

bool starts_with_digit(const Atom& a) {
    const std::string v = trim_unicode(a.value);
    return !v.empty() && v[0] >= '0' && v[0] <= '9';
}

bool centre_lines_cross(const Atom& a, const Atom& b) {
    return (a.cy() >= b.y0() && a.cy() <= b.y1()) || (b.cy() >= a.y0() && b.cy() <= a.y1());
}

} // namespace

std::vector<Atom> join_prefix_signs(const std::vector<Atom>& input) {
    std::vector<std::optional<Atom>> atoms(input.begin(), input.end());
    // The numbers a sign may join, filed by (left edge, centre y); a number is only
    // ever taken, never changed.
    std::vector<std::size_t> filed; // grid id -> atom position
    std::vector<BBox> places;
    double tallest = 0.0;
    for (std::size_t k = 0; k < input.size(); ++k) {
        const Atom& n = input[k];
        if (n.is_text() && starts_with_digit(n)) {
            filed.push_back(k);
            places.push_back(regular_atom(n) ? point_box(n.x0(), n.cy()) : everywhere_box());
            if (regular_atom(n)) {
                tallest = std::max(tallest, n.h);
            }
        }
    }
    const GridIndex grid(std::move(places), 4.0 * tallest);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!atoms[i] || !atoms[i]->is_text() || !is_lone_diameter_sign(*atoms[i])) {
            continue;
        }
        const Atom& sign = *atoms[i];
        // Every number the limits let through starts in this area (heights at most
        // `reach`; crossing centre lines lie at most a height apart).
        const double reach = std::max(sign.h, tallest);
        const BBox area = regular_atom(sign) ? BBox{sign.x1() - MAX_OVERLAP_RATIO * reach, sign.cy() - reach,
                                                    sign.x1() + MAX_GAP_RATIO * reach, sign.cy() + reach}
                                             : everywhere_box();
        std::optional<std::size_t> best;
        for (int id : grid.query(area)) {
            const std::size_t k = filed[static_cast<std::size_t>(id)];
            if (k == i || !atoms[k]) {
                continue;
            }
            const Atom& n = *atoms[k];
            const double h = std::max(sign.h, n.h);
            const double gap = n.x0() - sign.x1();
            if (gap < -MAX_OVERLAP_RATIO * h || gap > MAX_GAP_RATIO * h || !centre_lines_cross(sign, n) ||
                n.cx() <= sign.cx()) {
                continue;
            }
            if (!best || n.x < atoms[*best]->x) {
                best = k;
            }
        }
        if (!best) {
            continue;
        }
        Atom joined = *atoms[*best];
        joined.value = "φ" + trim_unicode(joined.value);
        joined.w = joined.x1() - std::min(sign.x, joined.x);
        joined.x = std::min(sign.x, joined.x);
        atoms[i] = std::move(joined);
        atoms[*best].reset();
    }
    std::vector<Atom> out;
    for (auto& a : atoms) {
        if (a) {
            out.push_back(std::move(*a));
        }
    }
    return out;
}

} // namespace kestrona
