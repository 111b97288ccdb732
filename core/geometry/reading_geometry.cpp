// Reading angles, directions, projections, angle buckets and reading lines.
#include "core/geometry/reading_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Measures atoms along and across a reading angle and uses those measures to group them by angle,
// then into lines, then into text. Everything rests on two unit vectors, one along the text (u)
// and one towards its upper side (v), onto which box corners and centres are projected. Grouping
// works on indices into the caller's list, so atoms with equal values stay distinct, and the
// variants that return atoms copy them out afterwards. Line grouping expects atoms that share
// roughly one angle, since a single reference angle is applied to the whole list.
constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;
constexpr double MIN_HEIGHT = 1e-6;

} // namespace

double round_decimals(double x, int decimals) {
    if (!std::isfinite(x)) {
        return x;
    }
    // std::to_chars with a precision prints the exact binary value correctly
    // rounded, exact halves to even, independent of the C locale.
    char buf[400];
    // The longest finite double has 309 digits before the point, so the buffer holds it with a
    // sign, a point and up to 89 decimals. A request that does not fit returns x unrounded.
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        return x;
    }
    double out = x;
    std::from_chars(buf, res.ptr, out);
    return out;
}

std::array<Vec2, 4> atom_aabb_corners(const Atom& atom) {
    return {Vec2{atom.x0(), atom.y0()}, Vec2{atom.x1(), atom.y0()}, Vec2{atom.x1(), atom.y1()},
            Vec2{atom.x0(), atom.y1()}};
}

double angle_diff(double a, double b) {
    double d = std::fmod(std::abs(a - b), 360.0);
    if (d < 0.0) {
        d += 360.0;
    }
    // Takes the shorter way round the circle: 350 and 10 differ by 340 one way, so the result is
    // 20.
    return std::min(d, 360.0 - d);
}

bool same_angle(const Atom& a, const Atom& b, double tol) {
    return angle_diff(a.angle, b.angle) <= tol;
}

Vec2 reading_unit(double angle) {
    const double t = angle * DEG_TO_RAD;
    return {std::cos(t), std::sin(t)};
}

Vec2 left_dir(double angle) {
    const Vec2 r = reading_unit(angle);
    // At angle 0 this is (0, -1), which points up the page because y grows downwards. A larger v
    // therefore means nearer the top of the glyphs.
    return {r.y, -r.x};
}

Vec2 page_to_reading_uv(double x, double y, double ref_angle) {
    const Vec2 r = reading_unit(ref_angle);
    const Vec2 l = left_dir(ref_angle);
    return {x * r.x + y * r.y, x * l.x + y * l.y};
}

LocalProjection local_projection(const Atom& atom, double angle) {
    const Vec2 r = reading_unit(angle);
    const Vec2 l = left_dir(angle);
    LocalProjection p;
    bool first = true;
    // Any corner can be the extreme one at a slanted angle, so all four are projected. At 45
    // degrees a 10 by 2 box spans (10 + 2) × 0.707, about 8.5, along u.
    for (const auto& c : atom_aabb_corners(atom)) {
        const double u = c.x * r.x + c.y * r.y;
        const double v = c.x * l.x + c.y * l.y;
        if (first) {
            p.u_min = p.u_max = u;
            p.v_min = p.v_max = v;
            first = false;
        } else {
            p.u_min = std::min(p.u_min, u);
            p.u_max = std::max(p.u_max, u);
            p.v_min = std::min(p.v_min, v);
            p.v_max = std::max(p.v_max, v);
        }
    }
    p.u_c = atom.cx() * r.x + atom.cy() * r.y;
    p.v_c = atom.cx() * l.x + atom.cy() * l.y;
    return p;
}

double reading_sort_u(const Atom& atom, double ref_angle) {
    return local_projection(atom, ref_angle).u_c;
}

