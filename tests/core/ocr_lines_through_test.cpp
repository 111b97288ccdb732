// Lines through lettering in the image route: the box rendered without the long
// straight strokes a test finds running through the letters (the rest drawn as
// before), and whole boxes whose dimension line runs through the middle of the
// number, read as the number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/pdf/clip_render.h"
#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tests/support/ghostscript.h"
#include "tests/support/ocr_tools.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

bool dark(const pdf::GrayImage& image, const BBox& box, Point p) {
    const int x = static_cast<int>((p.x - box.x0) * image.scale);
    const int y = static_cast<int>((p.y - box.y0) * image.scale);
    return image.at(x, y) < 128;
}

// Catches: a line the test names left in, one it does not name (or too short, or a
// curve) left out, strokes crossing the line cut, and the pieces handed to the test
// in other than page points.
TEST(LinesThroughLettering, LeftOutOfTheImageOnlyWhereTheyRunThrough) {
    fixture::TempFolder dir("lines_through");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.line({100, 300}, {400, 300}, 0.8);                          // the long line
    page.line({200, 290}, {200, 310}, 0.8);                          // a short stroke across it
    page.line({100, 320}, {400, 320}, 0.8);                          // a long line the test leaves
    page.polyline({{250, 340}, {260, 345}, {400, 345}}, false, 0.8); // a short piece in it
    const auto file = dir / "lines.pdf";
    pdf.save(file);
    const pdf::Document doc = pdf::Document::open(file);
    const BBox box{150, 280, 350, 350};
    std::vector<std::pair<Point, Point>> asked;
    const pdf::ThroughLettering test = [&](Point a, Point b) {
        asked.emplace_back(a, b);
        return std::abs(a.y - 300.0) < 0.01 || std::abs(a.y - 340.0) < 0.01 || std::abs(a.y - 345.0) < 0.01;
    };
    const pdf::GrayImage image = pdf::render_box_gray_without_lines(doc, 0, box, 4.0, 30.0, test);
    ASSERT_FALSE(image.pixels.empty());
    EXPECT_FALSE(dark(image, box, {170, 300})) << "the line through the lettering is left out";
    EXPECT_TRUE(dark(image, box, {200, 300})) << "the stroke across it stays whole";
    EXPECT_TRUE(dark(image, box, {200, 295}));
    EXPECT_TRUE(dark(image, box, {170, 320})) << "a line the test does not name stays";
    EXPECT_TRUE(dark(image, box, {300, 345})) << "a path with a short piece stays";
    const bool long_line_asked = std::any_of(asked.begin(), asked.end(), [](const auto& piece) {
        return std::abs(piece.first.x - 100.0) < 0.01 && std::abs(piece.second.x - 400.0) < 0.01 &&
               std::abs(piece.first.y - 300.0) < 0.01;
    });
    EXPECT_TRUE(long_line_asked) << "pieces are handed on in page points";

    const pdf::GrayImage longer = pdf::render_box_gray_without_lines(doc, 0, box, 4.0, 400.0, test);
    EXPECT_TRUE(dark(longer, box, {170, 300})) << "a line shorter than the least length stays";
    const pdf::GrayImage plain = pdf::render_box_gray(doc, 0, box, 4.0);
    EXPECT_TRUE(dark(plain, box, {170, 300}));
}

using test_support::outline;

// Catches: a dimension line through the middle of the number cutting its strokes
// as it is erased (the number misread), and a line under the number, or one beside
// it, taken for one running through it.
TEST(LinesThroughLettering, NumberWithItsDimensionLineThroughItIsRead) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* name;
        double line_y; // the line's height against the baseline at 300 (cap height 8.6)
        bool through;
    } cases[] = {
        {"through the middle", 300 - 4.3, true},
        {"under the number", 302.0, false},
    };
    fixture::TempFolder dir("lines_through_read");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text("21.45", {300, 300}, 12.0, 0.0, fixture::Font::helvetica());
        page.line({240, c.line_y}, {400, c.line_y}, 0.3); // on past the box either way
        page.polyline({{240, c.line_y}, {248, c.line_y - 2}, {248, c.line_y + 2}}, true, 0.3);
        const auto text_file = dir / (std::string(c.name) + ".text.pdf");
        pdf.save(text_file);
        const auto file = dir / (std::string(c.name) + ".pdf");
        ASSERT_TRUE(outline(text_file, file));
        const BBox box{295, 288, 336, 305};
        const auto read = [&](EnhancedLevers levers) {
            return test_support::read_file_box(file, box, RecognitionMode::Enhanced, levers).text;
        };
        EXPECT_EQ(read(ALL_ENHANCED_LEVERS), "21.45");
        if (c.through) {
            EXPECT_NE(read(ALL_ENHANCED_LEVERS & ~LEVER_OCR_LINES_LEFT_OUT), "21.45")
                << "without the lever the line is erased from the image, cutting the strokes";
        }
    }
}

} // namespace
} // namespace kestrona
