// Vector line extraction: which path items give segments and in what order, page
// rotation and offset media boxes, box containment, line ids and normalisation.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/common/program_folders.h"
#include "core/pdf/pdf_error.h"
#include "core/symbols/line_extraction.h"
#include "symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

using fixture::Paint;
using fixture::Path;
using fixture::PathStyle;
using fixture::PdfBuilder;
using symbols_test::same_segments;
using symbols_test::seg;
using symbols_test::TempDir;

using Draw = std::function<void(fixture::PageBuilder&)>;

std::vector<LineSegment>
draw_and_extract(const Draw& draw, const fixture::PageSetup& setup = fixture::PageSetup::a4_portrait()) {
    TempDir dir("lines");
    PdfBuilder pdf;
    draw(pdf.add_page(setup));
    pdf.save(dir / "page.pdf");
    const pdf::Document doc = pdf::Document::open(dir / "page.pdf");
    return extract_page_lines(doc, 0);
}

Path diamond(bool back_to_start) {
    Path p;
    p.move_to({150, 100}).line_to({200, 150}).line_to({150, 200}).line_to({100, 150});
    if (back_to_start) {
        p.line_to({150, 100});
    }
    return p;
}

const std::vector<LineSegment> RECT_EDGES = {seg(100, 100, 200, 100), seg(200, 100, 200, 150),
                                             seg(200, 150, 100, 150), seg(100, 150, 100, 100)};

struct ItemCase {
    const char* name;
    Draw draw;
    std::vector<LineSegment> expected;
};

class PathItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(PathItems, GiveExactlyTheseSegments) {
    EXPECT_TRUE(same_segments(draw_and_extract(GetParam().draw), GetParam().expected));
}

