// Sheet frame and ruled tables from the page's axis-aligned segments.
#include "core/boxes/sheet_structure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace kestrona {
namespace {

// Segments closer to an axis than this (points across) count as axis-aligned.
constexpr double AXIS_SLACK = 0.3;
// Collinear pieces closer than this join into one rule.
constexpr double JOIN_GAP = 1.5;
constexpr double MIN_RULE = 2.0;
// A frame side runs at least this share of the page and lies in its outer band.
constexpr double FRAME_MIN_SHARE = 0.5;
constexpr double FRAME_BAND = 0.2;
// A closing rule lies at most this many text sizes from the text.
constexpr double CELL_REACH = 2.5;
constexpr double CELL_SLACK = 0.6; // points: rules may cut into the text box
// Rules this close (points) touch.
constexpr double TOUCH = 1.0;
// A table cell is at most this many text sizes tall and reaches at most this many
// to either side of its text's centre.
constexpr double TABLE_ROW_SIZES = 4.0;
constexpr double TABLE_CELL_SIZES = 40.0;

// Pieces on one line (same `at` within AXIS_SLACK) joined where they touch.
std::vector<Rule> merged(std::vector<Rule> pieces) {
    std::sort(pieces.begin(), pieces.end(),
              [](const Rule& p, const Rule& q) { return p.at != q.at ? p.at < q.at : p.a < q.a; });
    std::vector<Rule> out;
    std::size_t i = 0;
    while (i < pieces.size()) {
        std::size_t j = i;
        while (j < pieces.size() && pieces[j].at - pieces[i].at <= AXIS_SLACK) {
            ++j;
        }
        std::vector<Rule> line(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                               pieces.begin() + static_cast<std::ptrdiff_t>(j));
        std::sort(line.begin(), line.end(), [](const Rule& p, const Rule& q) { return p.a < q.a; });
        Rule run = line.front();
        for (std::size_t k = 1; k < line.size(); ++k) {
            if (line[k].a <= run.b + JOIN_GAP) {
                run.b = std::max(run.b, line[k].b);
            } else {
                out.push_back(run);
                run = line[k];
            }
        }
        out.push_back(run);
        i = j;
    }
    return out;
}

GridIndex rule_grid(const std::vector<Rule>& rules, bool horizontal) {
    std::vector<BBox> boxes;
    boxes.reserve(rules.size());
    for (const Rule& r : rules) {
        boxes.push_back(horizontal ? BBox{r.a, r.at, r.b, r.at} : BBox{r.at, r.a, r.at, r.b});
    }
    return GridIndex(std::move(boxes), 20.0);
}

} // namespace

