// Signs drawn as segment chains (diameter, degree, parentheses) in the enhanced
// reading: the shape rules on prepared segments, the lone diameter sign joined to its
// number, and whole readings of small drawings where real geometry (holes, centre
// marks) must stay geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/recognition/path_symbols.h"
#include "core/recognition/prefix_signs.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

constexpr double DEG = std::numbers::pi / 180.0;

std::vector<Point> circle_points(Point c, double r, int n, double from_deg = 0.0, double to_deg = 360.0) {
    std::vector<Point> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = (from_deg + (to_deg - from_deg) * i / n) * DEG;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// A stroke of `length` through `c`, leaning `lean` degrees from the reading direction
// (y up: 68 leans forward like "/").
std::pair<Point, Point> stroke(Point c, double length, double lean) {
    const double dx = std::cos(lean * DEG) * length / 2.0, dy = -std::sin(lean * DEG) * length / 2.0;
    return {{c.x - dx, c.y - dy}, {c.x + dx, c.y + dy}};
}

void add_polyline(std::vector<LineSegment>& lines, const std::vector<Point>& pts) {
    for (std::size_t i = 1; i < pts.size(); ++i) {
        LineSegment l;
        l.p1 = pts[i - 1];
        l.p2 = pts[i];
        lines.push_back(l);
    }
}

void add_line(std::vector<LineSegment>& lines, std::pair<Point, Point> s) {
    LineSegment l;
    l.p1 = s.first;
    l.p2 = s.second;
    lines.push_back(l);
}

Atom text_atom(const char* value, double x0, double y0, double x1, double y1, double size) {
    Atom a;
    a.kind = AtomKind::Text;
    a.value = value;
    a.x = x0;
    a.y = y0;
    a.w = x1 - x0;
    a.h = y1 - y0;
    a.font_size = size;
    return a;
}

struct ShapeCase {
    const char* name;
    std::vector<LineSegment> lines;
    std::vector<Atom> text;
    std::vector<std::string> expected;
};

std::vector<std::string> values(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    for (const Atom& a : atoms) {
        out.push_back(a.value);
    }
    return out;
}

// The drawn diameter of a SolidWorks export: a 52-piece circle 0.67× the text size,
// crossed by a stroke 1.5× its diameter, just before "6,50".
std::vector<LineSegment> diameter_sign(Point c, double r, int pieces, double slash_ratio, double lean) {
    std::vector<LineSegment> lines;
    add_polyline(lines, circle_points(c, r, pieces));
    add_line(lines, stroke(c, slash_ratio * 2.0 * r, lean));
    return lines;
}

// Catches: circles, arcs and strokes of real geometry read as signs (holes, centre
// marks, lone circles, shapes far from text or beside words), and drawn signs missed.
TEST(DrawnSymbols, ShapeRulesAgainstTheAdjacentText) {
    const Atom value = text_atom("6,50 ", 106.0, 93.0, 130.0, 106.5, 11.0);
    auto with = [](std::vector<LineSegment> a, const std::vector<LineSegment>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<LineSegment> cross = diameter_sign({100, 100}, 3.7, 52, 1.5, 0.0);
    add_line(cross, stroke({100, 100}, 11.0, 90.0));
    std::vector<LineSegment> octagon;
    add_polyline(octagon, circle_points({137.0, 92.0}, 1.5, 8, 22.5, 382.5));
    std::vector<LineSegment> low_octagon;
    add_polyline(low_octagon, circle_points({137.0, 104.0}, 1.5, 8, 22.5, 382.5));
    std::vector<LineSegment> parens;
    add_polyline(parens, circle_points({110.0, 99.5}, 14.0, 8, 152.0, 208.0)); // bulges left, x ≈ 97.6
    add_polyline(parens, circle_points({104.0, 99.5}, 14.0, 8, -28.0, 28.0));  // bulges right, x ≈ 116.4
    std::vector<LineSegment> one_paren;
    add_polyline(one_paren, circle_points({110.0, 99.5}, 14.0, 8, 152.0, 208.0));
    const Atom fifteen = text_atom("15", 100.0, 93.0, 114.0, 106.0, 11.0);
    // ↧: stem 8 long, bar across its upper end, arrowhead at its lower end.
    auto depth = [](double scale, bool bar_at_tip) {
        std::vector<LineSegment> lines;
        auto at = [&](double u, double v) { return Point{100.0 + u * scale, 92.0 + v * scale}; };
        add_line(lines, {at(0, 0), at(0, 8)});
        add_line(lines, bar_at_tip ? std::pair{at(-4, 8), at(4, 8)} : std::pair{at(-4, 0), at(4, 0)});
        add_line(lines, {at(-2.8, 4.5), at(0, 8)});
        add_line(lines, {at(2.8, 4.5), at(0, 8)});
        return lines;
    };
    const Atom words = text_atom("完全贯穿", 106.0, 90.0, 150.0, 103.0, 12.4);
    const Atom five = text_atom("5", 128.7, 88.0, 135.3, 102.5, 11.87);

    const std::vector<ShapeCase> cases = {
        {"diameter, fine circle", diameter_sign({100, 100}, 3.7, 52, 1.5, 68.0), {value}, {"φ"}},
        {"diameter, 12-piece circle", diameter_sign({100, 100}, 4.2, 12, 1.7, 61.0), {value}, {"φ"}},
        {"circle with a short stroke, too large for a degree",
         with(diameter_sign({100, 100}, 3.7, 52, 0.5, 68.0), {}),
         {value},
         {}},
        {"centre mark cross", cross, {value}, {}},
        {"upright stroke", diameter_sign({100, 100}, 3.7, 52, 1.5, 90.0), {value}, {}},
        {"backward stroke", diameter_sign({100, 100}, 3.7, 52, 1.5, 112.0), {value}, {}},
        {"stroke too long", diameter_sign({100, 100}, 3.7, 52, 2.5, 68.0), {value}, {}},
        {"hole: circle far larger than the text", diameter_sign({70, 100}, 20.0, 64, 1.5, 68.0), {value}, {}},
        {"too far from the text", diameter_sign({70, 100}, 3.7, 52, 1.5, 68.0), {value}, {}},
        {"before a word",
         diameter_sign({100, 100}, 3.7, 52, 1.5, 68.0),
         {text_atom("A", 106.0, 93.0, 114.0, 106.5, 11.0)},
         {}},
        {"off the text's row", diameter_sign({100, 115}, 3.7, 52, 1.5, 68.0), {value}, {}},
        {"degree at the upper right of a number", octagon, {five}, {"°"}},
        {"small circle at the lower right", low_octagon, {five}, {}},
        {"small circle after a word", octagon, {text_atom("A", 128.7, 88.0, 135.3, 102.5, 11.87)}, {}},
        {"parentheses around a number", parens, {fifteen}, {"(", ")"}},
        {"a lone arc", one_paren, {fifteen}, {}},
        {"depth sign before words", depth(1.0, false), {words}, {"↧"}},
        {"arrow ending on a line (dimension arrow)", depth(1.0, true), {words}, {}},
        {"depth shape far larger than the text",
         depth(5.0, false),
         {text_atom("完全贯穿", 126.0, 90.0, 170.0, 103.0, 12.4)},
         {}},
        {"no text", diameter_sign({100, 100}, 3.7, 52, 1.5, 68.0), {}, {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineSegment> lines = c.lines;
        assign_line_ids(lines);
        LineIdSet consumed;
        const std::vector<Atom> found = detect_drawn_symbols(lines, c.text, 0, consumed);
        EXPECT_EQ(values(found), c.expected);
        if (c.expected.empty()) {
            EXPECT_TRUE(consumed.empty());
        }
        for (const Atom& a : found) {
            EXPECT_EQ(a.kind, AtomKind::Symbol);
            ASSERT_FALSE(c.text.empty());
            // On the row of the text it belongs to.
            EXPECT_NEAR(a.cy(), c.text.front().cy(), 1e-9);
        }
    }
}

// Catches: a diameter sign of another CAD style (a slash that ends at the ring, one
// leaning further) missed with the styles on, read without them, or the widened rule
// reading a short tick or an upright stroke as a diameter.
TEST(DrawnSymbols, DiameterStylesOfOtherPrograms) {
    const Atom value = text_atom("6,50 ", 106.0, 93.0, 130.0, 106.5, 11.0);
    const struct {
        const char* name;
        double slash_ratio, lean;
        bool with_styles, found;
    } cases[] = {
        {"slash ending at the ring", 1.0, 68.0, true, true},
        {"slash ending at the ring, styles off", 1.0, 68.0, false, false},
        {"slash leaning 45°", 1.4, 45.0, true, true},
        {"slash leaning 45°, styles off", 1.4, 45.0, false, false},
        {"short tick inside the ring", 0.5, 68.0, true, false},
        {"upright stroke", 1.5, 90.0, true, false},
        {"flat stroke", 1.5, 30.0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineSegment> lines = diameter_sign({100, 100}, 3.7, 36, c.slash_ratio, c.lean);
        assign_line_ids(lines);
        LineIdSet consumed;
        const std::vector<Atom> found = detect_drawn_symbols(lines, {value}, 0, consumed, c.with_styles);
        EXPECT_EQ(values(found), c.found ? std::vector<std::string>{"φ"} : std::vector<std::string>{});
    }
}

// Catches: segments used twice (a second pass reading the same sign again) and a
// find that leaves its segments free.
TEST(DrawnSymbols, ConsumesTheSegmentsItUses) {
    std::vector<LineSegment> lines = diameter_sign({100, 100}, 3.7, 52, 1.5, 68.0);
    add_line(lines, stroke({150, 150}, 30.0, 0.0)); // unrelated geometry
    assign_line_ids(lines);
    const std::vector<Atom> text = {text_atom("6,50", 106.0, 93.0, 130.0, 106.5, 11.0)};
    LineIdSet consumed;
    const std::vector<Atom> found = detect_drawn_symbols(lines, text, 0, consumed);
    ASSERT_EQ(values(found), std::vector<std::string>{"φ"});
    EXPECT_EQ(consumed.size(), lines.size() - 1);
    EXPECT_EQ(consumed.count(*lines.back().lid), 0u);
    EXPECT_LT(found.front().x1(), 106.0);
    EXPECT_TRUE(detect_drawn_symbols(lines, text, 0, consumed).empty());
}

// Catches: a sign joined across a gap, to a word, or to the number before it.
TEST(DrawnSymbols, LoneDiameterSignJoinsTheNumberAfterIt) {
    const Atom sign = text_atom("φ", 90.0, 95.0, 96.5, 103.0, 8.2);
    auto joined = [&](const Atom& next) { return values(join_prefix_signs({sign, next})); };
    using Values = std::vector<std::string>;
    EXPECT_EQ(joined(text_atom("16(0,-0.1)", 97.0, 96.0, 120.0, 103.6, 7.6)), (Values{"φ16(0,-0.1)"}));
    EXPECT_EQ(joined(text_atom("16", 110.0, 96.0, 120.0, 103.6, 7.6)), (Values{"φ", "16"}));
    EXPECT_EQ(joined(text_atom("DIN", 97.0, 96.0, 120.0, 103.6, 7.6)), (Values{"φ", "DIN"}));
    EXPECT_EQ(joined(text_atom("16", 97.0, 110.0, 105.0, 118.0, 7.6)), (Values{"φ", "16"}));
    EXPECT_EQ(joined(text_atom("16", 80.0, 96.0, 89.5, 103.6, 7.6)), (Values{"φ", "16"}));
    const std::vector<Atom> one = join_prefix_signs({sign, text_atom("16", 97.0, 96.0, 105.0, 103.6, 7.6)});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one.front().x, 90.0);
    EXPECT_DOUBLE_EQ(one.front().y, 96.0); // on the number's line
}

class DrawnSymbolsPdf : public test_support::ReadingTest {
  protected:
    DrawnSymbolsPdf() : ReadingTest("drawn_symbols") {}
};

// Page point of the working-frame offset (u along the text, v across it, y down) from
// `origin` for text at reading angle `angle`.
Point turned(Point origin, double angle, double u, double v) {
    const double a = angle * DEG;
    return {origin.x + u * std::cos(a) - v * std::sin(a), origin.y + u * std::sin(a) + v * std::cos(a)};
}

// Catches: drawn signs lost in a whole reading (level and reading up the page), real
// holes with centre marks read as diameters, and strict mode touched.
TEST_F(DrawnSymbolsPdf, DrawnSignsAndRealGeometry) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    struct Placed {
        const char* name;
        BBox box;
        const char* strict;
        const char* enhanced;
    };
    std::vector<Placed> placed;
    for (double angle : {0.0, -90.0}) {
        // "Ø6,50": circle and slash drawn, the number as text.
        const Point origin = angle == 0.0 ? Point{120, 100} : Point{100, 300};
        page.text("6,50", origin, 11.0, angle);
        std::vector<Point> ring;
        for (const Point& p : circle_points({-5.9, -3.9}, 3.7, 40)) {
            ring.push_back(turned(origin, angle, p.x, p.y));
        }
        page.polyline(ring, false, 0.5);
        const auto [a, b] = stroke({-5.9, -3.9}, 11.3, 68.0);
        page.line(turned(origin, angle, a.x, a.y), turned(origin, angle, b.x, b.y), 0.5);
        const BBox box = angle == 0.0 ? BBox{108, 88, 150, 106} : BBox{88, 262, 106, 312};
        placed.push_back({angle == 0.0 ? "diameter level" : "diameter reading up", box, "6,50", "φ6,50"});
    }
    // "30°": the degree sign a small drawn circle.
    page.text("30", {300, 100}, 11.0);
    page.polyline(circle_points({314.6, 93.0}, 1.6, 8), false, 0.5);
    placed.push_back({"degree", {295, 86, 322, 105}, "30", "30°"});
    // A hole of the part with its centre mark, its size written beside it.
    std::vector<Point> hole = circle_points({400, 200}, 18.0, 72);
    page.polyline(hole, false, 0.7);
    page.line({376, 200}, {424, 200}, 0.35);
    page.line({400, 176}, {400, 224}, 0.35);
    page.line({385, 215}, {415, 185}, 0.35);
    page.text("12", {425, 204}, 11.0);
    placed.push_back({"hole beside a number", {375, 175, 445, 225}, "12", "12"});
    // A small circle beside a number (a drawn pin) with a cross through it.
    page.polyline(circle_points({500, 196}, 3.5, 24), false, 0.5);
    page.line({494, 196}, {506, 196}, 0.35);
    page.line({500, 190}, {500, 202}, 0.35);
    page.text("8", {506, 200}, 11.0);
    placed.push_back({"pin with centre mark", {490, 186, 520, 206}, "8", "8"});
    const auto file = dir_ / "drawn_signs.pdf";
    pdf.save(file);

    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(read(file, p.box, RecognitionMode::Strict), p.strict);
        EXPECT_EQ(read(file, p.box, RecognitionMode::Enhanced), p.enhanced);
    }
}

} // namespace
} // namespace kestrona
