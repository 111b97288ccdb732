// PageGrid: the margin grid of one page (letters along one pair of edges, numbers
// along the other) and its JSON object in the sidecar file. Detection lives in
// grid_detect.h, the summary text and zones in grid_zone.h.
//
// Coordinates: page points of the page as displayed (origin top-left, y down).
// rows: letter -> centre y of the letter's span; cols: number text -> centre x;
// row_boxes / col_boxes: the spans' boxes (x0, y0, x1, y1). Every map keeps the
// order in which keys were first inserted (rows top-down, columns left to right).
//
// Plain mutable value. from_dict throws SidecarFormatError.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/store/format_error.h"

namespace kestrona {

// A small map that keeps keys in first-insertion order; setting an existing key
// replaces its value in place.
template <class V> class InsertionOrderedMap {
  public:
    using value_type = std::pair<std::string, V>;

    void set(const std::string& key, const V& value) {
        if (auto* found = find(key)) {
            *found = value;
        } else {
            items_.emplace_back(key, value);
        }
    }
    // Adds a key the map does not hold yet, without looking for it (keys of a parsed
    // JSON object are unique), so that reading a big map stays linear.
    void append_new(const std::string& key, const V& value) { items_.emplace_back(key, value); }
    const V* find(const std::string& key) const {
        auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const value_type& item) { return item.first == key; });
        return it == items_.end() ? nullptr : &it->second;
    }
    V* find(const std::string& key) {
        auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const value_type& item) { return item.first == key; });
        return it == items_.end() ? nullptr : &it->second;
    }
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<value_type>& items() const { return items_; }

    bool operator==(const InsertionOrderedMap&) const = default;

  private:
    std::vector<value_type> items_;
};

using GridBox = std::array<double, 4>;

struct PageGrid {
    // False: the letters run down a side edge (rows, keyed letter -> centre y) and the
    // numbers along the top or bottom (cols, number -> centre x). True: the other way
    // round, as some CAD templates draw it: rows holds letter -> centre x and cols
    // number -> centre y. Written to the file only when true.
    bool letters_across = false;
    InsertionOrderedMap<double> rows;
    InsertionOrderedMap<double> cols;
    InsertionOrderedMap<GridBox> row_boxes;
    InsertionOrderedMap<GridBox> col_boxes;
    // The cell borders of the zone field, ascending along the axis of `rows` and of
    // `cols` (the frame's ends and its ticks), when the frame's ticks were found:
    // a zone is then the cell a point lies in. Empty otherwise; written only when set.
    std::vector<double> row_edges;
    std::vector<double> col_edges;

    // True only when all four maps are non-empty.
    bool is_valid() const;
    // True when no map holds anything (no grid was found).
    bool empty() const;

    // "rows", "cols", then "row_boxes" and "col_boxes" only when not empty.
    nlohmann::ordered_json to_dict() const;
    // An absent (null) or empty object gives an empty grid. Box members whose value
    // is not an array of at least 4 items are dropped; other wrong shapes throw.
    static PageGrid from_dict(const nlohmann::ordered_json& object);

    bool operator==(const PageGrid&) const = default;
};

} // namespace kestrona
