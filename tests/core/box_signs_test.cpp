// The square sign, the ring round a letter and the decimal separator told by their
// ink on synthetic glyphs at several sizes and stroke weights, beside the glyphs
// that must keep their reading (0, O, D, a, Ø, a datum letter in a box, ◎).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ocr/box_signs.h"
#include "core/ocr/ink_image.h"
#include "tests/support/gray_images.h"

namespace kestrona {
namespace {

using ocr::InkBlob;
using ocr::SeparatorShape;
using test_support::blank;
using test_support::ink_line;
using test_support::ink_oval;

void ink_rect(pdf::GrayImage& image, double x0, double y0, double x1, double y1) {
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(image.height, static_cast<int>(y1)); ++y) {
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(image.width, static_cast<int>(x1));
             ++x) {
            image.at(x, y) = 0;
        }
    }
}

void ink_square(pdf::GrayImage& image, double x0, double y0, double side, double stroke) {
    ink_rect(image, x0, y0, x0 + side, y0 + stroke);
    ink_rect(image, x0, y0 + side - stroke, x0 + side, y0 + side);
    ink_rect(image, x0, y0, x0 + stroke, y0 + side);
    ink_rect(image, x0 + side - stroke, y0, x0 + side, y0 + side);
}

enum class Glyph { Square, BoxedLetter, Oval, NarrowZero, D, A, Slashed, RingLetter, Ring, DoubleRing };

// The glyph drawn `size` px tall with strokes `weight` of its height, from (10, 10).
pdf::GrayImage drawn(Glyph g, double size, double weight) {
    pdf::GrayImage image = blank(static_cast<int>(size * 2 + 20), static_cast<int>(size + 20));
    const double s = size, w = std::max(1.5, weight * size);
    const double x0 = 10, y0 = 10, cx = 10 + s / 2, cy = 10 + s / 2;
    // A ring the glyph's height, `half` of it wide on either side of its middle.
    auto ring = [&](double half) { ink_oval(image, cx, cy, half * s - w / 2, 0.5 * s - w / 2, w); };
    switch (g) {
    case Glyph::Square:
        ink_square(image, x0, y0, s, w);
        break;
    case Glyph::BoxedLetter:
        ink_square(image, x0, y0, s, w);
        ink_rect(image, cx - w / 2, y0 + 0.3 * s, cx + w / 2, y0 + 0.7 * s);
        break;
    case Glyph::Oval:
    case Glyph::NarrowZero:
        ring(g == Glyph::Oval ? 0.45 : 0.3);
        break;
    case Glyph::D:
        ink_oval(image, x0 + 0.3 * s, cy, 0.55 * s - w / 2, 0.5 * s - w / 2, w);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < static_cast<int>(x0 + 0.3 * s); ++x) {
                image.at(x, y) = 255;
            }
        }
        ink_rect(image, x0, y0, x0 + w, y0 + s);
        ink_rect(image, x0, y0, x0 + 0.3 * s, y0 + w);
        ink_rect(image, x0, y0 + s - w, x0 + 0.3 * s, y0 + s);
        break;
    case Glyph::A:
        ink_oval(image, cx, y0 + 0.7 * s, 0.35 * s, 0.3 * s - w / 2, w);
        ink_rect(image, x0 + 0.8 * s, y0 + 0.25 * s, x0 + 0.8 * s + w, y0 + s);
        ink_line(image, x0 + 0.15 * s, y0 + w, x0 + 0.8 * s, y0 + 0.3 * s, w);
        break;
    case Glyph::Slashed:
        ring(0.45);
        ink_line(image, x0, y0 + s, x0 + s, y0, w);
        break;
    case Glyph::RingLetter: // a ring round a P
        ring(0.5);
        // The letter keeps its usual weight inside a bold ring.
        ink_rect(image, cx - 0.15 * s, cy - 0.25 * s, cx - 0.15 * s + std::min(w, 0.08 * s + 1),
                 cy + 0.25 * s);
        ink_oval(image, cx, cy - 0.1 * s, 0.15 * s, 0.1 * s, std::min(w, 0.08 * s + 1));
        break;
    case Glyph::Ring:
    case Glyph::DoubleRing:
        ring(0.5);
        if (g == Glyph::DoubleRing) {
            ink_oval(image, cx, cy, 0.25 * s, 0.25 * s, w);
        }
        break;
    }
    return image;
}

