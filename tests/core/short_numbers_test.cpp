// The row of a short number in an image, the decimal point that begins a run and
// the 9 or 6 read as 0 (synthetic blobs and glyphs).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/ocr/diameter_glyphs.h"
#include "core/ocr/short_numbers.h"
#include "tests/support/gray_images.h"

namespace kestrona::ocr {
namespace {

InkBlob blob(int x0, int y0, int w, int h) {
    return InkBlob{x0, y0, x0 + w, y0 + h, w * h / 2 + 4};
}

// Catches: a short number read along the diagonal its point makes with one digit,
// and a slanted row, a row of signs or a point off the foot taken for one.
TEST(ShortNumbers, TheRowComesFromTheDigits) {
    struct Case {
        const char* name;
        std::vector<InkBlob> letters;
        std::optional<double> row; // none: the row is left as measured
    };
    const Case cases[] = {
        // ".7" reading up: the 7 turned (wider than tall), the point below it at the
        // right, the foot of the turned row.
        {".7 turned", {blob(0, 0, 40, 28), blob(34, 40, 6, 6)}, 90.0},
        {".7 upright", {blob(20, 0, 20, 30), blob(0, 24, 6, 6)}, 0.0},
        // "1.5" turned with the point off the digits' middle line.
        {"1.5 turned", {blob(0, 40, 28, 18), blob(22, 30, 6, 6), blob(2, 0, 26, 26)}, 90.0},
        {"1.5 upright", {blob(0, 0, 18, 30), blob(24, 24, 6, 6), blob(34, 0, 20, 30)}, 0.0},
        {"a point in the middle", {blob(0, 0, 40, 28), blob(18, 40, 6, 6)}, std::nullopt},
        {"no point", {blob(0, 0, 20, 30), blob(26, 0, 20, 30)}, std::nullopt},
        {"a slanted row", {blob(0, 0, 20, 30), blob(20, 24, 6, 6), blob(26, 20, 20, 30)}, std::nullopt},
        {"a sign of its own size",
         {blob(0, 0, 20, 30), blob(26, 10, 12, 12), blob(44, 24, 6, 6)},
         std::nullopt},
        {"two points",
         {blob(0, 0, 20, 30), blob(24, 24, 6, 6), blob(34, 0, 20, 30), blob(58, 24, 6, 6)},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(short_number_row(c.letters), c.row);
    }
}

TextRun run_of(const std::vector<InkBlob>& blobs, double letter_px) {
    TextRun r;
    r.letter_px = letter_px;
    r.blobs = blobs;
    r.box = blob_hull(blobs);
    return r;
}

// Catches: the point of ".7" lost, and a minus, a point off the foot or a far
// speck taken for one.
TEST(ShortNumbers, ARunStartsWithAPointAtTheFoot) {
    const struct {
        const char* name;
        std::vector<InkBlob> blobs;
        bool point;
    } cases[] = {
        {".7", {blob(0, 24, 6, 6), blob(12, 0, 20, 30)}, true},
        {"7", {blob(12, 0, 20, 30), blob(38, 0, 20, 30)}, false},
        {"a minus", {blob(0, 14, 8, 3), blob(12, 0, 20, 30)}, false},
        {"a speck high up", {blob(0, 0, 6, 6), blob(12, 0, 20, 30)}, false},
        {"a speck far before", {blob(0, 24, 6, 6), blob(50, 0, 20, 30)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starts_with_point(run_of(c.blobs, 30.0)), c.point);
    }
}

using test_support::blank;
using test_support::ink_line;
using test_support::ink_oval;

enum class Digit { Nine, Six, Zero, Eight, One };

// The digit drawn 40 px tall, 24 wide, in 3 px strokes, its box's left top at (x, 10).
void draw_digit(pdf::GrayImage& image, Digit d, double x) {
    const double cx = x + 12.0;
    switch (d) {
    case Digit::Nine:
        ink_oval(image, cx, 20.0, 10.0, 9.0, 3.0);
        ink_line(image, cx + 10.0, 20.0, cx + 6.0, 50.0, 3.0);
        break;
    case Digit::Six:
        ink_oval(image, cx, 40.0, 10.0, 9.0, 3.0);
        ink_line(image, cx - 10.0, 40.0, cx - 6.0, 10.0, 3.0);
        break;
    case Digit::Zero:
        ink_oval(image, cx, 30.0, 10.0, 19.0, 3.0);
        break;
    case Digit::Eight:
        ink_oval(image, cx, 20.0, 9.0, 9.0, 3.0);
        ink_oval(image, cx, 40.0, 10.0, 10.0, 3.0);
        break;
    case Digit::One:
        ink_line(image, cx, 10.0, cx, 50.0, 3.0);
        break;
    }
}

// Catches: a 9 or 6 the reader took for 0 left so; a 0, an 8 or a stem taken for
// one; a 0 whose box lies over two glyphs changed by the wrong one.
TEST(ShortNumbers, ABowlReadAsZeroIsItsDigit) {
    const struct {
        Digit first, second;
        const char* expected; // the reading "30" of the two glyphs mended
        bool wide_box;        // the 0's box over both glyphs
    } cases[] = {
        {Digit::One, Digit::Nine, "39", false}, {Digit::One, Digit::Six, "36", false},
        {Digit::One, Digit::Zero, "30", false}, {Digit::One, Digit::Eight, "30", false},
        {Digit::One, Digit::One, "30", false},  {Digit::Six, Digit::Zero, "30", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        pdf::GrayImage image = blank(120, 70);
        draw_digit(image, c.first, 10.0);
        draw_digit(image, c.second, 50.0);
        std::vector<InkBlob> blobs = ink_blobs(image);
        std::sort(blobs.begin(), blobs.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
        ASSERT_EQ(blobs.size(), 2u);
        TextRun run;
        run.blobs = blobs;
        run.box = blob_hull(blobs);
        run.letter_px = 40.0;
        std::vector<OcrChar> chars(2);
        chars[0].text = "3";
        static_cast<PixelBox&>(chars[0]) = {blobs[0].x0, blobs[0].y0, blobs[0].x1, blobs[0].y1};
        chars[1].text = "0";
        const InkBlob& under = blobs[1];
        static_cast<PixelBox&>(chars[1]) = {c.wide_box ? blobs[0].x0 : under.x0, under.y0, under.x1,
                                            under.y1};
        EXPECT_EQ(bowls_read_as_zeros("30", chars, run, image), c.expected);
    }
}

} // namespace
} // namespace kestrona::ocr
