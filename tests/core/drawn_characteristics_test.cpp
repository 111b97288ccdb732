// Signs of tolerance frames and hole callouts drawn as lines (enhanced reading): the
// characteristic sign of a frame's first cell read by its shape, in several CAD
// styles (polyline circles of few or many pieces, thin or thick lines, any size),
// □ drawn as a square beside a number, and whole readings of generated frames where
// a plain circle or a frame border must stay geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/recognition/drawn_characteristics.h"
#include "core/recognition/drawn_square.h"
#include "tests/core/symbols_test_support.h"
#include "tests/support/atoms.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

using symbols_test::seg;
using test_support::text_atom;

constexpr double DEG = std::numbers::pi / 180.0;

// A sign drawn in a unit cell (frame height 1, y down, cell 0..1 square), scaled and
// moved, optionally drawn thick: every straight stroke as its two edges.
struct Drawing {
    double scale = 1.0;
    double thick = 0.0; // edge distance in cell heights; 0: one line per stroke
    int pieces = 48;    // pieces of a full circle
    std::vector<LineSegment> lines;

    Point at(double x, double y) const { return {100.0 + x * scale, 50.0 + y * scale}; }

    void stroke(double x1, double y1, double x2, double y2) {
        if (thick <= 0.0) {
            const Point a = at(x1, y1), b = at(x2, y2);
            lines.push_back(seg(a.x, a.y, b.x, b.y));
            return;
        }
        const double len = std::hypot(x2 - x1, y2 - y1);
        const double nx = -(y2 - y1) / len * thick / 2.0, ny = (x2 - x1) / len * thick / 2.0;
        for (const double side : {1.0, -1.0}) {
            const Point a = at(x1 + side * nx, y1 + side * ny), b = at(x2 + side * nx, y2 + side * ny);
            lines.push_back(seg(a.x, a.y, b.x, b.y));
        }
    }

    void arc(double cx, double cy, double r, double from_deg, double to_deg) {
        const int n = std::max(4, static_cast<int>(pieces * std::abs(to_deg - from_deg) / 360.0));
        for (const double rr :
             thick > 0.0 ? std::vector<double>{r + thick / 2, r - thick / 2} : std::vector<double>{r}) {
            for (int i = 0; i < n; ++i) {
                const double a0 = (from_deg + (to_deg - from_deg) * i / n) * DEG;
                const double a1 = (from_deg + (to_deg - from_deg) * (i + 1) / n) * DEG;
                const Point p = at(cx + rr * std::cos(a0), cy - rr * std::sin(a0));
                const Point q = at(cx + rr * std::cos(a1), cy - rr * std::sin(a1));
                lines.push_back(seg(p.x, p.y, q.x, q.y));
            }
        }
    }
    void circle(double cx, double cy, double r) { arc(cx, cy, r, 0.0, 360.0); }

    std::vector<int> all() const {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            out.push_back(i);
        }
        return out;
    }
};

using Draw = void (*)(Drawing&);

struct SignShape {
    const char* expected;
    Draw draw;
};

