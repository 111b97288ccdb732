// The curves of a page flattened into straight pieces for the drawn-sign finders:
// only curves (never the lines), near the asked area, on rotated sheets as displayed.
#include <gtest/gtest.h>

#include <cmath>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/path_segments.h"
#include "core/recognition/page_reading.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

// Catches: curves lost (or lines counted twice) in the flattened pieces, pieces that
// leave the curve, the area not limiting what is read, and rotated pages read in
// their unrotated frame.
TEST(CurvePieces, CurvesFlattenedNearTheArea) {
    fixture::TempFolder dir("curve_pieces");
    for (const int rotate : {0, 90}) {
        SCOPED_TRACE(rotate);
        fixture::PageSetup setup = fixture::PageSetup::a4_landscape();
        setup.rotate = rotate;
        if (rotate == 90) {
            std::swap(setup.width, setup.height);
        }
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(setup);
        // A quarter circle about (100, 100) of radius 20, a line, and a far curve.
        constexpr double K = 0.5522847498 * 20.0;
        page.bezier({120, 100}, {120, 100 + K}, {100 + K, 120}, {100, 120}, 0.5);
        page.line({100, 100}, {130, 130}, 0.5);
        page.bezier({400, 400}, {410, 400}, {420, 410}, {420, 420}, 0.5);
        const auto file = dir.path() / ("curves" + std::to_string(rotate) + ".pdf");
        pdf.save(file);

        const auto doc = pdf::Document::open(file);
        const pdf::PageCapture capture(doc, 0);
        const std::vector<pdf::PathSegment> pieces = pdf::page_curve_pieces(capture, {90, 90, 130, 130});
        ASSERT_EQ(pieces.size(), 8u) << "one cubic, eight pieces; no line, nothing of the far curve";
        EXPECT_NEAR(pieces.front().p1.x, 120.0, 1e-3);
        EXPECT_NEAR(pieces.front().p1.y, 100.0, 1e-3);
        EXPECT_NEAR(pieces.back().p2.x, 100.0, 1e-3);
        EXPECT_NEAR(pieces.back().p2.y, 120.0, 1e-3);
        for (const pdf::PathSegment& s : pieces) {
            EXPECT_NEAR(std::hypot(s.p2.x - 100.0, s.p2.y - 100.0), 20.0, 0.05) << "on the circle";
            EXPECT_NEAR(std::hypot(s.p2.x - s.p1.x, s.p2.y - s.p1.y), 20.0 * 3.14159265 / 16.0, 0.2);
        }
    }
}

// Catches: the whole-sheet route (pieces of the page read once, found through a
// grid) giving other pieces, or another order, than reading them for the box.
TEST(CurvePieces, PageWideReadingGivesTheBoxesOwnPieces) {
    fixture::TempFolder dir("curve_pieces_indexed");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    for (int i = 0; i < 12; ++i) {
        const double x = 60.0 + 50.0 * i;
        page.bezier({x, 100}, {x + 10, 90}, {x + 20, 110}, {x + 30, 100}, 0.5);
        page.bezier({x, 300}, {x, 320}, {x + 20, 320}, {x + 20, 300}, 0.5);
    }
    const auto file = dir.path() / "curves.pdf";
    pdf.save(file);
    const auto doc = pdf::Document::open(file);
    const BBox boxes[] = {{50, 80, 200, 120}, {100, 280, 400, 330}, {0, 0, 842, 595}, {700, 400, 800, 500}};
    PageReading one_box(doc, 0);
    PageReading many_boxes(doc, 0);
    many_boxes.index_lines();
    for (const BBox& box : boxes) {
        const std::vector<LineSegment> expected = one_box.curve_pieces_in(box);
        const std::vector<LineSegment> found = many_boxes.curve_pieces_in(box);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].p1.x, expected[i].p1.x);
            EXPECT_EQ(found[i].p1.y, expected[i].p1.y);
            EXPECT_EQ(found[i].p2.x, expected[i].p2.x);
            EXPECT_EQ(found[i].p2.y, expected[i].p2.y);
        }
    }
    EXPECT_EQ(many_boxes.curve_pieces_in({0, 0, 842, 595}).size(), 24u * 8u);
}

} // namespace
} // namespace kestrona
