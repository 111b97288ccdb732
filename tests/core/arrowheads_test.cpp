// Flat filled arrowheads told from letters and signs (synthetic images).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ocr/arrowheads.h"
#include "tests/support/gray_images.h"

namespace kestrona::ocr {
namespace {

using test_support::blank;
using test_support::ink_box;

// A filled wedge from x0 to x1 on the line y, its tip at x0, `thick` tall at x1.
void wedge(pdf::GrayImage& image, int x0, int x1, int y, int thick) {
    for (int x = x0; x < x1; ++x) {
        const int half = std::max(1, (x - x0) * thick / (2 * (x1 - x0)));
        ink_box(image, x, y - half, x + 1, y + half);
    }
}

// Catches: a dimension line's arrowhead under the lettering read as "=" or "-", and
// the opposite: an equals sign, a minus or a letter taken for an arrowhead.
TEST(Arrowheads, AFlatFilledWedgeIsAnArrowhead) {
    const double letter_px = 28.0;
    const struct {
        const char* name;
        void (*draw)(pdf::GrayImage&);
        bool arrowhead;
    } cases[] = {
        {"wedge pointing left", [](pdf::GrayImage& g) { wedge(g, 10, 60, 40, 12); }, true},
        {"wedge on its line",
         [](pdf::GrayImage& g) {
             wedge(g, 10, 60, 40, 12);
             ink_box(g, 10, 45, 60, 46);
         },
         true},
        {"equals sign",
         [](pdf::GrayImage& g) {
             ink_box(g, 10, 34, 40, 37);
             ink_box(g, 10, 43, 40, 46);
             ink_box(g, 10, 37, 11, 43);
         },
         false},
        {"minus", [](pdf::GrayImage& g) { ink_box(g, 10, 38, 40, 41); }, false},
        {"short wedge", [](pdf::GrayImage& g) { wedge(g, 10, 26, 40, 6); }, false},
        {"upright letter", [](pdf::GrayImage& g) { ink_box(g, 10, 20, 24, 48); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pdf::GrayImage image = test_support::drawn(90, 70, c.draw);
        const std::vector<InkBlob> blobs = ink_blobs(image);
        ASSERT_EQ(blobs.size(), 1u);
        EXPECT_EQ(flat_arrowhead(image, blobs[0], letter_px), c.arrowhead);
    }
}

// Catches: a run of an arrowhead alone read as a stray sign, and a run that holds
// letters beside it dropped with it.
TEST(Arrowheads, OnlyARunOfArrowheadsIsLeftOut) {
    pdf::GrayImage image = blank(200, 70);
    wedge(image, 10, 60, 40, 12);
    ink_box(image, 120, 20, 134, 48); // a letter
    ink_box(image, 140, 40, 150, 46); // a mark beside it
    std::vector<InkBlob> blobs = ink_blobs(image);
    ASSERT_EQ(blobs.size(), 3u);
    std::sort(blobs.begin(), blobs.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    TextRun alone;
    alone.letter_px = 12;
    alone.blobs = {blobs[0]};
    alone.box = blobs[0];
    TextRun letter;
    letter.letter_px = 28;
    letter.blobs = {blobs[1], blobs[2]};
    letter.box = blob_hull(letter.blobs);
    const std::vector<TextRun> kept = without_arrowhead_runs(image, {alone, letter}, 28.0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].blobs.size(), 2u);
}

} // namespace
} // namespace kestrona::ocr
