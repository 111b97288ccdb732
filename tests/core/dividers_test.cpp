// Tolerance-frame cell dividers: frames of one outer rectangle with inner verticals,
// broken frames, doubled strokes, short verticals, size limits, stacked frames and
// the tolerance floor.
#include <gtest/gtest.h>

#include "core/symbols/cell_dividers.h"
#include "symbols_test_support.h"

namespace kestrona {
namespace {

using symbols_test::seg;

const BBox BOX{0, 0, 200, 60};

std::vector<LineSegment> rect(double x0, double y0, double x1, double y1) {
    return {seg(x0, y0, x1, y0), seg(x1, y0, x1, y1), seg(x1, y1, x0, y1), seg(x0, y1, x0, y0)};
}

std::vector<LineSegment> with_ids(std::vector<LineSegment> lines) {
    assign_line_ids(lines);
    return lines;
}

// A frame (10,20)-(110,30) with inner verticals at the given x, top to bottom.
std::vector<LineSegment> frame(const std::vector<double>& dividers, double x0 = 10, double y0 = 20,
                               double x1 = 110, double y1 = 30) {
    std::vector<LineSegment> lines = rect(x0, y0, x1, y1);
    for (double x : dividers) {
        lines.push_back(seg(x, y0, x, y1));
    }
    return lines;
}

CellDividerResult detect(const std::vector<LineSegment>& lines, const BBox& box = BOX,
                         const std::vector<Atom>& text = {}, const std::string& ch = "丨") {
    return detect_cell_divider_symbols(box, lines, text, ch, 2, 1.0);
}

std::vector<double> xs(const std::vector<Atom>& atoms) {
    std::vector<double> out;
    for (const Atom& a : atoms) {
        out.push_back(a.x);
    }
    return out;
}

TEST(CellDividers, FiveCellFrameGivesFourDividersLeftToRight) {
    const auto result = detect(with_ids(frame({70, 30, 90, 50})));
    ASSERT_EQ(result.atoms.size(), 4u);
    EXPECT_EQ(xs(result.atoms), (std::vector<double>{30, 50, 70, 90}));
    for (const Atom& a : result.atoms) {
        EXPECT_EQ(a.kind, AtomKind::Symbol);
        EXPECT_EQ(a.value, "丨");
        EXPECT_EQ(a.angle, 90.0);
        EXPECT_EQ(a.page, 2);
        EXPECT_DOUBLE_EQ(a.font_size, 10.0);
        EXPECT_DOUBLE_EQ(a.y, 20.0);
        EXPECT_DOUBLE_EQ(a.h, 10.0);
        EXPECT_DOUBLE_EQ(a.w, 1e-6);
    }
    // Frame sides (left id 3, right id 1), top and bottom edges, then the dividers left to
    // right (x 30, 50, 70, 90 were drawn as ids 5, 7, 4, 6).
    EXPECT_EQ(result.consumed_line_ids, (std::vector<int>{3, 1, 0, 2, 5, 7, 4, 6}));
}

struct NoDividerCase {
    const char* name;
    std::vector<LineSegment> lines;
};

class NoDividers : public ::testing::TestWithParam<NoDividerCase> {};

TEST_P(NoDividers, GiveNothingAndConsumeNothing) {
    const auto result = detect(with_ids(GetParam().lines));
    EXPECT_TRUE(result.atoms.empty());
    EXPECT_TRUE(result.consumed_line_ids.empty());
}

std::vector<LineSegment> cells_as_own_rectangles() {
    std::vector<LineSegment> lines;
    for (double x : {10.0, 30.0, 50.0}) {
        const auto r = rect(x, 20, x + 20, 30);
        lines.insert(lines.end(), r.begin(), r.end());
    }
    return lines;
}

INSTANTIATE_TEST_SUITE_P(CellDividers, NoDividers,
                         ::testing::Values(
                             // Each cell its own rectangle: no horizontal carries both outer corners.
                             NoDividerCase{"cells_drawn_as_own_rectangles", cells_as_own_rectangles()},
                             // Frame without inner verticals: its lines stay for template matching.
                             NoDividerCase{"frame_without_dividers", frame({})},
                             // Inner vertical stopping 2 pt short of the bottom (eps is 1 pt).
                             NoDividerCase{"divider_short_of_bottom",
                                           [] {
                                               auto l = frame({});
                                               l.push_back(seg(50, 20, 50, 28));
                                               return l;
                                           }()},
                             // Narrower than 12 pt, or lower than 5 pt: not frames.
                             NoDividerCase{"too_narrow", frame({15}, 10, 20, 21, 30)},
                             NoDividerCase{"too_low", frame({50}, 10, 20, 110, 24)},
                             NoDividerCase{"no_segments", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CellDividers, DoubledStrokeGivesOneDivider) {
    const auto result = detect(with_ids(frame({50, 50.5})));
    EXPECT_EQ(xs(result.atoms), std::vector<double>{50});
}

TEST(CellDividers, StackedFramesLargerFirstAndVerticalsUsedOnce) {
    // Upper frame 10..110 x 20..30 with dividers at 40, 60; lower frame 10..80 x 30..40
    // with a divider at 40 drawn as one line through both rows.
    std::vector<LineSegment> lines = rect(10, 20, 110, 30);
    const auto lower = rect(10, 30, 80, 40);
    lines.insert(lines.end(), lower.begin(), lower.end());
    lines.push_back(seg(60, 20, 60, 30));
    lines.push_back(seg(40, 30, 40, 40));
    lines.push_back(seg(40, 20, 40, 30));
    const auto result = detect(with_ids(lines));
    ASSERT_EQ(result.atoms.size(), 3u);
    EXPECT_EQ(xs(result.atoms), (std::vector<double>{40, 60, 40}));
    EXPECT_DOUBLE_EQ(result.atoms[0].y, 20);
    EXPECT_DOUBLE_EQ(result.atoms[2].y, 30);
}

// With 3.5 pt text and 1 % the tolerance would be 0.035 pt; the floor keeps it at
// 1 pt, so a divider 0.8 pt short of the edge still counts.
TEST(CellDividers, ToleranceNeverBelowOnePoint) {
    Atom text;
    text.kind = AtomKind::Text;
    text.font_size = 3.5;
    text.h = 4;
    auto lines = frame({});
    lines.push_back(seg(50, 20.8, 50, 29.2));
    EXPECT_EQ(detect(with_ids(lines), BOX, {text}).atoms.size(), 1u);
}

TEST(CellDividers, IgnoresSegmentsWithoutIdsAndBlankOutput) {
    EXPECT_TRUE(detect(frame({50})).atoms.empty());
    EXPECT_TRUE(detect(with_ids(frame({50})), BOX, {}, " \u3000").atoms.empty());
    EXPECT_TRUE(detect(with_ids(frame({50})), BBox{0, 0, 200, 0}).atoms.empty());
    const auto result = detect(with_ids(frame({50})), BOX, {}, " s ");
    ASSERT_EQ(result.atoms.size(), 1u);
    EXPECT_EQ(result.atoms[0].value, "s");
}

} // namespace
} // namespace kestrona
