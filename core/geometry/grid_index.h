// GridIndex: a uniform grid over a fixed list of axis-aligned boxes, so that the
// boxes near a place are found without looking at all of them. Built once from the
// list; the ids it returns are positions in that list.
//
// A box is filed under every cell it covers; a box that would cover very many cells
// (a line across the sheet) or has a coordinate that is not finite is kept on a
// short side list that every query looks at. A query returns the ids of the boxes
// that meet the query box (edges included) in ascending order, each once; a query
// box that is not finite returns every id. Callers that need the list's order
// (first match wins) therefore get it unchanged.
//
// Coordinates: any one plane (page points, the working area of a pass).
// Immutable after construction; queries are safe from several threads at once.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/geometry/atom.h"

namespace kestrona {

class GridIndex {
  public:
    GridIndex() = default;
    // `cell`: the wanted cell edge; made larger when the boxes' extent would need too
    // many cells. A cell that is not a positive finite number is chosen from the
    // boxes (their median size).
    explicit GridIndex(std::vector<BBox> boxes, double cell = 0.0);

    std::vector<int> query(const BBox& area) const;

    // Calls f(id) for the boxes that meet `area`, in no particular order and a box
    // that covers several cells once per cell, until f returns false; false when it
    // stopped early. For a caller that wants only the first few.
    template <typename F> bool visit(const BBox& area, F&& f) const {
        if (!finite_box(area)) {
            for (int id = 0; id < static_cast<int>(boxes_.size()); ++id) {
                if (!f(id)) {
                    return false;
                }
            }
            return true;
        }
        long cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (cell_range(area, cx0, cy0, cx1, cy1)) {
            for (long cy = cy0; cy <= cy1; ++cy) {
                for (long cx = cx0; cx <= cx1; ++cx) {
                    const auto k = static_cast<std::size_t>(cy * columns_ + cx);
                    for (int i = starts_[k]; i < starts_[k + 1]; ++i) {
                        const int id = entries_[static_cast<std::size_t>(i)];
                        if (meets(boxes_[id], area) && !f(id)) {
                            return false;
                        }
                    }
                }
            }
        }
        for (int id : wide_) {
            if ((!finite_box(boxes_[id]) || meets(boxes_[id], area)) && !f(id)) {
                return false;
            }
        }
        return true;
    }

    std::size_t size() const { return boxes_.size(); }

  private:
    static bool finite_box(const BBox& b);
    static bool meets(const BBox& a, const BBox& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }
    bool cell_range(const BBox& area, long& cx0, long& cy0, long& cx1, long& cy1) const;

    std::vector<BBox> boxes_;
    double x0_ = 0.0;
    double y0_ = 0.0;
    double cell_ = 1.0;
    long columns_ = 0;
    long rows_ = 0;
    std::vector<int> starts_; // cell k's ids: entries_[starts_[k] .. starts_[k + 1])
    std::vector<int> entries_;
    std::vector<int> wide_; // boxes on the side list
};

// The point as a box without extent.
inline BBox point_box(double x, double y) {
    return {x, y, x, y};
}

// A box that every query returns (filed on the side list): for an item whose place
// cannot be trusted, so that the caller's own test decides about it.
inline BBox everywhere_box() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, nan};
}

// True when the atom's box has finite coordinates and no negative extent.
inline bool regular_atom(const Atom& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.w) && std::isfinite(a.h) &&
           a.w >= 0.0 && a.h >= 0.0;
}

} // namespace kestrona
