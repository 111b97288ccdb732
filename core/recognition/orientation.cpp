// Turning box content into the working area and rebuilding turned text atoms.
#include "core/recognition/orientation.h"

#include <algorithm>
#include <cmath>

#include "core/pdf/text_measure.h"

namespace kestrona {
namespace {

constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;
// Smallest width or height taken from a projection, so that an atom with a flat box still gets a
// positive extent.
constexpr double MIN_EXTENT = 1e-6;

} // namespace

double normalize_angle(double angle) {
    // fmod keeps the sign of its dividend, so a lies between −360 and 360 and one added turn is
    // enough. 270 becomes −90, −180 becomes 180, and 180 stays.
    double a = std::fmod(angle, 360.0);
    if (a < 0.0) {
        a += 360.0;
    }
    // A tiny negative remainder plus 360 can round to exactly 360, which must come out as 0.
    if (a >= 360.0) {
        a -= 360.0;
    }
    return a > 180.0 ? a - 360.0 : a;
}

Vec2 rotate_point(Vec2 p, double cx, double cy, double angle) {
    const double a = angle * DEG_TO_RAD;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return {cx + dx * c - dy * s, cy + dx * s + dy * c};
}

BBox rotate_bbox_aabb(const BBox& bbox, double cx, double cy, double angle) {
    const Vec2 corners[4] = {{bbox.x0, bbox.y0}, {bbox.x1, bbox.y0}, {bbox.x1, bbox.y1}, {bbox.x0, bbox.y1}};
    BBox out{};
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = rotate_point(corners[i], cx, cy, angle);
        // The first corner seeds the hull; starting from the zeroed box would stretch it to the
        // page origin.
        if (i == 0) {
            out = {p.x, p.y, p.x, p.y};
        } else {
            out = {std::min(out.x0, p.x), std::min(out.y0, p.y), std::max(out.x1, p.x),
                   std::max(out.y1, p.y)};
        }
    }
    return out;
}

Atom rotate_text_atom(const Atom& atom, double cx, double cy, double angle) {
    // Both conditions are needed: with no turn, an atom reading at 90° must still be rebuilt as a
    // tight box.
    if (std::abs(angle) <= 1e-9 && angle_diff(atom.angle, 0.0) <= CANONICAL_ANGLE_TOL_DEG) {
        return atom;
    }
    // Extents along the atom's own reading direction (u) and across it (v), taken before the turn.
    const LocalProjection proj = local_projection(atom, atom.angle);
    double height = atom.font_size > 0.0 ? atom.font_size : std::max(proj.v_max - proj.v_min, MIN_EXTENT);
    double width = 0.0;
    if (atom.is_text() && !atom.value.empty()) {
        const double size = atom.font_size > 0.0 ? atom.font_size : height;
        width = pdf::helvetica_text_width(atom.value, size);
    }
    // Reached by atoms that are not text, have no value or measure no width; the box extent along
    // the reading direction is used instead.
    if (!(width > 0.0)) {
        width = std::max(proj.u_max - proj.u_min, MIN_EXTENT);
    }
    const double pad = TIGHT_BOX_PAD_RATIO * (atom.font_size > 0.0 ? atom.font_size : height);
    // Font size 10 and a measured width of 30 give a pad of 0.5 and a box of 31 by 11.
    width += 2.0 * pad;
    height += 2.0 * pad;
    // Only the centre is turned. The new box is laid upright around it, since turning the old
    // box's corners would give a loose hull.
    const Vec2 c = rotate_point({atom.cx(), atom.cy()}, cx, cy, angle);
    Atom out = atom;
    out.x = c.x - width / 2.0;
    out.y = c.y - height / 2.0;
    out.w = width;
    out.h = height;
    out.angle = normalize_angle(atom.angle + angle);
    return out;
}

LineSegment rotate_page_line(const LineSegment& line, double cx, double cy, double angle) {
    LineSegment out = line;
    out.p1 = rotate_point(line.p1, cx, cy, angle);
    out.p2 = rotate_point(line.p2, cx, cy, angle);
    return out;
}

CanonicalContent canonicalize_pass_content(const BBox& bbox, const std::vector<Atom>& text_atoms,
                                           const std::vector<LineSegment>& page_lines, double ref_angle) {
    // Content this close to 0° is passed on untouched, and source_angle is 0.0 rather than the
    // small angle, so it matches what was really done.
    if (angle_diff(ref_angle, 0.0) <= CANONICAL_ANGLE_TOL_DEG) {
        return {text_atoms, page_lines, bbox, 0.0};
    }
    // Atoms, lines and box all turn about this one point; different pivots would shift them
    // against each other. It is also the centre of work_bbox, so turning by source_angle about it
    // leads back to the page.
    const Vec2 pivot{(bbox.x0 + bbox.x1) / 2.0, (bbox.y0 + bbox.y1) / 2.0};
    const double turn = -ref_angle;
    CanonicalContent out;
    out.text_atoms.reserve(text_atoms.size());
    for (const auto& a : text_atoms) {
        out.text_atoms.push_back(rotate_text_atom(a, pivot.x, pivot.y, turn));
    }
    out.lines.reserve(page_lines.size());
    for (const auto& l : page_lines) {
        out.lines.push_back(rotate_page_line(l, pivot.x, pivot.y, turn));
    }
    out.work_bbox = rotate_bbox_aabb(bbox, pivot.x, pivot.y, turn);
    out.source_angle = ref_angle;
    return out;
}

CanonicalContent canonicalize_bbox_content(const BBox& bbox, const std::vector<Atom>& text_atoms,
                                           const std::vector<LineSegment>& page_lines) {
    // Without text there is no reading angle to take, so the lines and the box stay in page
    // orientation.
    if (text_atoms.empty()) {
        return {text_atoms, page_lines, bbox, 0.0};
    }
    return canonicalize_pass_content(bbox, text_atoms, page_lines, reference_reading_angle(text_atoms));
}

} // namespace kestrona
