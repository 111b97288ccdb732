// Uniform grid over boxes: cell choice, filing in compressed rows, queries.
#include "core/geometry/grid_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrona {
namespace {

// At most this many cells along either axis, and per box before it goes to the side
// list.
constexpr double MAX_CELLS_PER_AXIS = 2048.0;
constexpr long MAX_CELLS_PER_BOX = 64;

bool finite(const BBox& b) {
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

double median_size(const std::vector<BBox>& boxes) {
    std::vector<double> sizes;
    sizes.reserve(boxes.size());
    for (const BBox& b : boxes) {
        const double s = std::max(b.x1 - b.x0, b.y1 - b.y0);
        if (std::isfinite(s) && s > 0.0) {
            sizes.push_back(s);
        }
    }
    if (sizes.empty()) {
        return 1.0;
    }
    auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    return *mid;
}

} // namespace

bool GridIndex::finite_box(const BBox& b) {
    return finite(b);
}

GridIndex::GridIndex(std::vector<BBox> boxes, double cell) : boxes_(std::move(boxes)) {
    bool any = false;
    double x1 = 0.0, y1 = 0.0;
    for (const BBox& b : boxes_) {
        if (!finite(b)) {
            continue;
        }
        if (!any) {
            x0_ = b.x0;
            y0_ = b.y0;
            x1 = b.x1;
            y1 = b.y1;
            any = true;
        }
        x0_ = std::min(x0_, b.x0);
        y0_ = std::min(y0_, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    if (!(std::isfinite(cell) && cell > 0.0)) {
        cell = 2.0 * median_size(boxes_);
    }
    const double extent = std::max(x1 - x0_, y1 - y0_);
    cell_ = std::max({cell, extent / MAX_CELLS_PER_AXIS, 1e-9});
    if (!std::isfinite(cell_)) {
        cell_ = 1.0;
    }
    columns_ = any ? static_cast<long>((x1 - x0_) / cell_) + 1 : 0;
    rows_ = any ? static_cast<long>((y1 - y0_) / cell_) + 1 : 0;
    std::vector<int> counts(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
    auto each_cell = [&](int id, auto&& f) {
        long cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (!cell_range(boxes_[id], cx0, cy0, cx1, cy1)) {
            return;
        }
        for (long cy = cy0; cy <= cy1; ++cy) {
            for (long cx = cx0; cx <= cx1; ++cx) {
                f(static_cast<std::size_t>(cy * columns_ + cx));
            }
        }
    };
    std::vector<bool> on_grid(boxes_.size(), false);
    for (int id = 0; id < static_cast<int>(boxes_.size()); ++id) {
        const BBox& b = boxes_[id];
        long cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (!finite(b) || b.x1 < b.x0 || b.y1 < b.y0 || !cell_range(b, cx0, cy0, cx1, cy1) ||
            (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > MAX_CELLS_PER_BOX) {
            wide_.push_back(id);
            continue;
        }
        on_grid[id] = true;
        each_cell(id, [&](std::size_t k) { ++counts[k + 1]; });
    }
    std::partial_sum(counts.begin(), counts.end(), counts.begin());
    starts_ = counts;
    entries_.resize(static_cast<std::size_t>(starts_.back()));
    std::vector<int> fill(starts_.begin(), starts_.end() - 1);
    for (int id = 0; id < static_cast<int>(boxes_.size()); ++id) {
        if (on_grid[id]) {
            each_cell(id, [&](std::size_t k) { entries_[static_cast<std::size_t>(fill[k]++)] = id; });
        }
    }
}

bool GridIndex::cell_range(const BBox& area, long& cx0, long& cy0, long& cx1, long& cy1) const {
    if (columns_ == 0 || rows_ == 0) {
        return false;
    }
    const double fx0 = std::floor((area.x0 - x0_) / cell_), fx1 = std::floor((area.x1 - x0_) / cell_);
    const double fy0 = std::floor((area.y0 - y0_) / cell_), fy1 = std::floor((area.y1 - y0_) / cell_);
    if (fx1 < 0.0 || fy1 < 0.0 || fx0 >= static_cast<double>(columns_) || fy0 >= static_cast<double>(rows_)) {
        return false;
    }
    cx0 = static_cast<long>(std::max(fx0, 0.0));
    cy0 = static_cast<long>(std::max(fy0, 0.0));
    cx1 = static_cast<long>(std::min(fx1, static_cast<double>(columns_ - 1)));
    cy1 = static_cast<long>(std::min(fy1, static_cast<double>(rows_ - 1)));
    return cx0 <= cx1 && cy0 <= cy1;
}

std::vector<int> GridIndex::query(const BBox& area) const {
    std::vector<int> out;
    visit(area, [&](int id) {
        out.push_back(id);
        return true;
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace kestrona
