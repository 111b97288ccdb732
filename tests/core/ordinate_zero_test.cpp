// The origin of ordinate dimensions: a lone 0 at the end of its extension line is a
// reading, where the default keyword filters drop a stray 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/recognition/filters.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

class OrdinateZero : public test_support::ReadingTest {
  protected:
    OrdinateZero() : ReadingTest("ordinate_zero") {}
};

struct Segment {
    Point a;
    Point b;
};

// Catches: the origin of an ordinate chain dropped as a stray 0, and a 0 kept that
// stands beside a line, across one, or at a line too short to be an extension line.
TEST_F(OrdinateZero, KeptAtTheEndOfItsExtensionLine) {
    // A 0 of 10 pt from (300, 300): across the page its glyph spans x 300 to 305.6
    // around y 297; up the page y 300 to 294.4 around x 297.
    const struct {
        const char* name;
        double angle;
        std::vector<Segment> lines;
        const char* enhanced;
    } cases[] = {
        {"up the page, line below", -90.0, {{{296.4, 301.0}, {296.4, 340.0}}}, "0"},
        {"across the page, line after", 0.0, {{{306.5, 296.4}, {350.0, 296.4}}}, "0"},
        {"across the page, line before", 0.0, {{{250.0, 296.4}, {299.5, 296.4}}}, "0"},
        {"no line", -90.0, {}, NOT_RECOGNIZED},
        {"line beside", -90.0, {{{290.0, 301.0}, {290.0, 340.0}}}, NOT_RECOGNIZED},
        {"line across", -90.0, {{{280.0, 302.0}, {320.0, 302.0}}}, NOT_RECOGNIZED},
        {"line too short", -90.0, {{{296.4, 301.0}, {296.4, 306.0}}}, NOT_RECOGNIZED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text("0", {300.0, 300.0}, 10.0, c.angle, fixture::Font::helvetica());
        for (const Segment& s : c.lines) {
            page.line(s.a, s.b, 0.25);
        }
        const auto file = dir_ / (std::string(c.name) + ".pdf");
        pdf.save(file);
        // The box holds the 0 and none of the lines.
        const BBox box = c.angle == 0.0 ? BBox{298.5, 288.0, 306.3, 304.0} : BBox{288.0, 293.0, 304.0, 300.8};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), c.enhanced);
        RecognitionRequest r = request(RecognitionMode::Enhanced);
        r.options.enhanced_levers = ALL_ENHANCED_LEVERS & ~LEVER_ORDINATE_ZERO & ~LEVER_OCR;
        EXPECT_EQ(recognize(file, box, r).text, NOT_RECOGNIZED) << "the lever off";
        EXPECT_EQ(read(file, box, RecognitionMode::Strict), NOT_RECOGNIZED) << "strict unchanged";
    }
}

} // namespace
} // namespace kestrona