// The tallest blob: the glyph itself (a ring's letter is a blob of its own).
InkBlob outer(const std::vector<InkBlob>& blobs) {
    InkBlob best;
    for (const InkBlob& b : blobs) {
        if (b.height() > best.height()) {
            best = b;
        }
    }
    return best;
}

// Catches: a square outline left for the reader (read 0, O, a), or 0, O, D, a, Ø,
// a boxed datum letter or a ring taken for one; a ring round a letter read as Ø
// or 0, a plain or double ring taken for one round a letter.
TEST(BoxSigns, SquaresAndRingsRoundLettersAreToldFromLookAlikes) {
    const struct {
        Glyph glyph;
        bool square, ring_letter;
    } cases[] = {
        {Glyph::Square, true, false},      {Glyph::BoxedLetter, false, false}, {Glyph::Oval, false, false},
        {Glyph::NarrowZero, false, false}, {Glyph::D, false, false},           {Glyph::A, false, false},
        {Glyph::Slashed, false, false},    {Glyph::RingLetter, false, true},   {Glyph::Ring, false, false},
        {Glyph::DoubleRing, false, false},
    };
    for (const auto& c : cases) {
        // Lettering is read about 28 px tall; a sign beside it is no smaller.
        for (double size : {24.0, 28.0, 60.0}) {
            for (double weight : {0.08, 0.16}) {
                SCOPED_TRACE(testing::Message() << "glyph " << static_cast<int>(c.glyph) << " size " << size
                                                << " weight " << weight);
                const pdf::GrayImage image = drawn(c.glyph, size, weight);
                const std::vector<InkBlob> blobs = ocr::ink_blobs(image);
                const InkBlob glyph = outer(blobs);
                EXPECT_EQ(ocr::is_square_ring(image, glyph), c.square);
                InkBlob inner;
                EXPECT_EQ(ocr::is_ring_round_letter(image, glyph, blobs, inner), c.ring_letter);
            }
        }
    }
}