const SignShape SHAPES[] = {
    {"◎", [](Drawing& d) { d.circle(0.5, 0.5, 0.35), d.circle(0.5, 0.5, 0.2); }},
    {"○", [](Drawing& d) { d.circle(0.5, 0.5, 0.35); }},
    {"⌖",
     [](Drawing& d) {
         d.circle(0.5, 0.5, 0.25);
         d.stroke(0.1, 0.5, 0.9, 0.5);
         d.stroke(0.5, 0.1, 0.5, 0.9);
     }},
    {"⌭",
     [](Drawing& d) {
         d.circle(0.5, 0.5, 0.22);
         const double ox = 0.22 / std::sin(60 * DEG);
         d.stroke(0.5 - ox - 0.2, 0.85, 0.5 - ox + 0.2, 0.15);
         d.stroke(0.5 + ox - 0.2, 0.85, 0.5 + ox + 0.2, 0.15);
     }},
    {"⌒", [](Drawing& d) { d.arc(0.5, 0.65, 0.35, 0.0, 180.0); }},
    {"⌓",
     [](Drawing& d) {
         d.arc(0.5, 0.65, 0.35, 0.0, 180.0);
         d.stroke(0.15, 0.65, 0.85, 0.65);
     }},
    {"—", [](Drawing& d) { d.stroke(0.15, 0.5, 0.85, 0.5); }},
    {"∥",
     [](Drawing& d) {
         d.stroke(0.2, 0.85, 0.5, 0.15);
         d.stroke(0.5, 0.85, 0.8, 0.15);
     }},
    {"⊥",
     [](Drawing& d) {
         d.stroke(0.15, 0.85, 0.85, 0.85);
         d.stroke(0.5, 0.85, 0.5, 0.15);
     }},
    {"∠",
     [](Drawing& d) {
         d.stroke(0.15, 0.85, 0.85, 0.85);
         d.stroke(0.15, 0.85, 0.8, 0.3);
     }},
    {"⌯",
     [](Drawing& d) {
         d.stroke(0.3, 0.25, 0.7, 0.25);
         d.stroke(0.1, 0.5, 0.9, 0.5);
         d.stroke(0.3, 0.75, 0.7, 0.75);
     }},
    {"⏥",
     [](Drawing& d) {
         d.stroke(0.3, 0.25, 0.9, 0.25);
         d.stroke(0.1, 0.75, 0.7, 0.75);
         d.stroke(0.1, 0.75, 0.3, 0.25);
         d.stroke(0.7, 0.75, 0.9, 0.25);
     }},
    {"↗",
     [](Drawing& d) {
         d.stroke(0.2, 0.85, 0.75, 0.2);
         d.stroke(0.75, 0.2, 0.52, 0.27);
         d.stroke(0.75, 0.2, 0.7, 0.44);
     }},
    {"⌰",
     [](Drawing& d) {
         d.stroke(0.1, 0.85, 0.9, 0.85);
         for (const double x : {0.1, 0.45}) {
             d.stroke(x, 0.85, x + 0.4, 0.2);
             d.stroke(x + 0.4, 0.2, x + 0.2, 0.26);
             d.stroke(x + 0.4, 0.2, x + 0.36, 0.42);
         }
     }},
    // Not characteristic signs: a plus, a diameter sign, a letter-like hook, a dot.
    {"",
     [](Drawing& d) {
         d.stroke(0.15, 0.5, 0.85, 0.5);
         d.stroke(0.5, 0.15, 0.5, 0.85);
     }},
    {"",
     [](Drawing& d) {
         d.circle(0.5, 0.5, 0.3);
         d.stroke(0.25, 0.95, 0.75, 0.05);
     }},
    {"",
     [](Drawing& d) {
         d.stroke(0.3, 0.9, 0.3, 0.1);
         d.arc(0.3, 0.3, 0.2, -90.0, 90.0);
     }},
    {"", [](Drawing& d) { d.circle(0.5, 0.5, 0.05); }},
};

// Catches: a characteristic sign lost (or misread as another) when drawn at another
// size, with thick lines or with coarse circles, and ink that is no sign read as one.
TEST(DrawnCharacteristics, EachSignByItsShapeInEveryStyle) {
    const struct {
        const char* name;
        double scale, thick;
        int pieces;
    } styles[] = {
        {"SolidWorks thin, fine circles", 12.0, 0.0, 64},
        {"small frame, coarse circles", 4.0, 0.0, 24},
        {"large frame", 40.0, 0.0, 48},
        {"thick lines drawn as outlines", 12.0, 0.05, 48},
    };
    for (const auto& style : styles) {
        for (const SignShape& shape : SHAPES) {
            SCOPED_TRACE(std::string(style.name) + ": " + (*shape.expected ? shape.expected : "(none)"));
            Drawing d;
            d.scale = style.scale;
            d.thick = style.thick;
            d.pieces = style.pieces;
            shape.draw(d);
            assign_line_ids(d.lines);
            EXPECT_EQ(characteristic_sign(d.lines, d.all(), style.scale), shape.expected);
        }
    }
}

