// Letters touching a long upright line told apart from its stroke (synthetic images).
#include <gtest/gtest.h>

#include <vector>

#include "core/ocr/touching_strokes.h"
#include "tests/support/gray_images.h"

namespace kestrona::ocr {
namespace {

using test_support::ink_box;

// A "7" 14 px wide and 28 tall at x0, y0: a bar and a stem down its right side.
void seven(pdf::GrayImage& image, int x0, int y0) {
    ink_box(image, x0, y0, x0 + 14, y0 + 3);
    ink_box(image, x0 + 11, y0, x0 + 14, y0 + 28);
}

// Catches: a digit whose bar touches a frame's side read as one blob with it (the
// digit lost, the line read as a letter), and the opposite: an ideograph's long
// stroke or a lone line cut up.
TEST(TouchingStrokes, ALetterTouchingALongLineIsApartFromIt) {
    const double letter_px = 28.0;
    const struct {
        const char* name;
        void (*draw)(pdf::GrayImage&);
        std::size_t blobs; // after splitting
    } cases[] = {
        {"digit touching a line's middle",
         [](pdf::GrayImage& g) {
             seven(g, 20, 30);
             ink_box(g, 34, 10, 36, 80);
         },
         2},
        {"arrowhead at a line's end",
         [](pdf::GrayImage& g) {
             ink_box(g, 20, 10, 22, 60);
             ink_box(g, 22, 54, 34, 60);
         },
         2},
        {"a lone line", [](pdf::GrayImage& g) { ink_box(g, 30, 10, 32, 80); }, 1},
        {"an ideograph's long stroke, its bars along it",
         [](pdf::GrayImage& g) {
             ink_box(g, 30, 10, 32, 50);
             ink_box(g, 12, 12, 30, 14);
             ink_box(g, 32, 30, 50, 32);
             ink_box(g, 12, 46, 30, 48);
         },
         1},
        {"a letter's stem no longer than a letter", [](pdf::GrayImage& g) { seven(g, 20, 30); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pdf::GrayImage image = test_support::drawn(80, 90, c.draw);
        const std::vector<InkBlob> blobs = ink_blobs(image);
        ASSERT_EQ(blobs.size(), 1u);
        const std::vector<InkBlob> apart = strokes_apart(image, blobs, letter_px);
        ASSERT_EQ(apart.size(), c.blobs);
        if (c.blobs == 2) {
            EXPECT_LE(apart[0].width(), 3) << "the stroke";
            EXPECT_EQ(apart[0].height(), blobs[0].height());
            EXPECT_LT(apart[1].height(), blobs[0].height()) << "what touched it";
            EXPECT_TRUE(apart[1].x1 <= apart[0].x0 || apart[1].x0 >= apart[0].x1);
        }
    }
}

} // namespace
} // namespace kestrona::ocr
