// OrientedBox: the rectangle in which a recognised dimension stands on the page,
// given by its centre, its size along and across its reading angle, and that
// angle; and the geometry of the numbered bubble placed beside it.
//
// Space: page points of the page as displayed, y downwards; angles in degrees from
// +x towards +y (clockwise on screen). Worked example: a box centred at (100, 50),
// w 40, h 10, angle -90 (text running up the page) covers x 95..105 and y 30..70;
// its first corner (local (-20, -5), the start of the text at the glyph-top side)
// lies at (95, 70), and its bubble sits below it, centred on x = 100.
//
// Plain values and pure functions; no exceptions; safe from any thread.
#pragma once

#include <array>
#include <string>

#include "core/geometry/atom.h"
#include "core/geometry/reading_geometry.h"

namespace kestrona {

inline constexpr double ORIENTED_BOX_AXIS_ALIGNED_TOL_DEG = 0.5;
inline constexpr double BUBBLE_GAP_RATIO = 0.08;
inline constexpr double BUBBLE_LABEL_RATIO_ONE_CHAR = 0.55;
inline constexpr double BUBBLE_LABEL_RATIO_MORE_CHARS = 0.42;
inline constexpr int BUBBLE_LABEL_MIN_PX = 6;

struct OrientedBox {
    double cx = 0.0;
    double cy = 0.0;
    double w = 0.0;     // extent along the reading direction of `angle`
    double h = 0.0;     // extent across it
    double angle = 0.0; // reading angle in degrees

    // |angle| < 0.5 on the angle as stored (180 counts as rotated).
    bool is_axis_aligned() const;
    // (-hw,-hh), (hw,-hh), (hw,hh), (-hw,hh) turned by angle about the centre; for an
    // axis-aligned box the small angle is ignored.
    std::array<Vec2, 4> corners() const;
    // The axis-aligned hull of the corners.
    BBox aabb() const;
    // Centre of bbox, size at least 1e-6 each way, angle 0.
    static OrientedBox from_aabb(const BBox& bbox);

    bool operator==(const OrientedBox&) const = default;
};

// A box found in the working area, moved back rigidly onto the page: the centre is
// turned about the pivot by +source_angle, the size is kept (at least 1e-6).
OrientedBox oriented_box_from_canon_aabb(const BBox& canon_bbox, double pivot_cx, double pivot_cy,
                                         double source_angle);

// Same centre and angle, every side moved in by ref_font_height × percent / 100
// (sizes at least 1e-6); unchanged when either is 0 or less.
OrientedBox shrink_oriented_box(const OrientedBox& box, double ref_font_height,
                                double margin_font_ratio_percent);

// The oriented box of a stored entry: from_aabb(bbox) when |angle| < 0.5 or a size
// is 0 or less; otherwise (box_cx, box_cy) (the bbox centre when both are exactly
// 0), box_w × box_h, angle.
OrientedBox oriented_box_from_entry_fields(const BBox& bbox, double angle = 0.0, double box_cx = 0.0,
                                           double box_cy = 0.0, double box_w = 0.0, double box_h = 0.0);

struct BubbleCircle {
    double cx = 0.0;
    double cy = 0.0;
    double diameter = 0.0;
};

// The bubble before the start of the text: diameter = box height (at least 1e-6),
// centre = box centre − reading unit × (w/2 + diameter/2 + diameter × gap_ratio).
BubbleCircle bubble_circle_for_box(const OrientedBox& ob, double gap_ratio = BUBBLE_GAP_RATIO);

// Bubble number size: diameter × 0.55 for a one-character label (one code point),
// else × 0.42, truncated, at least 6.
int bubble_label_font_px(double diameter, const std::string& label);

} // namespace kestrona
