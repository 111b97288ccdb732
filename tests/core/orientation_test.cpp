// Canonical orientation, tight rebuilt atoms, oriented boxes and bubble geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "core/pdf/text_measure.h"
#include "core/recognition/orientation.h"
#include "core/geometry/oriented_box.h"
#include "tests/support/atoms.h"

namespace kestrona {
namespace {

using test_support::text_atom;

TEST(Orientation, NormalizeAngle) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {{270, -90}, {-180, 180},          {180, 180},  {-90, -90},
                          {360, 0},   {540.5, 180.5 - 360}, {-0.5, -0.5}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(normalize_angle(c.in), c.out) << c.in;
    }
}

TEST(Orientation, HelveticaWidthsWithFallback) {
    // Helvetica's own metrics, and MuPDF's fallback fonts for what Helvetica lacks.
    struct Case {
        const char* text;
        double em;
    };
    const Case cases[] = {{"12.5", 1.946}, {"φ", 0.648}, {"⌀", 0.571}, {"小", 1.0}, {"丨", 1.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(pdf::helvetica_text_width(c.text, 10.0), c.em * 10.0, 0.01) << c.text;
    }
    EXPECT_EQ(pdf::helvetica_text_width("", 10.0), 0.0);
}

TEST(Orientation, UpwardTextTurnsToZeroWithHelveticaWidth) {
    // A -90 atom (running up) in a box centred at (100, 100), turned by +90.
    const Atom up = text_atom("12.5", 95, 80, 5, 20, -90, 10);
    const Atom turned = rotate_text_atom(up, 100, 100, 90);
    const double width = pdf::helvetica_text_width("12.5", 10);
    EXPECT_DOUBLE_EQ(turned.angle, 0.0);
    EXPECT_NEAR(turned.w, width + 1.0, 1e-9); // 0.05 × font size margin each side
    EXPECT_NEAR(turned.h, 11.0, 1e-9);        // 1.1 × font size
    // Centre (97.5, 90) turned +90 about (100, 100): (110, 97.5).
    EXPECT_NEAR(turned.cx(), 110.0, 1e-9);
    EXPECT_NEAR(turned.cy(), 97.5, 1e-9);
    EXPECT_EQ(turned.value, up.value);
    EXPECT_EQ(turned.font_size, up.font_size);
}

TEST(Orientation, RebuildFallbacks) {
    // No font size: the height is the box extent across the text, the pad 0.05 of it.
    const Atom unsized = text_atom("", 0, 0, 8, 30, 90, 0);
    const Atom t = rotate_text_atom(unsized, 0, 0, -90);
    // Empty value: the width is the extent along the text (30), height 8.
    EXPECT_NEAR(t.w, 30 + 0.8, 1e-9);
    EXPECT_NEAR(t.h, 8 + 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(t.angle, 0.0);
    // A symbol atom keeps its box extent even with a value.
    Atom sym = text_atom("⊥", 0, 0, 6, 6, 30, 6);
    sym.kind = AtomKind::Symbol;
    const Atom s = rotate_text_atom(sym, 0, 0, -30);
    const LocalProjection p = local_projection(sym, 30);
    EXPECT_NEAR(s.w, (p.u_max - p.u_min) + 0.6, 1e-9);
    // No turn and already horizontal: the same atom.
    const Atom flat = text_atom("5", 1, 2, 3, 4, 0.3, 10);
    EXPECT_EQ(rotate_text_atom(flat, 50, 50, 0.0), flat);
    // No turn but the atom itself is rotated: still rebuilt.
    const Atom tilted = text_atom("5", 1, 2, 3, 4, 30, 10);
    EXPECT_NE(rotate_text_atom(tilted, 50, 50, 0.0).w, tilted.w);
}

TEST(Orientation, CanonicalizeTurnsOnlyBeyondHalfDegree) {
    const BBox box{0, 0, 100, 40};
    const std::vector<LineSegment> lines{{{50, 0}, {50, 40}, 3}};
    const auto at = [&](double angle) {
        return std::vector<Atom>{text_atom("8", 40, 10, 10, 10, angle, 10)};
    };
    const CanonicalContent flat = canonicalize_bbox_content(box, at(0.4), lines);
    EXPECT_EQ(flat.source_angle, 0.0);
    EXPECT_EQ(flat.work_bbox, box);
    EXPECT_EQ(flat.text_atoms, at(0.4));
    const CanonicalContent tilted = canonicalize_bbox_content(box, at(0.6), lines);
    EXPECT_EQ(tilted.source_angle, 0.6);
    EXPECT_NEAR(tilted.text_atoms[0].angle, 0.0, 1e-12);

    // A vertical dimension: the vertical line of the box becomes horizontal, the line
    // id survives, the working box is the turned box's hull.
    const CanonicalContent up = canonicalize_bbox_content(box, at(-90), lines);
    EXPECT_EQ(up.source_angle, -90.0);
    ASSERT_EQ(up.lines.size(), 1u);
    EXPECT_NEAR(up.lines[0].p1.y, up.lines[0].p2.y, 1e-9);
    EXPECT_EQ(up.lines[0].lid, 3);
    EXPECT_NEAR(up.work_bbox.x0, 30, 1e-9);
    EXPECT_NEAR(up.work_bbox.x1, 70, 1e-9);
    EXPECT_NEAR(up.work_bbox.y0, -30, 1e-9);
    EXPECT_NEAR(up.work_bbox.y1, 70, 1e-9);
    // No text: nothing turns.
    EXPECT_EQ(canonicalize_bbox_content(box, {}, lines).source_angle, 0.0);
    // The pass form returns the given angle as it is, not normalised.
    EXPECT_EQ(canonicalize_pass_content(box, at(270), lines, 270).source_angle, 270);
}

TEST(OrientedBox, CornersHullAndRoundTrip) {
    const OrientedBox up{100, 50, 40, 10, -90};
    EXPECT_FALSE(up.is_axis_aligned());
    const auto c = up.corners();
    EXPECT_NEAR(c[0].x, 95, 1e-9); // text start at the bottom, glyph-top side on the left
    EXPECT_NEAR(c[0].y, 70, 1e-9);
    const BBox hull = up.aabb();
    EXPECT_NEAR(hull.x0, 95, 1e-9);
    EXPECT_NEAR(hull.x1, 105, 1e-9);
    EXPECT_NEAR(hull.y0, 30, 1e-9);
    EXPECT_NEAR(hull.y1, 70, 1e-9);
    EXPECT_FALSE((OrientedBox{0, 0, 1, 1, 180}).is_axis_aligned());
    EXPECT_TRUE((OrientedBox{0, 0, 1, 1, -0.4}).is_axis_aligned());
    // The small angle of an axis-aligned box is ignored.
    const auto flat = OrientedBox{10, 10, 4, 2, 0.3}.corners();
    EXPECT_EQ(flat[0].x, 8);
    EXPECT_EQ(flat[0].y, 9);

    // A box found in the working area goes back rigidly: a -90 pass pivoting at (50, 20).
    const BBox canon{40, 15, 80, 25}; // centre (60, 20)
    const OrientedBox back = oriented_box_from_canon_aabb(canon, 50, 20, -90);
    EXPECT_NEAR(back.cx, 50, 1e-9);
    EXPECT_NEAR(back.cy, 10, 1e-9);
    EXPECT_EQ(back.w, 40);
    EXPECT_EQ(back.h, 10);
    EXPECT_EQ(back.angle, -90);
    const OrientedBox degenerate = oriented_box_from_canon_aabb({5, 5, 5, 5}, 0, 0, 30);
    EXPECT_EQ(degenerate.w, 1e-6);
    const OrientedBox from = OrientedBox::from_aabb({10, 20, 10, 30});
    EXPECT_EQ(from.w, 1e-6);
    EXPECT_EQ(from.h, 10);
    EXPECT_EQ(from.cx, 10);
}

TEST(OrientedBox, Shrink) {
    const OrientedBox box{10, 20, 40, 10, -90};
    const OrientedBox s = shrink_oriented_box(box, 10, 5);
    EXPECT_NEAR(s.w, 39, 1e-12);
    EXPECT_NEAR(s.h, 9, 1e-12);
    EXPECT_EQ(s.cx, 10);
    EXPECT_EQ(s.angle, -90);
    const OrientedBox big = shrink_oriented_box(box, 10, 60);
    EXPECT_NEAR(big.w, 28, 1e-12);
    EXPECT_EQ(big.h, 1e-6);
    EXPECT_EQ(shrink_oriented_box(box, 0, 5), box);
    EXPECT_EQ(shrink_oriented_box(box, 10, 0), box);
}

TEST(OrientedBox, FromEntryFieldsTable) {
    const BBox bbox{0, 0, 20, 40};
    struct Case {
        double angle, cx, cy, w, h;
        OrientedBox expected;
    };
    const Case cases[] = {
        {90, 5, 5, 0, 10, {10, 20, 20, 40, 0}},   // no width: the hull, angle dropped
        {0.4, 5, 5, 30, 10, {10, 20, 20, 40, 0}}, // axis aligned
        {90, 0, 0, 30, 10, {10, 20, 30, 10, 90}}, // centre (0, 0): the bbox centre
        {-90, 7, 0, 30, 10, {7, 0, 30, 10, -90}}, // only one coordinate zero: kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oriented_box_from_entry_fields(bbox, c.angle, c.cx, c.cy, c.w, c.h), c.expected) << c.angle;
    }
    EXPECT_EQ(oriented_box_from_entry_fields(bbox), OrientedBox::from_aabb(bbox));
}

TEST(OrientedBox, BubbleGeometry) {
    const BubbleCircle b = bubble_circle_for_box({100, 50, 40, 10, 0});
    EXPECT_DOUBLE_EQ(b.diameter, 10);
    EXPECT_NEAR(b.cx, 74.2, 1e-9);
    EXPECT_NEAR(b.cy, 50, 1e-9);
    // Text running up: the bubble sits below the box.
    const BubbleCircle up = bubble_circle_for_box({100, 50, 40, 10, -90});
    EXPECT_NEAR(up.cx, 100, 1e-9);
    EXPECT_NEAR(up.cy, 75.8, 1e-9);
    EXPECT_EQ(bubble_circle_for_box({0, 0, 10, 0, 0}).diameter, 1e-6);

    struct Case {
        double d;
        const char* label;
        int px;
    };
    const Case cases[] = {{20, "7", 11}, {20, "12", 8},  {10, "12", 6},
                          {10, "7", 6},  {40, "丨", 22}, {0, "1", 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(bubble_label_font_px(c.d, c.label), c.px) << c.d << " " << c.label;
    }
}

} // namespace
} // namespace kestrona
