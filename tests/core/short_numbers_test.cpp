// The row of a short number in an image and the decimal point that begins a run
// (synthetic blobs).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/ocr/short_numbers.h"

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

} // namespace
} // namespace kestrona::ocr