double bbox_tolerance_eps(const std::vector<Atom>& text_atoms, const BBox& user_bbox,
                          double tolerance_percent) {
    // The largest text size sets the scale, or the height of the user's box when there are no
    // atoms. Size 12 at 50 percent gives 6; a negative percentage counts as 0 and leaves the 1e-6
    // floor.
    double ref = 0.0;
    if (text_atoms.empty()) {
        ref = std::max(user_bbox.y1 - user_bbox.y0, 0.0);
    } else {
        ref = typo_size(text_atoms.front());
        for (const auto& a : text_atoms) {
            if (typo_size(a) > ref) {
                ref = typo_size(a);
            }
        }
    }
    return std::max(ref * std::max(tolerance_percent, 0.0) / 100.0, 1e-6);
}

std::vector<std::vector<std::size_t>> angle_buckets(const std::vector<Atom>& atoms) {
    std::vector<std::vector<std::size_t>> buckets;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        bool placed = false;
        for (auto& bucket : buckets) {
            // Comparing with the bucket's first atom stops a chain of small steps from drifting,
            // though two later members can still differ by up to twice the tolerance. The first
            // bucket that fits wins, so input order can affect the result.
            if (same_angle(atoms[bucket.front()], atoms[i], ANGLE_TOL_DEG)) {
                bucket.push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) {
            buckets.push_back({i});
        }
    }
    return buckets;
}

std::vector<AngleBucket> bucket_text_atoms_by_angle(const std::vector<Atom>& text_atoms) {
    std::vector<AngleBucket> out;
    for (const auto& indices : angle_buckets(text_atoms)) {
        AngleBucket bucket;
        bucket.indices = indices;
        for (const std::size_t i : indices) {
            bucket.atoms.push_back(text_atoms[i]);
        }
        // The bucket reports its most frequent angle, which need not be that of the atom that
        // opened it.
        bucket.angle = reference_reading_angle(bucket.atoms);
        out.push_back(std::move(bucket));
    }
    return out;
}

