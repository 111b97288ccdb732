// OrientedBox corners and hull, moving working-area boxes back onto the page,
// shrinking, stored-entry boxes and bubble geometry.
#include "core/geometry/oriented_box.h"

#include <algorithm>
#include <cmath>

#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Converts between centre-based rotated boxes and axis-aligned ones, and places the numbered
// bubble next to them. Boxes built from corner coordinates get each side raised to a tiny positive
// minimum, so a flat input still gives a box with an extent. A rotated box keeps its width along
// the text, and only the hull taken over its turned corners shows how much of the page it covers.
constexpr double MIN_EXTENT = 1e-6;
constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;

} // namespace

bool OrientedBox::is_axis_aligned() const {
    return std::abs(angle) < ORIENTED_BOX_AXIS_ALIGNED_TOL_DEG;
}

std::array<Vec2, 4> OrientedBox::corners() const {
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    // Skipping the trigonometry keeps nearly level boxes exact, so their hull has the same width
    // and height as the box.
    if (is_axis_aligned()) {
        return {Vec2{cx - hw, cy - hh}, Vec2{cx + hw, cy - hh}, Vec2{cx + hw, cy + hh},
                Vec2{cx - hw, cy + hh}};
    }
    const double a = angle * DEG_TO_RAD;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const std::array<Vec2, 4> local{Vec2{-hw, -hh}, Vec2{hw, -hh}, Vec2{hw, hh}, Vec2{-hw, hh}};
    std::array<Vec2, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Turning the local corner before adding the centre makes the box spin in place. At angle
        // 90 around (100, 50), the local corner (-20, -5) lands at (105, 30).
        out[i] = {cx + local[i].x * c - local[i].y * s, cy + local[i].x * s + local[i].y * c};
    }
    return out;
}

BBox OrientedBox::aabb() const {
    const auto pts = corners();
    BBox b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const auto& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

OrientedBox OrientedBox::from_aabb(const BBox& bbox) {
    return {(bbox.x0 + bbox.x1) / 2.0, (bbox.y0 + bbox.y1) / 2.0, std::max(bbox.x1 - bbox.x0, MIN_EXTENT),
            std::max(bbox.y1 - bbox.y0, MIN_EXTENT), 0.0};
}

OrientedBox oriented_box_from_canon_aabb(const BBox& canon_bbox, double pivot_cx, double pivot_cy,
                                         double source_angle) {
    const double w = std::max(canon_bbox.x1 - canon_bbox.x0, MIN_EXTENT);
    const double h = std::max(canon_bbox.y1 - canon_bbox.y0, MIN_EXTENT);
    const double mx = (canon_bbox.x0 + canon_bbox.x1) / 2.0;
    const double my = (canon_bbox.y0 + canon_bbox.y1) / 2.0;
    const double a = source_angle * DEG_TO_RAD;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = mx - pivot_cx;
    const double dy = my - pivot_cy;
    // Only the centre is turned; width and height are not swapped because they are measured along
    // the text. With the pivot at (0, 0) and angle 90, a centre at (10, 0) moves to (0, 10).
    return {pivot_cx + dx * c - dy * s, pivot_cy + dx * s + dy * c, w, h, source_angle};
}

OrientedBox shrink_oriented_box(const OrientedBox& box, double ref_font_height,
                                double margin_font_ratio_percent) {
    if (margin_font_ratio_percent <= 0.0 || ref_font_height <= 0.0) {
        return box;
    }
    // The margin comes off both ends of each side: height 10 at 5 percent gives a pad of 0.5, so
    // width and height each lose 1.
    const double pad = ref_font_height * margin_font_ratio_percent / 100.0;
    return {box.cx, box.cy, std::max(box.w - 2.0 * pad, MIN_EXTENT), std::max(box.h - 2.0 * pad, MIN_EXTENT),
            box.angle};
}

OrientedBox oriented_box_from_entry_fields(const BBox& bbox, double angle, double box_cx, double box_cy,
                                           double box_w, double box_h) {
    if (std::abs(angle) < ORIENTED_BOX_AXIS_ALIGNED_TOL_DEG || box_w <= 0.0 || box_h <= 0.0) {
        return OrientedBox::from_aabb(bbox);
    }
    double cx = box_cx;
    double cy = box_cy;
    // Both coordinates must be zero to count as absent, so a centre lying on just one axis is
    // kept.
    if (box_cx == 0.0 && box_cy == 0.0) {
        cx = (bbox.x0 + bbox.x1) / 2.0;
        cy = (bbox.y0 + bbox.y1) / 2.0;
    }
    return {cx, cy, box_w, box_h, angle};
}

BubbleCircle bubble_circle_for_box(const OrientedBox& ob, double gap_ratio) {
    const double diameter = std::max(ob.h, MIN_EXTENT);
    const double gap = diameter * gap_ratio;
    const Vec2 r = reading_unit(ob.angle);
    // Half the box, half the circle and the gap add up to the centre distance: w 40, h 10 and
    // ratio 0.08 give 20 + 5 + 0.8 = 25.8.
    const double dist = ob.w / 2.0 + diameter / 2.0 + gap;
    return {ob.cx - r.x * dist, ob.cy - r.y * dist, diameter};
}

int bubble_label_font_px(double diameter, const std::string& label) {
    const double ratio =
        utf8_length(label) == 1 ? BUBBLE_LABEL_RATIO_ONE_CHAR : BUBBLE_LABEL_RATIO_MORE_CHARS;
    const double size = std::trunc(diameter * ratio);
    // The negated test also catches NaN, which would fail a plain "less than" check and reach the
    // cast.
    if (!(size >= BUBBLE_LABEL_MIN_PX)) {
        return BUBBLE_LABEL_MIN_PX;
    }
    // Capped while still a double, because converting a value outside the int range is undefined.
    if (size > 1e9) {
        return 1000000000;
    }
    return static_cast<int>(size);
}

} // namespace kestrona