// A frame of height h at (x, y): outer rectangle, dividers after the sign cell and
// the value cell, as symbol pass atoms.
Atom divider_atom(double x, double y, double h) {
    Atom a;
    a.kind = AtomKind::Symbol;
    a.value = "丨";
    a.x = x;
    a.y = y;
    a.w = 1e-6;
    a.h = h;
    a.angle = 90.0;
    a.font_size = h;
    return a;
}

// Catches: the sign of a frame's first cell left out or placed after the value, and
// its segments left for other finders.
TEST(DrawnCharacteristics, SignInTheFirstCellBeforeTheFirstDivider) {
    Drawing d;
    d.scale = 20.0;
    SHAPES[0].draw(d); // ◎ in the cell 100..120 × 50..70
    const std::size_t sign_lines = d.lines.size();
    assign_line_ids(d.lines);
    const std::vector<Atom> dividers = {divider_atom(121.0, 50.0, 20.0), divider_atom(170.0, 50.0, 20.0)};
    const std::vector<Atom> text = {text_atom("0,02", 130.0, 53.0, 25.0, 14.0, 0.0, 12.0),
                                    text_atom("A", 175.0, 53.0, 9.0, 14.0, 0.0, 12.0)};
    LineIdSet consumed;
    const std::vector<Atom> found = detect_drawn_characteristics(d.lines, dividers, text, 0, consumed);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value, "◎");
    EXPECT_LT(found[0].x1(), 121.0);
    EXPECT_DOUBLE_EQ(found[0].y, 53.0) << "on the row of the frame's text";
    EXPECT_EQ(consumed.size(), sign_lines);

    // The same circles with no divider beside them (a hole with its centre) stay geometry.
    LineIdSet none;
    EXPECT_TRUE(detect_drawn_characteristics(d.lines, {}, text, 0, none).empty());
    EXPECT_TRUE(none.empty());
}

// Catches: □ lost before a number or after a unit, its outline read as two signs, and
// a box around a value, a far or a feature-sized square read as □.
TEST(DrawnSquare, SquareBesideANumber) {
    const struct {
        const char* name;
        double side;        // in text sizes
        double gap;         // from the square to the text, in text sizes
        bool text_after;    // the number follows the square ("□7.25"); else "63mm □"
        bool outline;       // drawn as its outline: two nested squares
        const char* inside; // text inside the square ("" for none)
        std::size_t expected;
    } cases[] = {
        {"before a number", 0.75, 0.2, true, false, "", 1},
        {"outline before a number", 0.75, 0.2, true, true, "", 1},
        {"after a unit", 0.6, 0.3, false, false, "", 1},
        {"the sign read once more inside", 0.75, 0.2, true, true, "a", 1},
        {"a box around a value", 0.75, 0.2, true, false, "50.5", 0},
        {"far from the number", 0.75, 4.0, true, false, "", 0},
        {"as large as a feature", 3.0, 0.2, true, false, "", 0},
    };
    for (const double scale : {1.0, 5.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const double size = 10.0 * scale;
            const double s = c.side * size;
            const double x0 = 100.0 * scale, cy = 200.0 * scale;
            std::vector<LineSegment> lines;
            const auto square = [&](double x, double y, double side) {
                lines.push_back(seg(x, y, x + side, y));
                lines.push_back(seg(x + side, y, x + side, y + side));
                lines.push_back(seg(x + side, y + side, x, y + side));
                lines.push_back(seg(x, y + side, x, y));
            };
            square(x0, cy - s / 2, s);
            if (c.outline) {
                square(x0 + 0.1 * s, cy - 0.4 * s, 0.8 * s);
            }
            assign_line_ids(lines);
            std::vector<Atom> text;
            if (c.text_after) {
                text.push_back(text_atom("7.25", x0 + s + c.gap * size, cy - 0.6 * size, 2.2 * size,
                                         1.2 * size, 0.0, size));
            } else {
                text.push_back(text_atom("63mm", x0 - c.gap * size - 2.5 * size, cy - 0.6 * size, 2.5 * size,
                                         1.2 * size, 0.0, size));
            }
            if (*c.inside) {
                text.push_back(
                    text_atom(c.inside, x0 + 0.2 * s, cy - 0.3 * s, 0.6 * s, 0.6 * s, 0.0, 0.6 * s));
            }
            LineIdSet consumed;
            const CoveringSigns found = detect_drawn_squares(lines, text, 0, consumed);
            ASSERT_EQ(found.atoms.size(), c.expected);
            if (c.expected == 1) {
                EXPECT_EQ(found.atoms[0].value, "□");
                EXPECT_EQ(consumed.size(), lines.size()) << "every edge consumed";
                EXPECT_EQ(found.covered_text.size(), *c.inside ? 1u : 0u);
            }
        }
    }
}