double reference_reading_angle(const std::vector<Atom>& text_atoms) {
    if (text_atoms.empty()) {
        return 0.0;
    }
    std::vector<double> values;
    std::vector<std::size_t> counts;
    for (const auto& a : text_atoms) {
        // Rounding lets nearly equal angles vote together: 89.998 and 90.001 both count as 90.
        const double r = round_decimals(a.angle, 2);
        const auto it = std::find(values.begin(), values.end(), r);
        if (it == values.end()) {
            values.push_back(r);
            counts.push_back(1);
        } else {
            ++counts[static_cast<std::size_t>(it - values.begin())];
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // The strict comparison settles a tie in favour of the angle met first.
        if (counts[i] > counts[best]) {
            best = i;
        }
    }
    // -0.0 and 0.0 compare equal above; report the first spelling met.
    return values[best];
}

double atom_bottom_v(const Atom& atom, double ref_angle) {
    const Vec2 l = left_dir(ref_angle);
    // Down is the opposite of the v axis, so the corner furthest down is the one with the smallest
    // v, and that v is what gets returned.
    const Vec2 down{-l.x, -l.y};
    const auto corners = atom_aabb_corners(atom);
    std::size_t best = 0;
    double best_proj = corners[0].x * down.x + corners[0].y * down.y;
    for (std::size_t i = 1; i < 4; ++i) {
        const double proj = corners[i].x * down.x + corners[i].y * down.y;
        if (proj > best_proj) {
            best_proj = proj;
            best = i;
        }
    }
    return corners[best].x * l.x + corners[best].y * l.y;
}

std::vector<std::vector<std::size_t>> group_atom_indices_reading_lines(const std::vector<Atom>& atoms,
                                                                       double ref_angle) {
    std::vector<std::vector<std::size_t>> lines;
    if (atoms.empty()) {
        return lines;
    }
    const std::size_t n = atoms.size();
    std::vector<double> bottom(n);
    std::vector<double> u(n);
    for (std::size_t i = 0; i < n; ++i) {
        bottom[i] = atom_bottom_v(atoms[i], ref_angle);
        u[i] = reading_sort_u(atoms[i], ref_angle);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Lines are built greedily, so atoms must arrive sorted by bottom edge. Comparing exact values
    // here, with no tolerance, keeps the ordering consistent, which the sort requires.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (bottom[a] != bottom[b]) {
            return bottom[a] < bottom[b];
        }
        return u[a] < u[b];
    });

    std::vector<double> bottom_sum;
    std::vector<double> max_size;
    for (const std::size_t i : order) {
        bool placed = false;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // The mean bottom moves as atoms join, so a line follows its members and does not stay
            // fixed to its first atom.
            const double mean = bottom_sum[k] / static_cast<double>(lines[k].size());
            const double h = std::max(std::max(max_size[k], typo_size(atoms[i])), MIN_HEIGHT);
            // The tolerance grows with the larger of the line's biggest atom and this one, so
            // small text beside large text can still join its line.
            if (std::abs(bottom[i] - mean) <= h * READING_LINE_BOTTOM_TOL_RATIO) {
                lines[k].push_back(i);
                bottom_sum[k] += bottom[i];
                max_size[k] = std::max(max_size[k], typo_size(atoms[i]));
                placed = true;
                break;
            }
        }
        // The three vectors are parallel: entry k of each describes line k, so they must grow
        // together.
        if (!placed) {
            lines.push_back({i});
            bottom_sum.push_back(bottom[i]);
            max_size.push_back(typo_size(atoms[i]));
        }
    }

    // Picks the sign that puts lines in page order. At 0, v is -y and the negated mean runs top to
    // bottom; at 90, v is x and the plain mean runs left to right. At -90, v is -x, so negating it
    // again gives left to right.
    const bool vertical = angle_diff(ref_angle, 90.0) < angle_diff(ref_angle, 0.0);
    std::vector<std::size_t> line_order(lines.size());
    std::iota(line_order.begin(), line_order.end(), std::size_t{0});
    std::vector<double> key(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double mean = bottom_sum[k] / static_cast<double>(lines[k].size());
        key[k] = vertical ? mean : -mean;
    }
    std::stable_sort(line_order.begin(), line_order.end(),
                     [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });

    std::vector<std::vector<std::size_t>> sorted;
    sorted.reserve(lines.size());
    for (const std::size_t k : line_order) {
        auto line = lines[k];
        // Members were added in order of bottom edge, so they still need sorting along the text.
        std::stable_sort(line.begin(), line.end(), [&](std::size_t a, std::size_t b) { return u[a] < u[b]; });
        sorted.push_back(std::move(line));
    }
    return sorted;
}

std::vector<std::vector<Atom>> group_atoms_reading_lines(const std::vector<Atom>& atoms, double ref_angle) {
    std::vector<std::vector<Atom>> out;
    for (const auto& line : group_atom_indices_reading_lines(atoms, ref_angle)) {
        std::vector<Atom> members;
        members.reserve(line.size());
        for (const std::size_t i : line) {
            members.push_back(atoms[i]);
        }
        out.push_back(std::move(members));
    }
    return out;
}

std::string join_atoms_reading_order(const std::vector<Atom>& atoms, double ref_angle,
                                     const std::string& line_sep) {
    std::string out;
    bool any = false;
    for (const auto& line : group_atom_indices_reading_lines(atoms, ref_angle)) {
        std::string text;
        for (const std::size_t i : line) {
            // Pieces on one line are joined with no space between them.
            text += trim_unicode(atoms[i].value);
        }
        // A line with no text left is dropped before the separator is added, so it leaves no blank
        // line in the result.
        if (text.empty()) {
            continue;
        }
        if (any) {
            out += line_sep;
        }
        out += text;
        any = true;
    }
    return out;
}

} // namespace kestrona