SheetStructure::SheetStructure(const std::vector<LineSegment>& lines, const BBox& page) {
    std::vector<Rule> h, v;
    for (const LineSegment& l : lines) {
        const double dx = std::abs(l.p2.x - l.p1.x), dy = std::abs(l.p2.y - l.p1.y);
        if (!std::isfinite(dx) || !std::isfinite(dy)) {
            continue;
        }
        if (dy <= AXIS_SLACK && dx >= MIN_RULE) {
            h.push_back({(l.p1.y + l.p2.y) / 2.0, std::min(l.p1.x, l.p2.x), std::max(l.p1.x, l.p2.x)});
        } else if (dx <= AXIS_SLACK && dy >= MIN_RULE) {
            v.push_back({(l.p1.x + l.p2.x) / 2.0, std::min(l.p1.y, l.p2.y), std::max(l.p1.y, l.p2.y)});
        }
    }
    horizontals_ = merged(std::move(h));
    verticals_ = merged(std::move(v));
    horizontal_grid_ = rule_grid(horizontals_, true);
    vertical_grid_ = rule_grid(verticals_, false);
    // A rule of a table ends on other rules at both ends; a dimension's extension
    // lines and leaders end in the open.
    const auto ends_on = [](const GridIndex& grid, const std::vector<Rule>& rules, double at, double along,
                            bool across_horizontal) {
        const BBox around = across_horizontal ? BBox{at - TOUCH, along - TOUCH, at + TOUCH, along + TOUCH}
                                              : BBox{along - TOUCH, at - TOUCH, along + TOUCH, at + TOUCH};
        return !grid.query(around).empty() && !rules.empty();
    };
    horizontal_ruled_.resize(horizontals_.size());
    for (std::size_t k = 0; k < horizontals_.size(); ++k) {
        const Rule& r = horizontals_[k];
        horizontal_ruled_[k] = ends_on(vertical_grid_, verticals_, r.a, r.at, true) &&
                               ends_on(vertical_grid_, verticals_, r.b, r.at, true);
    }
    vertical_ruled_.resize(verticals_.size());
    for (std::size_t k = 0; k < verticals_.size(); ++k) {
        const Rule& r = verticals_[k];
        vertical_ruled_[k] = ends_on(horizontal_grid_, horizontals_, r.a, r.at, false) &&
                             ends_on(horizontal_grid_, horizontals_, r.b, r.at, false);
    }

    const double w = page.width(), ht = page.height();
    for (const Rule& r : horizontals_) {
        sheet_long_.push_back(r.b - r.a >= FRAME_MIN_SHARE * w);
    }
    for (const Rule& r : verticals_) {
        sheet_long_.push_back(r.b - r.a >= FRAME_MIN_SHARE * ht);
    }
    std::optional<double> top, bottom, left, right;
    for (std::size_t k = 0; k < horizontals_.size(); ++k) {
        const Rule& r = horizontals_[k];
        if (r.b - r.a < FRAME_MIN_SHARE * w) {
            continue;
        }
        if (r.at < page.y0 + FRAME_BAND * ht && (!top || r.at > *top)) {
            top = r.at;
        } else if (r.at > page.y1 - FRAME_BAND * ht && (!bottom || r.at < *bottom)) {
            bottom = r.at;
        }
    }
    for (std::size_t k = 0; k < verticals_.size(); ++k) {
        const Rule& r = verticals_[k];
        if (r.b - r.a < FRAME_MIN_SHARE * ht) {
            continue;
        }
        if (r.at < page.x0 + FRAME_BAND * w && (!left || r.at > *left)) {
            left = r.at;
        } else if (r.at > page.x1 - FRAME_BAND * w && (!right || r.at < *right)) {
            right = r.at;
        }
    }
    if (top && bottom && left && right) {
        frame_ = BBox{*left, *top, *right, *bottom};
    }
}

bool SheetStructure::outside_frame(const BBox& box) const {
    if (!frame_) {
        return false;
    }
    const double cx = (box.x0 + box.x1) / 2.0, cy = (box.y0 + box.y1) / 2.0;
    return cx < frame_->x0 || cx > frame_->x1 || cy < frame_->y0 || cy > frame_->y1;
}

std::optional<BBox> SheetStructure::closing_cell(const BBox& text, double size) const {
    const auto cell = closing_rules(text, size);
    return cell ? std::optional<BBox>(cell->box) : std::nullopt;
}