class DrawnCharacteristicsPdf : public test_support::ReadingTest {
  protected:
    DrawnCharacteristicsPdf() : ReadingTest("drawn_characteristics") {}
};

// Catches: a frame with a drawn ◎ (polyline or curve-free thick outline) read without
// its sign or with the sign out of order, a frame whose first cell holds a plain
// circle of another size read as a sign, and strict mode touched.
TEST_F(DrawnCharacteristicsPdf, FrameWithADrawnSign) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    struct Placed {
        const char* name;
        BBox box;
        const char* enhanced;
    };
    std::vector<Placed> placed;
    const auto frame = [&](double x, double y, const char* value, Draw sign) {
        const double h = 20.0;
        page.rect({x, y, x + 100.0, y + h}, 0.5);
        page.line({x + 22.0, y}, {x + 22.0, y + h}, 0.5);
        page.line({x + 78.0, y}, {x + 78.0, y + h}, 0.5);
        page.text(value, {x + 28.0, y + 15.0}, 12.0);
        page.text("A", {x + 85.0, y + 15.0}, 12.0);
        Drawing d;
        d.scale = 20.0;
        sign(d);
        for (const LineSegment& l : d.lines) {
            page.line({l.p1.x - 100.0 + x + 1.0, l.p1.y - 50.0 + y},
                      {l.p2.x - 100.0 + x + 1.0, l.p2.y - 50.0 + y}, 0.4);
        }
        return BBox{x - 3.0, y - 3.0, x + 103.0, y + h + 3.0};
    };
    placed.push_back({"concentricity", frame(100, 100, "0,02", SHAPES[0].draw), "◎丨0,02丨A"});
    placed.push_back({"perpendicularity", frame(100, 160, "0,05", SHAPES[8].draw), "⊥丨0,05丨A"});
    placed.push_back({"parallelism", frame(100, 220, "0,1", SHAPES[7].draw), "∥丨0,1丨A"});
    const auto file = dir_ / "drawn_frames.pdf";
    pdf.save(file);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        std::string enhanced = read(file, p.box, RecognitionMode::Enhanced);
        std::erase(enhanced, ' ');
        EXPECT_EQ(enhanced, p.enhanced);
        const std::string sign = std::string(p.enhanced).substr(0, 3); // the first character
        EXPECT_EQ(read(file, p.box, RecognitionMode::Strict).find(sign), std::string::npos);
    }
}

// A circle as the four cubic curves CAD exports write (FreeCAD, AutoCAD).
void bezier_circle(fixture::PageBuilder& page, Point c, double r, double width) {
    constexpr double K = 0.5522847498;
    const double k = K * r;
    page.bezier({c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}, width);
    page.bezier({c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}, width);
    page.bezier({c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}, width);
    page.bezier({c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}, width);
}