std::vector<LineSegment> twice(const std::vector<LineSegment>& a) {
    std::vector<LineSegment> out = a;
    out.insert(out.end(), a.begin(), a.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PathItems,
    ::testing::Values(
        // `re` must give four edges, the top one first, left to right.
        ItemCase{"re_rectangle",
                 [](auto& p) {
                     p.rect({100, 100, 200, 150});
                 },
                 RECT_EDGES},
        // m l l l h with a horizontal first edge is the same rectangle item.
        ItemCase{"explicit_four_line_rectangle",
                 [](auto& p) {
                     p.rect_lines({100, 100, 200, 150});
                 },
                 RECT_EDGES},
        // A closing lineto back to the start in a stroke turns four lines into a
        // quadrilateral whose edges run ul->ur->lr->ll (reverse of the drawing here).
        ItemCase{"stroked_quadrilateral",
                 [](auto& p) { p.path(diamond(true), PathStyle{Paint::Stroke}); },
                 {seg(150, 100, 100, 150), seg(100, 150, 150, 200), seg(150, 200, 200, 150),
                  seg(200, 150, 150, 100)}},
        // The same path filled is never a quadrilateral: four lines as drawn.
        ItemCase{"filled_quadrilateral_stays_lines",
                 [](auto& p) { p.path(diamond(true), PathStyle{Paint::Fill}); },
                 {seg(150, 100, 200, 150), seg(200, 150, 150, 200), seg(150, 200, 100, 150),
                  seg(100, 150, 150, 100)}},
        // closepath adds no segment of its own.
        ItemCase{"closepath_adds_nothing",
                 [](auto& p) {
                     p.polyline({{150, 100}, {200, 150}, {150, 200}, {100, 150}}, true);
                 },
                 {seg(150, 100, 200, 150), seg(200, 150, 150, 200), seg(150, 200, 100, 150)}},
        // A rectangle drawn starting with a vertical edge is not a rectangle item.
        ItemCase{"rectangle_with_vertical_first_edge",
                 [](auto& p) {
                     p.polyline({{100, 100}, {100, 150}, {200, 150}, {200, 100}}, true);
                 },
                 {seg(100, 100, 100, 150), seg(100, 150, 200, 150), seg(200, 150, 200, 100)}},
        // A filled rectangle outlined again gives two sets of four.
        ItemCase{"fill_then_stroke_gives_eight",
                 [](auto& p) {
                     p.path(Path().rect({100, 100, 200, 150}), PathStyle{Paint::FillThenStroke});
                 },
                 twice(RECT_EDGES)},
        // One `B` operator: fill and stroke are still two paths.
        ItemCase{"fill_stroke_operator_gives_eight",
                 [](auto& p) {
                     p.path(Path().rect({100, 100, 200, 150}), PathStyle{Paint::FillStroke});
                 },
                 twice(RECT_EDGES)},
        // Curves give nothing; the slash of a diameter sign stays.
        ItemCase{"curves_give_nothing",
                 [](auto& p) {
                     p.bezier({100, 100}, {110, 90}, {120, 90}, {130, 100});
                     Path circle;
                     const double k = 0.5522847498 * 10;
                     circle.move_to({160, 100})
                         .curve_to({160, 100 + k}, {150 + k, 110}, {150, 110})
                         .curve_to({150 - k, 110}, {140, 100 + k}, {140, 100})
                         .curve_to({140, 100 - k}, {150 - k, 90}, {150, 90})
                         .curve_to({150 + k, 90}, {160, 100 - k}, {160, 100})
                         .close();
                     p.path(circle, PathStyle{Paint::Stroke});
                     p.line({138, 112}, {162, 88});
                 },
                 {seg(138, 112, 162, 88)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The capture's replay must give the very list a fresh page read gives.
TEST(LineExtraction, CaptureReplayEqualsPageRead) {
    TempDir dir("lines");
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a3_landscape());
    page.rect({10, 10, 60, 40}).line({5, 5}, {80, 90}).path(diamond(true), PathStyle{Paint::FillThenStroke});
    pdf.save(dir / "p.pdf");
    const pdf::Document doc = pdf::Document::open(dir / "p.pdf");
    const pdf::PageCapture capture(doc, 0);
    EXPECT_TRUE(same_segments(extract_page_lines(capture), extract_page_lines(doc, 0), 0.0));
    EXPECT_EQ(extract_page_lines(capture).size(), 1u + 4u + 4u + 4u);
}

struct RotationCase {
    int rotate;
    Point media_origin;
};

class RotatedPages : public ::testing::TestWithParam<RotationCase> {};

// On rotated sheets and offset media boxes, segments come back in page space as
// displayed, a drawn line keeps its direction, and `re` still gives four edges.
TEST_P(RotatedPages, SegmentsInDisplayedSpace) {
    fixture::PageSetup setup{841.89, 595.276, GetParam().rotate, GetParam().media_origin};
    const auto lines = draw_and_extract(
        [](auto& p) {
            p.line({300, 200}, {420, 260});
            p.rect({100, 100, 200, 150});
        },
        setup);
    ASSERT_EQ(lines.size(), 5u) << symbols_test::describe(lines);
    EXPECT_TRUE(same_segments({lines[0]}, {seg(300, 200, 420, 260)}));
    // The four edges of the rectangle, each once, in whatever order the rotation gives.
    std::vector<LineSegment> edges(lines.begin() + 1, lines.end());
    for (const LineSegment& expected : RECT_EDGES) {
        const auto matches = std::count_if(edges.begin(), edges.end(), [&](const LineSegment& e) {
            return same_segments({e}, {expected}) ||
                   same_segments({e}, {seg(expected.p2.x, expected.p2.y, expected.p1.x, expected.p1.y)});
        });
        EXPECT_EQ(matches, 1) << symbols_test::describe(edges);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, RotatedPages,
                         ::testing::Values(RotationCase{0, {0, 0}}, RotationCase{90, {0, 0}},
                                           RotationCase{180, {0, 0}}, RotationCase{270, {0, 0}},
                                           RotationCase{0, {100, 200}}, RotationCase{90, {100, 200}},
                                           RotationCase{270, {-50, 30}}));

struct ContainCase {
    const char* name;
    LineSegment line;
    bool inside;
};

class BoxContainment : public ::testing::TestWithParam<ContainCase> {};

// Box (100,100)-(200,150): endpoints may lie up to 0.5 pt outside, boundaries included.
TEST_P(BoxContainment, BothEndpointsWithinHalfPoint) {
    const BBox box{100, 100, 200, 150};
    EXPECT_EQ(segment_fully_in_bbox(GetParam().line, box), GetParam().inside);
    EXPECT_EQ(lines_fully_in_bbox({GetParam().line}, box).size(), GetParam().inside ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BoxContainment,
    ::testing::Values(ContainCase{"inside", seg(110, 110, 190, 140), true},
                      ContainCase{"on_boundary", seg(100, 100, 200, 150), true},
                      ContainCase{"half_point_out", seg(99.5, 110, 200.5, 150.5), true},
                      ContainCase{"point_six_out_left", seg(99.4, 110, 150, 120), false},
                      ContainCase{"point_six_out_bottom", seg(150, 120, 160, 150.6), false},
                      ContainCase{"crossing_edge_dropped_whole", seg(150, 120, 260, 120), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A rectangle half inside the box keeps only the edges with both ends inside.
TEST(LineExtraction, RectangleHalfInsideKeepsInnerEdges) {
    TempDir dir("lines");
    PdfBuilder pdf;
    pdf.add_page(fixture::PageSetup::a4_portrait()).rect({100, 100, 200, 150});
    pdf.save(dir / "p.pdf");
    const pdf::Document doc = pdf::Document::open(dir / "p.pdf");
    const auto kept = extract_lines_fully_in_bbox(doc, 0, BBox{90, 90, 210, 120});
    EXPECT_TRUE(same_segments(kept, {seg(100, 100, 200, 100)}));
    const auto all = extract_lines_fully_in_bbox(doc, 0, BBox{90, 90, 210, 160});
    EXPECT_TRUE(same_segments(all, RECT_EDGES));
}

TEST(LineIds, AssignedByIndexAndRenumbered) {
    std::vector<LineSegment> lines{seg(0, 0, 1, 0), seg(0, 0, 0, 1), seg(1, 1, 2, 2)};
    EXPECT_THROW(line_id(lines[0]), std::logic_error);
    assign_line_ids(lines);
    EXPECT_EQ(line_id(lines[0]), 0);
    EXPECT_EQ(line_id(lines[2]), 2);
    lines.erase(lines.begin());
    assign_line_ids(lines);
    EXPECT_EQ(line_id(lines[0]), 0);
    EXPECT_EQ(line_id(lines[1]), 1);
}

TEST(NormalizeLines, UnitSquareWithOneScale) {
    const NormalizedLines n = normalize_lines({seg(0, 0, 10, 0), seg(0, 0, 0, 5)});
    EXPECT_TRUE(same_segments(n.paths, {seg(0, 0, 1, 0), seg(0, 0, 0, 0.5)}, 0.0));
    EXPECT_EQ(n.meta.norm_scale, 10.0);
    EXPECT_EQ(n.meta.aspect_ratio, 2.0);
    EXPECT_EQ(n.meta.line_count, 2);
    EXPECT_EQ(n.meta.width, 10.0);
    EXPECT_EQ(n.meta.height, 5.0);
}

TEST(NormalizeLines, OffsetAndRoundingKeepDrawnDirection) {
    // (13,7)->(10,10) and (10,7)->(13,7): extent 3 x 3 from (10,7); 1/3 rounds to 0.333333.
    const NormalizedLines n = normalize_lines({seg(13, 7, 10, 10), seg(10, 7, 11, 7)});
    EXPECT_TRUE(same_segments(n.paths, {seg(1, 0, 0, 1), seg(0, 0, 0.333333, 0)}, 0.0));
    EXPECT_EQ(n.meta.bbox[0], 10.0);
    EXPECT_EQ(n.meta.bbox[1], 7.0);
    EXPECT_EQ(n.meta.bbox[2], 13.0);
    EXPECT_EQ(n.meta.bbox[3], 10.0);
    EXPECT_EQ(normalize_lines({seg(0, 0, 3, 0), seg(0, 0, 0, 7)}).meta.aspect_ratio, 0.428571);
}

TEST(NormalizeLines, RejectsEmptyAndDegenerate) {
    const auto message = [](const std::vector<LineSegment>& lines) {
        try {
            normalize_lines(lines);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message({}), "no lines");
    EXPECT_EQ(message({seg(0, 5, 10, 5), seg(12, 5, 20, 5)}), "degenerate bbox");
    // Two horizontals at different heights span a real box and are accepted.
    EXPECT_EQ(message({seg(0, 0, 10, 0), seg(0, 5, 10, 5)}), "no error");
    EXPECT_EQ(message({seg(3, 0, 3, 10)}), "degenerate bbox");
}

TEST(ExtractLinesFromPdf, FirstPageOnlyAndFailures) {
    TempDir dir("lines");
    PdfBuilder pdf;
    pdf.add_page(fixture::PageSetup::a4_portrait()).line({10, 10}, {50, 20});
    pdf.add_page(fixture::PageSetup::a4_portrait()).line({1, 1}, {2, 2}).line({3, 3}, {4, 4});
    pdf.save(dir / "两页.pdf");
    EXPECT_TRUE(same_segments(extract_lines_from_pdf(dir / "两页.pdf"), {seg(10, 10, 50, 20)}));

    PdfBuilder empty;
    empty.add_page(fixture::PageSetup::a4_portrait()).text("no lines", {10, 10}, 10);
    empty.save(dir / "empty.pdf");
    const std::filesystem::path empty_path = dir / "empty.pdf";
    try {
        extract_lines_from_pdf(empty_path);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "no lines in " + path_to_utf8(empty_path));
    }
    symbols_test::write_file(dir / "not.pdf", "plain text, no PDF");
    EXPECT_THROW(extract_lines_from_pdf(dir / "not.pdf"), pdf::PdfError);
    EXPECT_THROW(extract_lines_from_pdf(dir / "missing.pdf"), pdf::PdfError);
}

// Workers each open their own copy by path and read its segments at the same time
// (run under ThreadSanitizer with the tsan preset); every result equals the
// single-thread reference.
TEST(LineExtraction, ConcurrentReadersAgree) {
    TempDir dir("lines");
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a3_landscape());
    for (int i = 0; i < 200; ++i) {
        page.line({10.0 + i, 10}, {10.0 + i, 200}).rect({300.0 + i, 300, 320.0 + i, 310});
    }
    pdf.save(dir / "p.pdf");
    const auto reference = extract_lines_from_pdf(dir / "p.pdf");
    ASSERT_EQ(reference.size(), 200u * 5u);
    std::vector<int> equal(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                equal[static_cast<size_t>(t)] += extract_lines_from_pdf(dir / "p.pdf") == reference ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(equal, (std::vector<int>{10, 10, 10, 10}));
}

} // namespace
} // namespace kestrona
