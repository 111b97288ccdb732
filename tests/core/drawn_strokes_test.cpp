// Signs drawn as a few strokes: ± as a plus over a bar before a number, ⌵ as an
// upward V before a diameter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

} // namespace
} // namespace kestrona