// Catches: signs drawn with curves (a Bézier circle) invisible to the drawn-sign
// finders, and a hole drawn with curves beside its size read as a sign.
TEST_F(DrawnCharacteristicsPdf, SignsDrawnWithCurves) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    struct Placed {
        const char* name;
        BBox box;
        const char* with_curves;
        const char* without;
    };
    std::vector<Placed> placed;
    // Ø6,50: a curve circle and a slash before the number.
    page.text("6,50", {120, 100}, 11.0);
    bezier_circle(page, {114.1, 96.1}, 3.7, 0.5);
    page.line({111.98, 101.34}, {116.22, 90.86}, 0.5);
    placed.push_back({"diameter", {104, 86, 150, 106}, "φ6,50", "6,50"});
    // 30°: the degree sign a small curve circle.
    page.text("30", {300, 100}, 11.0);
    bezier_circle(page, {314.6, 93.0}, 1.6, 0.5);
    placed.push_back({"degree", {295, 86, 322, 105}, "30°", "30"});
    // ◎ in a frame's first cell, each ring of curves.
    const double fx = 100, fy = 160, h = 20;
    page.rect({fx, fy, fx + 100, fy + h}, 0.5);
    page.line({fx + 22, fy}, {fx + 22, fy + h}, 0.5);
    page.line({fx + 78, fy}, {fx + 78, fy + h}, 0.5);
    page.text("0,02", {fx + 28, fy + 15}, 12.0);
    page.text("A", {fx + 85, fy + 15}, 12.0);
    bezier_circle(page, {fx + 11, fy + 10}, 7.0, 0.4);
    bezier_circle(page, {fx + 11, fy + 10}, 4.0, 0.4);
    placed.push_back({"concentricity", {fx - 3, fy - 3, fx + 103, fy + h + 3}, "◎丨0,02丨A", "丨0,02丨A"});
    // A hole of the part drawn with curves, its size beside it.
    bezier_circle(page, {400, 300}, 18.0, 0.7);
    page.text("12", {425, 304}, 11.0);
    placed.push_back({"hole beside a number", {375, 275, 445, 325}, "12", "12"});
    const auto file = dir_ / "curve_signs.pdf";
    pdf.save(file);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        RecognitionRequest r = request(RecognitionMode::Enhanced);
        std::string with_curves = recognize(file, p.box, r).text;
        r.options.enhanced_levers &= ~LEVER_CURVE_SIGNS;
        std::string without = recognize(file, p.box, r).text;
        std::erase(with_curves, ' ');
        std::erase(without, ' ');
        EXPECT_EQ(with_curves, p.with_curves);
        EXPECT_EQ(without, p.without);
    }
}

// Catches: a modifier letter in a drawn circle (polyline or curves) read as a plain
// letter or twice, and balloons (a number or another letter in a circle, a circle
// with nothing beside it) read as modifiers.
TEST_F(DrawnCharacteristicsPdf, ModifierLetterInADrawnCircle) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    struct Placed {
        const char* name;
        BBox box;
        const char* enhanced;
    };
    std::vector<Placed> placed;
    const auto polyline_circle = [&](Point c, double r) {
        std::vector<Point> pts;
        for (int i = 0; i <= 40; ++i) {
            pts.push_back({c.x + r * std::cos(i * 9.0 * DEG), c.y + r * std::sin(i * 9.0 * DEG)});
        }
        page.polyline(pts, false, 0.4);
    };
    // "Ⓟ45.80": P inside a circle of 1.6 letter sizes, the value after it.
    const auto modifier = [&](double y, const char* letter, const char* value, bool curves) {
        page.text(letter, {103.5, y + 4.0}, 11.0, 0.0,
                  fixture::Font::helvetica_bold()); // a symbol font of its own
        if (curves) {
            bezier_circle(page, {107.2, y}, 8.5, 0.4);
        } else {
            polyline_circle({107.2, y}, 8.5);
        }
        if (*value) {
            page.text(value, {118.0, y + 4.0}, 11.0);
        }
        return BBox{96, y - 12, 160, y + 12};
    };
    placed.push_back({"P in a polyline circle", modifier(100, "P", "45.80", false), "Ⓟ45.80"});
    placed.push_back({"M in a curve circle", modifier(150, "M", "0,02", true), "Ⓜ0,02"});
    placed.push_back({"a letter that is no modifier", modifier(200, "A", "45.80", false), "A45.80"});
    placed.push_back({"a balloon with its number", modifier(250, "7", "", false), "7"});
    placed.push_back({"a lone circled letter", modifier(300, "P", "", false), "P"});
    const auto file = dir_ / "drawn_modifiers.pdf";
    pdf.save(file);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        std::string enhanced = read(file, p.box, RecognitionMode::Enhanced);
        std::erase(enhanced, ' ');
        EXPECT_EQ(enhanced, p.enhanced);
    }
}

} // namespace
} // namespace kestrona
