// One-to-one matching of found and listed boxes by mutual centre containment.
#include "core/boxes/sheet_matching.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/geometry/grid_index.h"

namespace kestrona {
namespace {

// Edges count as inside. `box` must have its corners in order, since with x0 > x1 no x passes.
bool holds_centre_of(const BBox& box, const BBox& other) {
    const double x = (other.x0 + other.x1) / 2.0, y = (other.y0 + other.y1) / 2.0;
    return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

} // namespace

std::vector<std::optional<std::size_t>> match_sheet_boxes(const std::vector<BBox>& listed,
                                                          const std::vector<BBox>& found) {
    std::vector<BBox> ordered;
    for (const BBox& b : found) {
        // Pushed in step with `found`, so a grid id indexes both vectors and can be returned as
        // the match.
        ordered.push_back(ordered_bbox(b));
    }
    const GridIndex grid(ordered);
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs; // distance, listed, found
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const BBox l = ordered_bbox(listed[i]);
        const double x = (l.x0 + l.x1) / 2.0, y = (l.y0 + l.y1) / 2.0;
        // A match must contain this centre, so a point query is enough to find candidates.
        for (int id : grid.query(point_box(x, y))) {
            const BBox& f = ordered[static_cast<std::size_t>(id)];
            if (holds_centre_of(f, l) && holds_centre_of(l, f)) {
                const double d = std::hypot((f.x0 + f.x1) / 2.0 - x, (f.y0 + f.y1) / 2.0 - y);
                pairs.emplace_back(d, i, static_cast<std::size_t>(id));
            }
        }
    }
    // Equal distances fall back to the lower listed index, then the lower found index, which keeps
    // the result repeatable.
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::optional<std::size_t>> out(listed.size());
    std::vector<bool> taken(found.size(), false);
    for (const auto& [d, i, f] : pairs) {
        // With pairs (1, listed 1, found 0) and (3, listed 0, found 0), listed 1 wins and listed 0
        // stays empty unless a later pair offers a free box.
        if (!out[i] && !taken[f]) {
            out[i] = f;
            taken[f] = true;
        }
    }
    return out;
}

} // namespace kestrona