// Catches: the P inside a ring (which the reader takes for a D at times) not told
// from the letters with a bowl down to the baseline, or from an R by its leg.
TEST(BoxSigns, StemAloneBelowTellsAPFromOtherBowls) {
    const double s = 40, w = 4, x0 = 10, y0 = 10;
    const struct {
        const char* name;
        bool lower_bowl, leg, round;
        bool expected;
    } cases[] = {
        {"P", false, false, false, true},
        {"B", true, false, false, false},
        {"R", false, true, false, false},
        {"O", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(80, 70);
        if (c.round) {
            ink_oval(image, x0 + 0.4 * s, y0 + 0.5 * s, 0.4 * s - w / 2, 0.5 * s - w / 2, w);
        } else {
            ink_rect(image, x0, y0, x0 + w, y0 + s);
            ink_oval(image, x0 + 0.3 * s, y0 + 0.27 * s, 0.3 * s, 0.27 * s - w / 2, w);
        }
        if (c.lower_bowl) {
            ink_oval(image, x0 + 0.33 * s, y0 + 0.76 * s, 0.33 * s, 0.24 * s - w / 2, w);
        }
        if (c.leg) {
            ink_line(image, x0 + 0.3 * s, y0 + 0.52 * s, x0 + 0.62 * s, y0 + s - w / 2, w);
        }
        EXPECT_EQ(ocr::stem_alone_below(image, outer(ocr::ink_blobs(image))), c.expected);
    }
    const pdf::GrayImage d = drawn(Glyph::D, 40, 0.1);
    EXPECT_FALSE(ocr::stem_alone_below(d, outer(ocr::ink_blobs(d))));
}

// Catches: a comma told by its width alone, a dot below a baseline measured a
// pixel high taken for a comma, a minus, ring or bar taken for a separator.
TEST(BoxSigns, SeparatorShapeFollowsItsReachBelowTheBaseline) {
    const struct {
        SeparatorShape expected;
        InkBlob blob;
        int baseline;
        double letter_px;
        const char* name;
    } cases[] = {
        {SeparatorShape::Period, {10, 46, 14, 50}, 50, 28.0, "period"},
        {SeparatorShape::Period, {10, 47, 13, 51}, 50, 28.0, "period a pixel low"},
        {SeparatorShape::Period, {10, 23, 12, 25}, 25, 14.0, "small period"},
        {SeparatorShape::Period, {10, 88, 21, 100}, 100, 56.0, "bold period"},
        {SeparatorShape::Comma, {10, 45, 15, 53}, 50, 28.0, "comma"},
        {SeparatorShape::Comma, {10, 21, 12, 27}, 25, 14.0, "small comma"},
        {SeparatorShape::Comma, {10, 88, 18, 105}, 100, 56.0, "bold comma"},
        {SeparatorShape::Comma, {10, 46, 14, 51}, 50, 18.0, "comma of small print"},
        {SeparatorShape::Unsure, {10, 35, 22, 38}, 50, 28.0, "minus"},
        {SeparatorShape::Unsure, {10, 30, 14, 34}, 50, 28.0, "raised dot"},
        {SeparatorShape::Unsure, {10, 47, 28, 50}, 50, 28.0, "flat bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ocr::separator_shape(c.blob, c.baseline, c.letter_px), c.expected);
    }
}

ocr::OcrChar character(const char* text, int x0, int x1) {
    ocr::OcrChar c;
    static_cast<ocr::PixelBox&>(c) = {x0, 22, x1, 50};
    c.text = text;
    return c;
}

// Catches: a period the reader made a comma kept, a comma it made a period kept (also
// before a zero it took for Ø), a separator it lost left out, a second separator put
// into a number that has one.
TEST(BoxSigns, SeparatorsBetweenDigitsAreMadeWhatTheirInkShows) {
    const InkBlob period{40, 46, 44, 50};
    const InkBlob comma{40, 45, 45, 53};
    auto run_of = [](const std::vector<InkBlob>& separators) {
        ocr::TextRun run;
        run.letter_px = 28.0;
        for (int x : {10, 25, 50, 65}) {
            run.blobs.push_back({x, 22, x + 12, 50});
        }
        run.blobs.insert(run.blobs.end(), separators.begin(), separators.end());
        run.box = ocr::blob_hull(run.blobs);
        return run;
    };
    const std::vector<ocr::OcrChar> with_separator = {character("1", 10, 22), character("2", 25, 37),
                                                      character(",", 38, 47), character("5", 50, 62),
                                                      character("0", 65, 77)};
    std::vector<ocr::OcrChar> as_period = with_separator;
    as_period[2].text = ".";
    std::vector<ocr::OcrChar> zero_as_diameter = with_separator;
    zero_as_diameter[3].text = "Ø";
    const std::vector<ocr::OcrChar> without = {character("1", 10, 22), character("2", 25, 37),
                                               character("5", 50, 62), character("0", 65, 77)};
    const struct {
        const char* name;
        std::string text;
        std::vector<ocr::OcrChar> chars;
        std::vector<InkBlob> separators;
        std::string expected;
    } cases[] = {
        {"period read as comma", "12,50", with_separator, {period}, "12.50"},
        {"comma read as period", "12.50", as_period, {comma}, "12,50"},
        {"comma kept", "12,50", with_separator, {comma}, "12,50"},
        {"lost period", "1250", without, {period}, "12.50"},
        {"lost comma", "1250", without, {comma}, "12,50"},
        {"no dot", "1250", without, {}, "1250"},
        {"zero after it read as Ø", "12,Ø0", zero_as_diameter, {period}, "12.00"},
        {"zero after it read as Ø, no dot", "12,Ø0", zero_as_diameter, {}, "12,Ø0"},
        {"text not spelled by the characters", "12:50", with_separator, {period}, "12:50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ocr::separators_by_shape(c.text, c.chars, run_of(c.separators)), c.expected);
    }
    // A number that has its separator gets no second one from a dot the reader's
    // boxes let fall between two later digits.
    std::vector<ocr::OcrChar> wide = {character("0", 10, 22), character(",", 22, 30), character("2", 14, 40),
                                      character("8", 46, 62), character("1", 65, 77)};
    ocr::TextRun run;
    run.letter_px = 28.0;
    run.blobs = {{10, 22, 22, 50}, {25, 45, 30, 53}, {33, 22, 45, 50}, {50, 22, 62, 50}, {65, 22, 77, 50}};
    run.box = ocr::blob_hull(run.blobs);
    EXPECT_EQ(ocr::separators_by_shape("0,281", wide, run), "0,281");
}

} // namespace
} // namespace kestrona
