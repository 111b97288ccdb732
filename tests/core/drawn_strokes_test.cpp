// Signs drawn as a few strokes: ± as a plus over a bar before a number, ⌵ as an
// upward V before a diameter, ⌴ as an open-topped box, depth as a plain ↓.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/recognition/drawn_callout_signs.h"
#include "core/recognition/drawn_countersink.h"
#include "core/recognition/drawn_plus_minus.h"
#include "tests/core/symbols_test_support.h"
#include "tests/support/atoms.h"

namespace kestrona {
namespace {

using symbols_test::seg;
using test_support::text_atom;

// The three strokes of a ± of stroke length `l` with its crossing at (cx, cy), the
// bar `drop` lengths beneath, numbered.
std::vector<LineSegment> plus_minus(double cx, double cy, double l, double drop, bool with_bar = true) {
    std::vector<LineSegment> lines = {seg(cx - l / 2, cy, cx + l / 2, cy),
                                      seg(cx, cy + l / 2, cx, cy - l / 2)};
    if (with_bar) {
        lines.push_back(seg(cx - l / 2, cy + drop * l, cx + l / 2, cy + drop * l));
    }
    assign_line_ids(lines);
    return lines;
}

// Catches: a ± drawn as strokes left out (SolidWorks general-tolerance notes), a
// plus, a sign far from its number or one as large as a part feature read as ±.
TEST(DrawnPlusMinus, PlusOverABarBeforeANumber) {
    const struct {
        const char* name;
        double scale; // the whole drawing scaled (any text size)
        double length, drop, gap;
        bool bar;
        std::size_t expected;
    } cases[] = {
        {"SolidWorks note", 1.0, 6.1, 1.0, 1.0, true, 1},
        {"large text", 4.0, 6.1, 1.0, 1.0, true, 1},
        {"bar close under", 1.0, 6.1, 0.6, 1.0, true, 1},
        {"plus only", 1.0, 6.1, 1.0, 1.0, false, 0},
        {"bar far below", 1.0, 6.1, 2.0, 1.0, true, 0},
        {"far from the number", 1.0, 6.1, 1.0, 20.0, true, 0},
        {"as large as a feature", 1.0, 30.0, 1.0, 1.0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double s = c.scale;
        const double l = c.length * s;
        const double size = 10.0 * s;
        std::vector<LineSegment> lines = plus_minus(100 * s, 200 * s, l, c.drop, c.bar);
        const double text_x = 100 * s + l / 2 + c.gap * s;
        const std::vector<Atom> texts = {
            text_atom("0.002", text_x, 200 * s - 4 * s, 25 * s, 12 * s, 0.0, size)};
        LineIdSet consumed;
        const std::vector<Atom> found = detect_drawn_plus_minus(lines, texts, 0, consumed);
        ASSERT_EQ(found.size(), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(found[0].value, "±");
            EXPECT_LT(found[0].x1(), texts[0].x0() + 0.01) << "before its number";
            EXPECT_EQ(consumed.size(), 3u) << "its strokes consumed";
        }
    }
}

// Catches: a countersink drawn as a V left out of a hole callout, a V that is a
// chamfer mark, an arrowhead or a too-wide angle read as ⌵.
TEST(DrawnCountersink, UpwardVBeforeADiameter) {
    const struct {
        const char* name;
        double scale;
        double half_opening; // degrees from the vertical
        const char* next;
        bool upward;
        std::size_t expected;
    } cases[] = {
        {"90° V before φ", 1.0, 45.0, "φ5.6", true, 1},
        {"small text", 0.3, 45.0, "φ5.6", true, 1},
        {"before a number", 1.0, 40.0, "5.6", true, 1},
        {"downward (an arrowhead)", 1.0, 45.0, "φ5.6", false, 0},
        {"wide open", 1.0, 70.0, "φ5.6", true, 0},
        {"before a word", 1.0, 45.0, "THRU", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double s = c.scale;
        const double l = 10.0 * s;
        const double r = c.half_opening * 3.14159265358979323846 / 180.0;
        const double vx = 100 * s;
        const double vy = c.upward ? 210 * s : 200 * s;
        const double dy = (c.upward ? -1.0 : 1.0) * l * std::cos(r);
        std::vector<LineSegment> lines = {seg(vx - l * std::sin(r), vy + dy, vx, vy),
                                          seg(vx, vy, vx + l * std::sin(r), vy + dy)};
        assign_line_ids(lines);
        const std::vector<Atom> next = {
            text_atom(c.next, vx + l * std::sin(r) + 1.0 * s, 198 * s, 25 * s, 13 * s, 0.0, 10.0 * s)};
        LineIdSet consumed;
        const std::vector<Atom> found = detect_drawn_countersinks(lines, next, 0, consumed);
        ASSERT_EQ(found.size(), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(found[0].value, "⌵");
            EXPECT_EQ(consumed.size(), 2u);
        }
    }
}

// Catches: a counterbore drawn as an open box left out of a hole callout, and a
// closed box (a frame around a value), a box before a word or one as large as a part
// feature read as ⌴.
TEST(DrawnCounterbore, OpenBoxBeforeADiameter) {
    const struct {
        const char* name;
        double scale, width, height; // in text sizes
        bool lid;
        const char* next;
        std::size_t expected;
    } cases[] = {
        {"before φ", 1.0, 0.8, 0.6, false, "φ10.5", 1},
        {"large text, before a number", 4.0, 0.7, 0.7, false, "10.5", 1},
        {"closed box", 1.0, 0.8, 0.6, true, "φ10.5", 0},
        {"before a word", 1.0, 0.8, 0.6, false, "THRU", 0},
        {"as large as a feature", 1.0, 4.0, 3.0, false, "φ10.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double size = 10.0 * c.scale;
        const double x = 100 * c.scale, base = 205 * c.scale;
        const double w = c.width * size, h = c.height * size;
        std::vector<LineSegment> lines = {seg(x, base - h, x, base), seg(x, base, x + w, base),
                                          seg(x + w, base, x + w, base - h)};
        if (c.lid) {
            lines.push_back(seg(x, base - h, x + w, base - h));
        }
        assign_line_ids(lines);
        const std::vector<Atom> next = {
            text_atom(c.next, x + w + 0.2 * size, base - 0.9 * size, 3.0 * size, 1.2 * size, 0.0, size)};
        LineIdSet consumed;
        const std::vector<Atom> found = detect_drawn_counterbores(lines, next, 0, consumed);
        ASSERT_EQ(found.size(), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(found[0].value, "⌴");
            EXPECT_EQ(consumed.size(), 3u);
        }
    }
}

// Catches: depth drawn as a plain arrow left out ("M3 ↓10"), and a leader arrow (long,
// or ending in a line), an upward arrow or an arrow before a word read as depth.
TEST(DrawnDepthArrow, PlainArrowBeforeANumber) {
    const struct {
        const char* name;
        double scale, stem; // stem in text sizes
        bool pointing_down, leader;
        const char* next;
        std::size_t expected;
    } cases[] = {
        {"before a depth", 1.0, 0.8, true, false, "10", 1},
        {"small text", 0.3, 0.8, true, false, "7.5", 1},
        {"long leader arrow", 1.0, 3.0, true, false, "10", 0},
        {"arrow leaving a leader line", 1.0, 0.8, true, true, "10", 0},
        {"pointing up", 1.0, 0.8, false, false, "10", 0},
        {"before a word", 1.0, 0.8, true, false, "THRU", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double size = 10.0 * c.scale;
        const double x = 100 * c.scale, mid = 200 * c.scale;
        const double l = c.stem * size;
        const double dir = c.pointing_down ? 1.0 : -1.0;
        const Point tip{x, mid + dir * l / 2}, top{x, mid - dir * l / 2};
        std::vector<LineSegment> lines = {seg(top.x, top.y, tip.x, tip.y),
                                          seg(tip.x, tip.y, tip.x - 0.15 * l, tip.y - dir * 0.3 * l),
                                          seg(tip.x, tip.y, tip.x + 0.15 * l, tip.y - dir * 0.3 * l)};
        if (c.leader) {
            lines.push_back(seg(top.x, top.y, top.x + 3 * size, top.y - 2 * size));
        }
        assign_line_ids(lines);
        const std::vector<Atom> next = {text_atom(c.next, x + 0.15 * l + 0.15 * size, mid - 0.6 * size,
                                                  1.5 * size, 1.2 * size, 0.0, size)};
        LineIdSet consumed;
        const std::vector<Atom> found = detect_drawn_depth_arrows(lines, next, 0, consumed);
        ASSERT_EQ(found.size(), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(found[0].value, "↧");
            EXPECT_EQ(consumed.size(), 3u);
        }
    }
}

} // namespace
} // namespace kestrona