std::optional<SheetStructure::Cell> SheetStructure::closing_rules(const BBox& text, double size) const {
    const double sz = std::max(size, 1.0);
    const double x = (text.x0 + text.x1) / 2.0, y = (text.y0 + text.y1) / 2.0;
    // The nearest rules above and below the centre that run across it, and those to
    // its left and right that run across its height.
    std::optional<std::pair<double, std::size_t>> top, bottom, left, right;
    const double up = TABLE_ROW_SIZES * sz;
    for (int id : horizontal_grid_.query({x, y - up, x, y + up})) {
        const auto k = static_cast<std::size_t>(id);
        const Rule& r = horizontals_[k];
        if (!horizontal_ruled_[k]) {
            continue;
        }
        if (r.at <= text.y0 + CELL_SLACK && r.at < y && (!top || r.at > top->first)) {
            top = {r.at, k};
        } else if (r.at >= text.y1 - CELL_SLACK && r.at > y && (!bottom || r.at < bottom->first)) {
            bottom = {r.at, k};
        }
    }
    if (!top || !bottom || bottom->first - top->first > up) {
        return std::nullopt;
    }
    const double across = TABLE_CELL_SIZES * sz;
    const std::size_t nh = horizontals_.size();
    for (int id : vertical_grid_.query({x - across, y, x + across, y})) {
        const auto k = static_cast<std::size_t>(id);
        const Rule& r = verticals_[k];
        if (!vertical_ruled_[k] || r.a > top->first + CELL_SLACK + TOUCH ||
            r.b < bottom->first - CELL_SLACK - TOUCH) {
            continue; // a cell's side runs from its top rule to its bottom rule
        }
        if (r.at < x && (!left || r.at > left->first)) {
            left = {r.at, nh + k};
        } else if (r.at > x && (!right || r.at < right->first)) {
            right = {r.at, nh + k};
        }
    }
    if (!left || !right) {
        return std::nullopt;
    }
    Cell cell;
    cell.box = BBox{left->first, top->first, right->first, bottom->first};
    cell.rules[0] = top->second;
    cell.rules[1] = bottom->second;
    cell.rules[2] = left->second;
    cell.rules[3] = right->second;
    return cell;
}

std::vector<bool> SheetStructure::in_ruled_tables(const std::vector<BBox>& texts,
                                                  const std::vector<double>& sizes,
                                                  const std::vector<bool>& words, int min_cells) const {
    const std::size_t n = texts.size();
    std::vector<BBox> cell_boxes;
    std::vector<std::size_t> owner;
    std::map<std::size_t, std::size_t> first_on_rule; // rule -> first cell closed by it
    std::vector<std::pair<std::size_t, std::size_t>> shared;
    for (std::size_t i = 0; i < n; ++i) {
        const auto cell = closing_rules(texts[i], sizes[i]);
        if (!cell) {
            continue;
        }
        for (std::size_t r : cell->rules) {
            if (sheet_long_[r]) {
                continue; // the frame and rules across the sheet close cells of every kind
            }
            const auto [it, added] = first_on_rule.emplace(r, cell_boxes.size());
            if (!added) {
                shared.emplace_back(it->second, cell_boxes.size());
            }
        }
        cell_boxes.push_back(cell->box);
        owner.push_back(i);
    }
    // Cells that touch (share a rule or a corner) belong to one table.
    std::vector<std::size_t> parent(cell_boxes.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t k) {
        while (parent[k] != k) {
            parent[k] = parent[parent[k]];
            k = parent[k];
        }
        return k;
    };
    for (const auto& [a, b] : shared) {
        parent[root(a)] = root(b);
    }
    const GridIndex grid(cell_boxes, 20.0);
    for (std::size_t k = 0; k < cell_boxes.size(); ++k) {
        const BBox& c = cell_boxes[k];
        for (int other : grid.query({c.x0 - 1.0, c.y0 - 1.0, c.x1 + 1.0, c.y1 + 1.0})) {
            parent[root(static_cast<std::size_t>(other))] = root(k);
        }
    }
    std::map<std::size_t, std::vector<std::size_t>> tables;
    for (std::size_t k = 0; k < cell_boxes.size(); ++k) {
        tables[root(k)].push_back(k);
    }
    std::vector<bool> out(n, false);
    for (const auto& [r, members] : tables) {
        std::vector<double> rows;
        for (std::size_t k : members) {
            rows.push_back(std::round(cell_boxes[k].y0));
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // Distinct cells: texts of one cell count once.
        std::vector<std::pair<double, double>> distinct;
        for (std::size_t k : members) {
            distinct.emplace_back(std::round(cell_boxes[k].x0), std::round(cell_boxes[k].y0));
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        const bool worded =
            std::any_of(members.begin(), members.end(), [&](std::size_t k) { return words[owner[k]]; });
        if (worded && rows.size() >= 2 && static_cast<int>(distinct.size()) >= min_cells) {
            for (std::size_t k : members) {
                out[owner[k]] = true;
            }
        }
    }
    return out;
}

} // namespace kestrona
