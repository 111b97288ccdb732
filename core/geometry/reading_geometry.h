// Reading geometry shared by every recognition stage: comparing reading angles,
// the reading and glyph-up directions of an angle, projection into reading
// coordinates, grouping atoms by angle and into reading lines, and joining them
// into one string.
//
// Reading coordinates for an angle θ: u runs along the reading direction
// (cos θ, sin θ); v runs towards the glyph tops, left_dir = (sin θ, -cos θ).
// Worked example, angle 0 on a page with y down: the point (10, 20) has u = 10 and
// v = -20 (up the page is +v). For angle -90 (text running up the page) the
// reading direction is (0, -1): a point higher on the page has a larger u.
//
// Pure functions on doubles; no state, no exceptions, safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/geometry/plane.h"
#include "core/geometry/atom.h"

namespace kestrona {

inline constexpr double ANGLE_TOL_DEG = 2.0;
inline constexpr double READING_LINE_BOTTOM_TOL_RATIO = 0.3;

// A point or direction (x, y) in page space.
using Vec2 = Point;

struct LocalProjection {
    double u_min = 0.0;
    double u_max = 0.0;
    double v_min = 0.0;
    double v_max = 0.0;
    double u_c = 0.0;
    double v_c = 0.0;
};

// One bucket of atoms sharing a reading angle: the representative angle
// (reference_reading_angle of the members), the members in input order and their
// positions in the input list (for callers that track atoms by identity).
struct AngleBucket {
    double angle = 0.0;
    std::vector<Atom> atoms;
    std::vector<std::size_t> indices;
};

// x correctly rounded to `decimals` places from its exact binary value, exact
// halves to even (the value printf("%.*f") would print), read back as a double.
double round_decimals(double x, int decimals);

// (x0, y0), (x1, y0), (x1, y1), (x0, y1).
std::array<Vec2, 4> atom_aabb_corners(const Atom& atom);

// In [0, 180]: |a - b| reduced modulo 360, then the smaller of d and 360 - d.
double angle_diff(double a, double b);
// angle_diff(a.angle, b.angle) <= tol (inclusive).
bool same_angle(const Atom& a, const Atom& b, double tol = ANGLE_TOL_DEG);

Vec2 reading_unit(double angle);
Vec2 left_dir(double angle);
Vec2 page_to_reading_uv(double x, double y, double ref_angle);
LocalProjection local_projection(const Atom& atom, double angle);
double reading_sort_u(const Atom& atom, double ref_angle);

// Reference height (largest typo_size of the atoms, first of equals; the box
// height without atoms) × max(tolerance_percent, 0) / 100, at least 1e-6.
double bbox_tolerance_eps(const std::vector<Atom>& text_atoms, const BBox& user_bbox,
                          double tolerance_percent);

// Buckets of input positions: each atom joins the first bucket whose first member
// has the same angle (ANGLE_TOL_DEG), else opens a new one. Not transitive.
std::vector<std::vector<std::size_t>> angle_buckets(const std::vector<Atom>& atoms);
std::vector<AngleBucket> bucket_text_atoms_by_angle(const std::vector<Atom>& text_atoms);
// The most frequent angle rounded to 2 decimals (first met wins ties); 0.0 for none.
double reference_reading_angle(const std::vector<Atom>& text_atoms);

// The bottom (v of the lowest corner) of an atom at ref_angle.
double atom_bottom_v(const Atom& atom, double ref_angle);
// Reading lines at ref_angle: positions into `atoms`, lines in reading order,
// atoms of a line by ascending u.
std::vector<std::vector<std::size_t>> group_atom_indices_reading_lines(const std::vector<Atom>& atoms,
                                                                       double ref_angle);
std::vector<std::vector<Atom>> group_atoms_reading_lines(const std::vector<Atom>& atoms, double ref_angle);
std::string join_atoms_reading_order(const std::vector<Atom>& atoms, double ref_angle,
                                     const std::string& line_sep = " ");

} // namespace kestrona
