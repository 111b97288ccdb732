// Lettering at a slant read as at 0°: glyphs inside a box drawn tightly around
// slanted ink (the turned em squares reach past it), and the lines of a turned
// callout in their order along the text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

using fixture::Font;

// One run of a callout in the callout's own frame: (along, down) from its origin.
struct Piece {
    const char* text;
    double along;
    double down;
};

constexpr double SIZE = 10.0;

class SlantedLettering : public test_support::ReadingTest {
  protected:
    SlantedLettering() : ReadingTest("slanted_lettering") {}

    // Draws `pieces` turned by `angle` about (300, 300), plus `others` (page runs),
    // and returns a box around the runs' middle lines grown by `margin` font sizes:
    // every glyph centre lies inside it.
    BBox draw(const std::filesystem::path& file, const std::vector<Piece>& pieces, double angle,
              double margin, const std::vector<fixture::TextRun>& others = {}) {
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        const Font font = Font::helvetica();
        const double a = angle * 3.14159265358979323846 / 180.0;
        const Point along{std::cos(a), std::sin(a)};
        const Point up{std::sin(a), -std::cos(a)};
        const double mid = (pdf.ascender(font) + pdf.descender(font)) / 2.0 * SIZE;
        BBox box{1e9, 1e9, -1e9, -1e9};
        auto grow = [&](Point p) {
            box = BBox{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                       std::max(box.y1, p.y)};
        };
        for (const Piece& piece : pieces) {
            const Point origin{300.0 + piece.along * along.x - piece.down * up.x,
                               300.0 + piece.along * along.y - piece.down * up.y};
            page.text(piece.text, origin, SIZE, angle, font);
            const double advance = pdf.text_width(font, piece.text, SIZE);
            const Point start{origin.x + mid * up.x, origin.y + mid * up.y};
            grow(start);
            grow(Point{start.x + advance * along.x, start.y + advance * along.y});
        }
        for (const fixture::TextRun& run : others) {
            page.text(run);
        }
        pdf.save(file);
        const double m = margin * SIZE;
        return BBox{box.x0 - m, box.y0 - m, box.x1 + m, box.y1 + m};
    }

    std::string read_with(const std::filesystem::path& file, const BBox& box, EnhancedLevers levers) {
        RecognitionRequest r = request(RecognitionMode::Enhanced);
        r.options.enhanced_levers = levers;
        return recognize(file, box, r).text;
    }
};

// An angle and its upper deviation a line above, the lower one on the nominal's
// line with its sign a text of its own (as CAD exports write them).
const std::vector<Piece> ANGLE_STACK = {{"60°", 0, 0}, {"0°", 20, -SIZE}, {"-", 20, 0}, {"0.05°", 24, 0}};

// Catches: a glyph whose turned em square crosses a tight box dropped (the stack
// falls apart), lettering outside the box taken because its hull reaches in, the
// rule applied to lettering on an axis.
TEST_F(SlantedLettering, TightBoxAroundSlantedInkKeepsItsGlyphs) {
    for (const double angle : {30.0, 45.0, 60.0, -30.0, 120.0}) {
        SCOPED_TRACE(angle);
        const auto file = dir_ / ("stack " + std::to_string(angle) + ".pdf");
        // A neighbour right after the callout, its glyph centres outside the box.
        const double a = angle * 3.14159265358979323846 / 180.0;
        const fixture::TextRun neighbour{"8XR1",
                                         {300.0 + 56.0 * std::cos(a), 300.0 + 56.0 * std::sin(a)},
                                         SIZE,
                                         angle,
                                         Font::helvetica(),
                                         fixture::BLACK};
        const BBox box = draw(file, ANGLE_STACK, angle, 0.25, {neighbour});
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), "60°(0°,-0.05°)");
        EXPECT_NE(read_with(file, box, ALL_ENHANCED_LEVERS & ~LEVER_SLANTED_INSIDE & ~LEVER_OCR),
                  "60°(0°,-0.05°)")
            << "the lever off (and the image reading): the cut glyphs are dropped";
    }
    // On an axis a box that cuts the glyphs still leaves them out (the image
    // reading off: it would read the cut lettering).
    const auto file = dir_ / "stack 0.pdf";
    const BBox box = draw(file, ANGLE_STACK, 0.0, -0.3);
    EXPECT_EQ(read_with(file, box, ALL_ENHANCED_LEVERS & ~LEVER_OCR), NOT_RECOGNIZED);
}

// Catches: the two lines of a turned callout read in page order (the lower line
// first when it stands further left on the page), and the order changed at 0°.
TEST_F(SlantedLettering, LinesOfATurnedCalloutInTheirOrderAlongTheText) {
    const std::vector<Piece> callout = {{"Ø5 THRU", 0, 0}, {"4X", 0, 1.2 * SIZE}};
    for (const double angle : {0.0, 45.0, -45.0, 90.0, -90.0, 150.0, 180.0}) {
        SCOPED_TRACE(angle);
        const auto file = dir_ / ("callout " + std::to_string(angle) + ".pdf");
        const BBox box = draw(file, callout, angle, 1.0);
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), "φ5 THRU 4X");
    }
    for (const double angle : {45.0, 90.0, 180.0}) {
        SCOPED_TRACE(angle);
        const auto file = dir_ / ("callout " + std::to_string(angle) + ".pdf");
        const BBox box = draw(file, callout, angle, 1.0);
        EXPECT_EQ(read_with(file, box, ALL_ENHANCED_LEVERS & ~LEVER_TURNED_ORDER), "4X φ5 THRU")
            << "the lever off: page order";
    }
}

} // namespace
} // namespace kestrona
