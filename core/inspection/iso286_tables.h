// The values of ISO 286-1 as the standard prints them, each written once: the
// standard tolerance grades by nominal size range, and the fundamental deviations
// of the shaft positions by the finer ranges of the deviation tables. The holes'
// deviations follow from these by the rules in iso286.cpp.
//
// Sizes in mm, values in µm. A range is "over the previous bound up to and
// including `up_to`"; the first starts at 0. Plain constant data; thread-safe.
#pragma once

#include <array>
#include <vector>
#include <string_view>

namespace kestrona::iso286 {

// Marks a range for which the standard gives no value.
inline constexpr double NONE = 1e300;

// Upper bounds of the nominal size ranges of the tolerance grade table.
inline constexpr std::array<double, 21> GRADE_RANGES{
    3, 6, 10, 18, 30, 50, 80, 120, 180, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000, 2500, 3150};

struct GradeRow {
    std::string_view grade; // "01", "0", "1" … "18"
    std::array<double, 21> um;
};
extern const std::array<GradeRow, 20> STANDARD_TOLERANCES;

struct Step {
    double up_to;
    double um;
};

// One shaft position: its deviation (es for a to h, ei for j to zc) by size.
struct ShaftRow {
    std::string_view letters;
    std::vector<Step> steps;
};
// a … h (upper deviations es) and m … zc (lower deviations ei). j and k depend
// on the grade and have tables of their own.
const std::vector<ShaftRow>& shaft_deviations();

// Shaft j, lower deviation ei, for grades 5 and 6, 7, 8 (by the coarse ranges up
// to 500 mm).
const std::vector<Step>& shaft_j(int grade); // 5 or 6, 7, 8; empty otherwise
// Shaft k, lower deviation ei, for grades 4 to 7 (every other grade: 0).
const std::vector<Step>& shaft_k4_to_k7();
// Hole J, upper deviation ES, for grades 6, 7 and 8.
const std::vector<Step>& hole_j(int grade); // 6, 7, 8; empty otherwise

} // namespace kestrona::iso286
