// Margin-grid detection: seeds, bands, size and alignment tolerances, ordering, and
// the whole road from a PDF page (rotated, offset media box, real drawings).
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/core/corpus_support.h"

#include "core/pdf/document.h"
#include "core/store/grid_detect.h"
#include "core/store/grid_zone.h"
#include "tests/core/sidecar_test_support.h"
#include "tests/support/test_paths.h"

namespace kestrona {
namespace {

constexpr double W = 1000.0;
constexpr double H = 800.0;

// A label of `size` whose box is centred at (cx, cy).
GridLabelCandidate label(const std::string& text, double cx, double cy, double size = 10.0) {
    return {text, {cx - 3.0, cy - size / 2.0, cx + 3.0, cy + size / 2.0}, size};
}

std::vector<std::string> keys(const InsertionOrderedMap<double>& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) {
        out.push_back(key);
    }
    return out;
}

using Keys = std::vector<std::string>;

// Catches: rows read in MuPDF order instead of top-down; a later duplicate letter
// replacing the first; letters from other columns or sizes joining.
TEST(GridDetect, RowsFromTheLeftLabelColumn) {
    const std::vector<GridLabelCandidate> spans = {
        label("C", 20, 500),     label("A", 20, 100),
        label("B", 20, 300),     label("B", 20, 700), // the same letter again at the bottom: ignored
        label("D", 21.9, 600),                        // within max(2, 10 × 0.6) = 6 of the seed's x
        label("E", 26.5, 650),                        // 6.5 away: not aligned
        label("F", 20, 680, 13),                      // other size
        label("g", 20, 690),                          // lower case: read as its capital G
        label("AB", 20, 695),                         // not a single letter
        label("Ж", 20, 50),                           // Cyrillic capital: a letter of category Lu
    };
    const PageGrid grid = detect_grid_from_candidates(spans, W, H);
    EXPECT_EQ(keys(grid.rows), (Keys{"Ж", "A", "B", "C", "D", "G"}));
    EXPECT_EQ(*grid.rows.find("B"), 300.0);
    EXPECT_EQ(*grid.row_boxes.find("B"), (GridBox{17, 295, 23, 305}));
    EXPECT_TRUE(grid.cols.empty());
}

// Catches: the seed taken from the wrong "A", or the band tested on the centre.
TEST(GridDetect, RowSeedIsLeftmostThenTopmostAInTheBand) {
    // Only "A" beyond the band (x0 = 0.25 × width): no rows at all.
    EXPECT_TRUE(
        detect_grid_from_candidates({label("A", 253, 100), label("B", 20, 200), label("C", 20, 300)}, W, H)
            .rows.empty());
    // Two "A" at the same x0: the upper one is the seed; the other then aligns too.
    const PageGrid grid = detect_grid_from_candidates(
        {label("A", 40, 500), label("A", 40, 100), label("B", 40, 300), label("C", 150, 300)}, W, H);
    EXPECT_EQ(keys(grid.rows), (Keys{"A", "B"}));
    EXPECT_EQ(*grid.rows.find("A"), 100.0);
    // The leftmost "A" wins over an upper one further right; its column decides.
    const PageGrid left = detect_grid_from_candidates(
        {label("A", 150, 50), label("A", 30, 400), label("B", 30, 500), label("B", 150, 100)}, W, H);
    EXPECT_EQ(*left.rows.find("A"), 400.0);
    EXPECT_EQ(*left.rows.find("B"), 500.0);
}

// Catches: size tolerance applied to the wrong base or with < instead of <=, and the
// 2-point floor of the alignment tolerance.
TEST(GridDetect, SizeAndAlignmentTolerances) {
    const PageGrid sized = detect_grid_from_candidates(
        {label("A", 20, 100, 12.5), label("B", 20, 200, 11.5), label("C", 20, 300, 11.4)}, W, H);
    EXPECT_EQ(keys(sized.rows), (Keys{"A", "B"}));
    const PageGrid small = detect_grid_from_candidates(
        {label("A", 20, 100, 2), label("B", 22, 200, 2), label("C", 22.01, 300, 2)}, W, H);
    EXPECT_EQ(keys(small.rows), (Keys{"A", "B"}));
}

// Catches: columns sorted by text ("10" before "2"), full-width digits refused, the
// (x0, value) tie rule, "01" merged with "1".
TEST(GridDetect, ColumnsFromTheTopLabelRow) {
    std::vector<GridLabelCandidate> spans;
    for (int n = 12; n >= 1; --n) {
        spans.push_back(label(std::to_string(n), 100.0 * n, 20));
    }
    spans.push_back(label("１３", 1300, 20));   // full-width digits
    spans.push_back(label("3", 300, 600));      // same number far below: not aligned
    spans.push_back(label("14", 1400, 20, 20)); // other size
    spans.push_back(label("1a", 1500, 20));
    const PageGrid grid = detect_grid_from_candidates(spans, 2000, H);
    EXPECT_EQ(keys(grid.cols), (Keys{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "１３"}));
    EXPECT_EQ(*grid.cols.find("10"), 1000.0);
    EXPECT_TRUE(grid.rows.empty());

    // Same x0: 3 before 12 by value; "01" and "1" are two columns.
    const PageGrid tie = detect_grid_from_candidates(
        {label("12", 200, 20), label("3", 200, 20), label("1", 100, 20), label("01", 150, 20)}, W, H);
    EXPECT_EQ(keys(tie.cols), (Keys{"1", "01", "3", "12"}));
}

// Catches: a last number drawn a size larger than the others (which the size match
// of the detection leaves out) not added to its axis, a number added that is off
// its step, out of line or of another height, numbers added to the letters.
TEST(GridDetect, NumbersAfterTheLastAreAddedOneStepOn) {
    struct Case {
        const char* what;
        GridLabelCandidate next;
        bool added;
    };
    const std::vector<Case> cases = {
        {"one step on, a size larger", label("4", 400, 20, 11.0), true},
        {"off the step", label("4", 470, 20, 11.0), false},
        {"out of line", label("4", 400, 40, 11.0), false},
        {"much taller", label("4", 400, 20, 16.0), false},
        {"not the next number", label("5", 400, 20, 11.0), false},
    };
    for (const Case& c : cases) {
        std::vector<GridLabelCandidate> spans{label("1", 100, 20), label("2", 200, 20), label("3", 300, 20),
                                              label("A", 20, 100), label("B", 20, 200), c.next};
        PageGrid grid = detect_grid_from_candidates(spans, W, H);
        ASSERT_EQ(keys(grid.cols), (Keys{"1", "2", "3"})) << c.what;
        extend_number_ends(grid, spans);
        EXPECT_EQ(keys(grid.cols), (c.added ? Keys{"1", "2", "3", "4"} : Keys{"1", "2", "3"})) << c.what;
        EXPECT_EQ(keys(grid.rows), (Keys{"A", "B"})) << c.what;
    }
    // Sideways numbers (down the side when the letters run across).
    std::vector<GridLabelCandidate> down{label("A", 400, 20), label("B", 600, 20), label("1", 20, 100),
                                         label("2", 20, 200), label("3", 20, 300, 11.0)};
    PageGrid grid = detect_grid_from_candidates(down, W, H);
    ASSERT_TRUE(grid.letters_across);
    ASSERT_EQ(keys(grid.cols), (Keys{"1", "2"}));
    extend_number_ends(grid, down);
    EXPECT_EQ(keys(grid.cols), (Keys{"1", "2", "3"}));
    EXPECT_EQ(*grid.cols.find("3"), 300.0);
}

// Catches: the column seed chosen by x first, or the band tested on y1.
TEST(GridDetect, ColumnSeedIsTopmostThenLeftmostOneInTheBand) {
    const PageGrid grid = detect_grid_from_candidates(
        {label("1", 100, 150), label("1", 500, 30), label("2", 600, 30), label("2", 200, 150)}, W, H);
    EXPECT_EQ(*grid.cols.find("1"), 500.0);
    EXPECT_EQ(*grid.cols.find("2"), 600.0);
    EXPECT_TRUE(detect_grid_from_candidates({label("1", 100, 170), label("2", 200, 170)}, W, H).cols.empty());
}

// Catches: letters looked for only down the left edge (templates that letter the
// columns give A1 for every box), lower-case labels refused, and an edge whose
// lower labels are hidden (a binding column) left incomplete.
TEST(GridDetect, LettersAndNumbersAlongWhicheverEdges) {
    // Letters along the top and bottom, numbers down both sides.
    std::vector<GridLabelCandidate> across;
    for (int i = 0; i < 6; ++i) {
        const std::string letter(1, static_cast<char>('F' - i)); // right to left: F … A
        across.push_back(label(letter, 100.0 + 150.0 * i, 12));
        across.push_back(label(letter, 100.0 + 150.0 * i, 790));
    }
    for (int n = 1; n <= 4; ++n) {
        across.push_back(label(std::to_string(n), 10, 100.0 + 180.0 * (4 - n)));
        across.push_back(label(std::to_string(n), 990, 100.0 + 180.0 * (4 - n)));
    }
    const PageGrid creo = detect_grid_from_candidates(across, W, H);
    EXPECT_TRUE(creo.letters_across);
    EXPECT_EQ(keys(creo.rows), (Keys{"F", "E", "D", "C", "B", "A"}));
    EXPECT_EQ(*creo.rows.find("E"), 250.0);
    EXPECT_EQ(*creo.cols.find("4"), 100.0);
    EXPECT_EQ(zone_for_bbox({240, 90, 260, 110}, creo), "E4");
    EXPECT_EQ(zone_for_bbox({840, 630, 860, 650}, creo), "A1");
    EXPECT_EQ(PageGrid::from_dict(creo.to_dict()), creo);

    // Lower-case letters down the left, read as capitals.
    const PageGrid lower = detect_grid_from_candidates(
        {label("b", 20, 200), label("a", 20, 600), label("1", 300, 20), label("2", 700, 20)}, W, H);
    EXPECT_FALSE(lower.letters_across);
    EXPECT_EQ(keys(lower.rows), (Keys{"B", "A"}));
    EXPECT_EQ(zone_for_bbox({650, 550, 660, 560}, lower), "A2");

    // A–D on the left, A–F on the right: E and F come from the right edge.
    std::vector<GridLabelCandidate> bound;
    for (int i = 0; i < 6; ++i) {
        const std::string letter(1, static_cast<char>('A' + i));
        if (i < 4) {
            bound.push_back(label(letter, 40, 60.0 + 120.0 * i));
        }
        bound.push_back(label(letter, 985, 60.0 + 120.0 * i));
    }
    bound.push_back(label("1", 300, 20));
    bound.push_back(label("2", 700, 20));
    const PageGrid gb = detect_grid_from_candidates(bound, W, H);
    EXPECT_EQ(keys(gb.rows), (Keys{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(*gb.row_boxes.find("A"), (GridBox{37, 55, 43, 65})) << "the left edge's own labels stay";
    EXPECT_EQ(zone_for_bbox({500, 650, 510, 660}, gb), "F2");
    // An "A" with one more letter on the other edge adds nothing (a title block's
    // revision letters).
    bound.erase(std::remove_if(bound.begin(), bound.end(),
                               [](const auto& c) { return c.box[0] > 900 && c.text != "A"; }),
                bound.end());
    bound.push_back(label("K", 985, 700));
    EXPECT_EQ(keys(detect_grid_from_candidates(bound, W, H).rows), (Keys{"A", "B", "C", "D"}));
}

// A page with grid labels on all four edges, like a drawing frame.
void draw_frame(fixture::PageBuilder& page) {
    const double w = page.width(), h = page.height();
    const char* letters[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        const double y = h * (i + 0.5) / 4.0;
        page.text(letters[i], {8, y + 3}, 8);
        page.text(letters[i], {w - 14, y + 3}, 8);
    }
    for (int n = 1; n <= 6; ++n) {
        const double x = w * (n - 0.5) / 6.0;
        page.text(std::to_string(n), {x - 2, 12}, 8);
        page.text(std::to_string(n), {x - 2, h - 4}, 8);
    }
    page.text("Ø25", {w * 0.6, h * 0.3}, 5);
}

// Catches: coordinates in the unrotated page or with the media box origin left in,
// which would put every zone in the wrong cell.
TEST(GridDetect, RotatedAndOffsetPagesGiveDisplayedPositions) {
    testing_support::TempProgramDir dir;
    const fixture::PageSetup setups[] = {
        {841.89, 595.276, 0, {}},
        {841.89, 595.276, 90, {}},
        {841.89, 595.276, 270, {100, 200}},
        {595.276, 841.89, 180, {-50, 30}},
    };
    fixture::PdfBuilder pdf;
    for (const auto& setup : setups) {
        draw_frame(pdf.add_page(setup));
    }
    const auto path = dir.file("frame.pdf");
    pdf.save(path);
    const auto doc = pdf::Document::open(path);
    for (int i = 0; i < doc.page_count(); ++i) {
        SCOPED_TRACE(i);
        const PageGrid grid = detect_page_grid(doc, i);
        const double w = setups[i].width, h = setups[i].height;
        ASSERT_TRUE(grid.is_valid()) << grid_summary(grid);
        EXPECT_EQ(grid_summary(grid), "行 ABCD，列 1 2 3 4 5 6");
        EXPECT_EQ(keys(grid.rows), (Keys{"A", "B", "C", "D"}));
        EXPECT_NEAR(*grid.cols.find("4"), w * 3.5 / 6.0 + 0.2, 3.0);
        EXPECT_NEAR(*grid.rows.find("C"), h * 2.5 / 4.0, 3.0);
        EXPECT_LT(grid.row_boxes.find("A")->at(0), 20.0) << "the left labels, not the right ones";
        EXPECT_EQ(zone_for_bbox({w * 0.6, h * 0.28, w * 0.65, h * 0.3}, grid), "B4");
    }
}

// Catches regressions on real drawings: the zones of dimensions seen on the sheets.
TEST(GridDetect, CorpusDrawings) {
    const std::string corpus = kestrona::test_paths::corpus_dir();
    struct Case {
        const char* file;
        int page;
        const char* summary;
        std::array<double, 4> box;
        const char* zone;
    } cases[] = {
        {"pcie-bracket-solidworks2020-a3-grid.pdf",
         0,
         "行 ABCDEF，列 1 2 3 4 5 6 7 8",
         {530, 485, 550, 505},
         "C5"},
        {"pcie-bracket-solidworks2020-a3-grid.pdf",
         0,
         "行 ABCDEF，列 1 2 3 4 5 6 7 8",
         {822, 323, 842, 343},
         "D3"},
        // A–D down the left, A–F down the right (E and F hidden by the binding column).
        {"arm-link-gb-solidworks2020-a3-grid-cn.pdf",
         0,
         "行 ABCDEF，列 1 2 3 4 5 6 7 8",
         {0, 0, 1, 1},
         nullptr},
        // A–B down the left, A–D down the right.
        {"imu-bracket-gb-solidworks2020-a4-grid-cn.pdf", 0, "行 ABCD，列 1 2 3 4 5 6", {0, 0, 1, 1}, nullptr},
        // Letters along the top and bottom, numbers down the sides.
        {"battery-creo-a2-grid.pdf", 0, "行 ABCDEFGHIJ，列 1 2 3 4 5 6 7", {322, 182.5, 371, 197.5}, "B1"},
        {"controller-board-fusion360-a3-grid.pdf", 0, "行 ABCDEF，列 1 2 3 4 5 6 7 8", {0, 0, 1, 1}, nullptr},
        // Lower-case row letters (b above a) read as capitals; a larger "4" is no column.
        {"heater-block-solidworks2016-simsun-a4-grid.pdf", 0, "行 AB，列 1 2 3", {0, 0, 1, 1}, "B1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = std::filesystem::path(corpus) / c.file;
        KESTRONA_REQUIRE_CORPUS_FILE(path);
        const auto doc = pdf::Document::open(path);
        const PageGrid grid = detect_page_grid(doc, c.page);
        EXPECT_EQ(grid_summary(grid), c.summary);
        if (c.zone) {
            EXPECT_EQ(zone_for_bbox(c.box, grid), c.zone);
        }
    }
}

} // namespace
} // namespace kestrona
