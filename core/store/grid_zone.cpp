// Grid summary text and zones.
#include "core/store/grid_zone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/text/utf8.h"
#include "core/text/unicode_classes.h"

namespace kestrona {
namespace {

// The key whose value is nearest to `target`; the earlier key on a tie.
const std::string& nearest_key(const InsertionOrderedMap<double>& map, double target) {
    // The map must hold at least one item, since an empty one leaves this pointer null at the
    // final dereference. zone_for_bbox checks both maps before it calls here.
    const std::string* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const auto& [key, value] : map) {
        const double distance = std::abs(value - target);
        // The null test takes the first key whatever its distance, so a result exists for any
        // non-empty map. The strict comparison keeps the earlier key: for values 10 and 20 and
        // target 15 both distances are 5, and the key of 10 stays.
        if (best == nullptr || distance < best_distance) {
            best = &key;
            best_distance = distance;
        }
    }
    return *best;
}

// With the field's cell borders, the centre of the cell `target` lies in (the
// nearest end cell outside the frame); without them, `target` itself.
double cell_centre(const std::vector<double>& edges, double target) {
    if (edges.size() < 2) {
        return target;
    }
    std::size_t cell = 0;
    while (cell + 2 < edges.size() && target >= edges[cell + 1]) {
        ++cell;
    }
    return (edges[cell] + edges[cell + 1]) / 2.0;
}

} // namespace

std::string grid_summary(const PageGrid& grid) {
    if (grid.rows.empty() && grid.cols.empty()) {
        return NO_GRID_SUMMARY;
    }
    std::vector<std::string> parts;
    if (!grid.rows.empty()) {
        std::vector<std::string> letters;
        for (const auto& [letter, y] : grid.rows) {
            letters.push_back(letter);
        }
        std::sort(letters.begin(), letters.end()); // UTF-8 byte order = code point order
        std::string part = "行 ";
        for (const auto& letter : letters) {
            part += letter;
        }
        parts.push_back(part);
    }
    if (!grid.cols.empty()) {
        // Each number is paired with its parsed value because sorting the texts would put "10"
        // before "2".
        std::vector<std::pair<std::uint64_t, std::string>> numbers;
        for (const auto& [number, x] : grid.cols) {
            // Keys that are not numbers (only from an edited file) sort last.
            numbers.emplace_back(decimal_text_value(utf8_to_u32(number)).value_or(UINT64_MAX), number);
        }
        // Stability keeps keys of equal value in grid order, including several non-numeric keys
        // that all carry UINT64_MAX.
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string part = "列";
        for (const auto& [value, number] : numbers) {
            part += " " + number;
        }
        parts.push_back(part);
    }
    // The early return guarantees that at least one part was added, so parts[0] exists.
    return parts.size() == 2 ? parts[0] + "，" + parts[1] : parts[0];
}

std::string zone_for_bbox(const std::array<double, 4>& bbox, const PageGrid* grid) {
    if (grid == nullptr || grid->rows.empty() || grid->cols.empty()) {
        return UNKNOWN_ZONE;
    }
    const double cx = (bbox[0] + bbox[2]) / 2.0;
    const double cy = (bbox[1] + bbox[3]) / 2.0;
    const double along_rows = grid->letters_across ? cx : cy;
    const double along_cols = grid->letters_across ? cy : cx;
    return nearest_key(grid->rows, cell_centre(grid->row_edges, along_rows)) +
           nearest_key(grid->cols, cell_centre(grid->col_edges, along_cols));
}

} // namespace kestrona
