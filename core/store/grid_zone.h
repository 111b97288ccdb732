// What a margin grid gives the rest of the program: the short summary text for the
// status bar and the zone (区位) of a box, such as B3.
//
// Coordinates: page points of the page as displayed (origin top-left, y down).
// Pure functions; thread-safe; never throw.
#pragma once

#include <array>
#include <string>

#include "core/store/page_grid.h"

namespace kestrona {

inline constexpr const char* NO_GRID_SUMMARY = "未识别到网格";
inline constexpr const char* UNKNOWN_ZONE = "?";

// "行 ABCD，列 1 2 3 4 5 6": row letters by character code, column numbers by value;
// either part only when present; "未识别到网格" without rows and columns.
std::string grid_summary(const PageGrid& grid);

// The letter nearest to the box centre followed by the number nearest to it, each
// measured along the edge its labels run along (ties: the first in the grid's
// order); "?" without a grid or when it lacks letters or numbers. Where the grid
// holds its cell borders, the box centre counts as the centre of its cell.
std::string zone_for_bbox(const std::array<double, 4>& bbox, const PageGrid* grid);
inline std::string zone_for_bbox(const std::array<double, 4>& bbox, const PageGrid& grid) {
    return zone_for_bbox(bbox, &grid);
}

} // namespace kestrona
