// Zones of boxes and the grid summary text, and the Unicode classes behind labels.
#include <gtest/gtest.h>

#include "core/text/utf8.h"
#include "core/store/grid_zone.h"
#include "core/text/unicode_classes.h"

namespace kestrona {
namespace {

PageGrid grid_abc() {
    PageGrid grid;
    grid.rows.set("A", 100);
    grid.rows.set("B", 300);
    grid.rows.set("C", 500);
    grid.cols.set("3", 300);
    grid.cols.set("4", 400);
    grid.cols.set("12", 1200);
    return grid;
}

std::array<double, 4> box_at(double cx, double cy) {
    return {cx - 5, cy - 2, cx + 5, cy + 2};
}

// Catches: band-based zones instead of nearest labels, ties resolved to the later
// label, the column number and letter swapped.
TEST(Zone, NearestRowAndColumnLabels) {
    const PageGrid grid = grid_abc();
    const struct {
        double cx, cy;
        const char* zone;
    } cases[] = {
        {300, 100, "A3"}, {360, 300, "B4"}, {350, 200, "A3"}, // both ties: the first in order
        {350, 201, "B3"}, {351, 499, "C4"}, {5000, 9000, "C12"}, {-50, -50, "A3"}, {800.1, 300, "B12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zone_for_bbox(box_at(c.cx, c.cy), grid), c.zone) << c.cx << "," << c.cy;
    }
}

// Catches: a zone invented without a usable grid.
TEST(Zone, QuestionMarkWithoutRowsOrColumns) {
    PageGrid rows_only;
    rows_only.rows.set("A", 1);
    PageGrid cols_only;
    cols_only.cols.set("1", 1);
    EXPECT_EQ(zone_for_bbox(box_at(1, 1), nullptr), "?");
    EXPECT_EQ(zone_for_bbox(box_at(1, 1), PageGrid{}), "?");
    EXPECT_EQ(zone_for_bbox(box_at(1, 1), rows_only), "?");
    EXPECT_EQ(zone_for_bbox(box_at(1, 1), cols_only), "?");
}

// Catches: letters or numbers listed in grid order, numbers sorted as text, wrong
// separators.
TEST(GridSummary, SortedPartsJoinedWithFullWidthComma) {
    PageGrid grid;
    EXPECT_EQ(grid_summary(grid), "未识别到网格");
    for (const char* letter : {"D", "B", "A", "C"}) {
        grid.rows.set(letter, 1);
    }
    EXPECT_EQ(grid_summary(grid), "行 ABCD");
    for (const char* number : {"10", "2", "1", "３"}) {
        grid.cols.set(number, 1);
    }
    EXPECT_EQ(grid_summary(grid), "行 ABCD，列 1 2 ３ 10");
    PageGrid cols_only;
    cols_only.cols.set("6", 1);
    cols_only.cols.set("5", 1);
    EXPECT_EQ(grid_summary(cols_only), "列 5 6");
}

// Catches: ASCII-only classes, or lower-case / title-case letters accepted.
TEST(UnicodeClasses, UpperCaseLettersAndDecimalNumbers) {
    for (char32_t c : {U'A', U'Z', U'Ä', U'Ω', U'Ж', U'Ａ', U'Ā', U'Ǳ', U'𝐀'}) {
        EXPECT_TRUE(is_uppercase_letter(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'ā', U'ǲ', U'1', U'中', U'ß', U' ', U'ǅ', U'@', U'['}) {
        EXPECT_FALSE(is_uppercase_letter(c)) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(decimal_text_value(utf8_to_u32("12")), 12u);
    EXPECT_EQ(decimal_text_value(utf8_to_u32("０７")), 7u);
    EXPECT_EQ(decimal_text_value(utf8_to_u32("٣")), 3u); // Arabic-Indic three
    EXPECT_EQ(decimal_text_value(utf8_to_u32("𝟗")), 9u); // mathematical bold nine
    EXPECT_EQ(decimal_text_value(utf8_to_u32("99999999999999999999999")), UINT64_MAX);
    EXPECT_FALSE(decimal_text_value(utf8_to_u32("")));
    EXPECT_FALSE(decimal_text_value(utf8_to_u32("1.5")));
    EXPECT_FALSE(decimal_text_value(utf8_to_u32("²"))); // superscript two is not Nd
}

} // namespace
} // namespace kestrona
