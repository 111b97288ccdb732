// Plus-minus signs drawn as a plus over a bar, found among a pass's segments.
#include "core/recognition/drawn_plus_minus.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_sign_atoms.h"

namespace kestrona {
namespace {

constexpr double SAME_LENGTH = 0.3;     // lengths within 30 % of the crossbar's
constexpr double CROSS_AT_MIDDLE = 0.2; // crossing within 20 % of a length from both middles
constexpr double BAR_BELOW_MIN = 0.5;   // bar below the crossbar, in crossbar lengths
constexpr double BAR_BELOW_MAX = 1.3;

bool same_length(const AxisStroke& a, const AxisStroke& b) {
    return std::abs(a.length - b.length) <= SAME_LENGTH * b.length;
}

bool number_text(const Atom& t) {
    return t.is_text() && !t.value.empty() && t.value.front() >= '0' && t.value.front() <= '9';
}

} // namespace

std::vector<Atom> detect_drawn_plus_minus(const std::vector<LineSegment>& lines,
                                          const std::vector<Atom>& text_atoms, int page_index,
                                          LineIdSet& consumed) {
    std::vector<Atom> out;
    const std::vector<AxisStroke> strokes = axis_strokes(lines, consumed);
    std::vector<bool> used(strokes.size(), false);
    // The strokes' middles, so that partners are looked up near the crossbar instead
    // of among all strokes (a box may hold a whole sheet). Queries come back in
    // stroke order, so the first partner found is the one a scan would find.
    std::vector<BBox> middles;
    middles.reserve(strokes.size());
    for (const AxisStroke& st : strokes) {
        middles.push_back({st.mx(), st.my(), st.mx(), st.my()});
    }
    const GridIndex near(std::move(middles));
    for (std::size_t h = 0; h < strokes.size(); ++h) {
        const AxisStroke& bar = strokes[h];
        if (!bar.horizontal || used[h]) {
            continue;
        }
        const double tol = CROSS_AT_MIDDLE * bar.length;
        const double pad = 1e-9 * (1.0 + bar.length); // the exact tests below decide
        const std::vector<int> below_candidates =
            near.query({bar.mx() - tol - pad, bar.my() + BAR_BELOW_MIN * bar.length - pad,
                        bar.mx() + tol + pad, bar.my() + BAR_BELOW_MAX * bar.length + pad});
        for (const int found : near.query(
                 {bar.mx() - tol - pad, bar.my() - tol - pad, bar.mx() + tol + pad, bar.my() + tol + pad})) {
            const auto v = static_cast<std::size_t>(found);
            const AxisStroke& stem = strokes[v];
            if (stem.horizontal || used[v] || !same_length(stem, bar) ||
                std::abs(stem.mx() - bar.mx()) > tol || std::abs(stem.my() - bar.my()) > tol) {
                continue;
            }
            const auto below_id = std::find_if(below_candidates.begin(), below_candidates.end(), [&](int id) {
                const AxisStroke& b = strokes[static_cast<std::size_t>(id)];
                const double drop = b.my() - bar.my();
                return &b != &bar && b.horizontal && !used[static_cast<std::size_t>(id)] &&
                       same_length(b, bar) && std::abs(b.mx() - bar.mx()) <= tol &&
                       drop >= BAR_BELOW_MIN * bar.length && drop <= BAR_BELOW_MAX * bar.length;
            });
            if (below_id == below_candidates.end()) {
                continue;
            }
            const AxisStroke* below = &strokes[static_cast<std::size_t>(*below_id)];
            const double x0 = std::min({bar.x0, stem.x0, below->x0});
            const double x1 = std::max({bar.x1, stem.x1, below->x1});
            // Strokes 0.3-1.3× the number's size, at most 1.2 of its sizes before it.
            const SignBefore rule{0.3, 1.3, 1.2, 0.6, number_text};
            const Atom* text = atom_after(text_atoms, x1, (stem.y0 + below->y1) / 2.0, bar.length, rule);
            if (!text) {
                continue;
            }
            out.push_back(sign_atom_before("±", x0, x1, *text, page_index));
            for (const AxisStroke* s : {&bar, &stem, below}) {
                used[static_cast<std::size_t>(s - strokes.data())] = true;
                consumed.insert(*lines[static_cast<std::size_t>(s->index)].lid);
            }
            break;
        }
    }
    return out;
}

} // namespace kestrona
