// The lines of a stacked deviation among the runs of a turned image: cutting a stack
// line from the nominal's run, the letter height from the letters, the minus signs
// the runs' blobs miss (synthetic blobs and images).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ocr/stack_runs.h"

namespace kestrona::ocr {
namespace {

InkBlob blob(int x0, int y0, int w, int h) {
    return InkBlob{x0, y0, x0 + w, y0 + h, w * h / 2 + 4};
}

// A run of `n` letters 20 px wide and `h` tall from x0, 6 px apart, with `extra` blobs.
TextRun run(int x0, int y0, int n, int h, const std::vector<InkBlob>& extra = {}) {
    TextRun r;
    r.letter_px = h;
    for (int i = 0; i < n; ++i) {
        r.blobs.push_back(blob(x0 + i * 26, y0, 20, h));
    }
    r.blobs.insert(r.blobs.end(), extra.begin(), extra.end());
    r.box = r.blobs.front();
    for (const InkBlob& b : r.blobs) {
        r.box = {std::min(r.box.x0, b.x0), std::min(r.box.y0, b.y0), std::max(r.box.x1, b.x1),
                 std::max(r.box.y1, b.y1), 0};
    }
    return r;
}

// The runs with letters added to the right of `left` after a gap, on its line.
TextRun joined(TextRun left, int gap, int n) {
    const TextRun right = run(left.box.x1 + gap, left.box.y0, n, static_cast<int>(left.letter_px));
    left.blobs.insert(left.blobs.end(), right.blobs.begin(), right.blobs.end());
    left.box.x1 = right.box.x1;
    return left;
}

// Catches: a same-size stack line left on the nominal's run, the lines of a note cut
// apart, a sign cut from its deviation's digits, a number cut at its decimal point.
TEST(StackRuns, AStackLineOnTheNominalsLineIsCutFromIt) {
    const struct {
        const char* name;
        std::vector<TextRun> runs;
        std::vector<int> cut_from;
    } cases[] = {
        // "3,99 -0,02" with "0" over the "-0,02": the nominal (3 letters), a space,
        // the line (3 letters) and the upper line.
        {"lower line on the nominal's line",
         {joined(run(0, 40, 3, 30), 40, 3), run(132, 0, 1, 30)},
         {-1, 0, -1}},
        {"upper line on the nominal's line",
         {joined(run(0, 0, 3, 30), 40, 3), run(132, 40, 1, 30)},
         {-1, 0, -1}},
        {"two lines of a note", {joined(run(0, 40, 3, 30), 40, 3), run(0, 0, 5, 30)}, {-1, -1}},
        {"no space before the stack", {joined(run(0, 40, 3, 30), 6, 3), run(110, 0, 1, 30)}, {-1, -1}},
        {"a sign before the digits",
         {run(30, 40, 3, 30, {blob(0, 46, 18, 18)}), run(56, 0, 1, 30)},
         {-1, -1}},
        // "1.6" over "1.8" set off to the right: the space round the decimal point
        // is inside a number.
        {"two numbers, one above the other",
         {joined(run(0, 0, 1, 30, {blob(24, 24, 6, 6)}), 14, 1),
          joined(run(34, 40, 1, 30, {blob(58, 64, 6, 6)}), 14, 1)},
         {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StackRuns split = split_stack_lines(c.runs);
        EXPECT_EQ(split.cut_from, c.cut_from);
        if (c.cut_from.size() == 3) {
            EXPECT_EQ(split.runs[0].blobs.size(), 3u);
            EXPECT_EQ(split.runs[1].blobs.size(), 3u);
            EXPECT_LT(split.runs[0].box.x1, split.runs[1].box.x0);
        }
    }
}

// Catches: a stack whose letters fell apart into pieces (thin strokes broken where
// they meet) left whole on the nominal's run, because a piece is too short to reach
// the line over it by its own height.
TEST(StackRuns, BrokenLettersStillPairWithTheLineOverThem) {
    // "240 -0.10" 28 px tall with a "0" over the stack line; of each "0" only a piece
    // 18 px tall is one blob, and the lines stand 46 px apart.
    TextRun lower = joined(run(0, 46, 3, 28), 40, 3);
    TextRun upper = run(132, 0, 1, 28);
    for (InkBlob& b : lower.blobs) {
        b.y1 = b.x0 >= 132 ? b.y0 + 18 : b.y1;
    }
    upper.blobs.front().y1 = upper.blobs.front().y0 + 18;
    upper.box.y1 = upper.blobs.front().y1;
    EXPECT_EQ(split_stack_lines({lower, upper}, true).cut_from, (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(split_stack_lines({lower, upper}, false).cut_from, (std::vector<int>{-1, -1}));
}

// Catches: the upper line of a stack whose lower line sits at the nominal's height
// read without its minus, because only a line beside the nominal counted as a stack
// line; a run over nothing (a line of a note) stays none.
TEST(StackRuns, TheOtherLineOfAStackIsAStackLine) {
    // "37.50" 28 px tall, "-0.20" beside it on its line, "-0.10" over "-0.20".
    const std::vector<TextRun> runs = {run(0, 44, 5, 28), run(160, 44, 4, 28), run(160, 0, 4, 28),
                                       run(0, 200, 3, 28)};
    const struct {
        std::size_t k;
        bool beside;
        bool line;
    } cases[] = {{1, true, true}, {2, false, true}, {0, false, false}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(stack_line_beside_nominal(runs, c.k), c.beside);
        EXPECT_EQ(line_of_stack(runs, c.k), c.line);
    }
}

// Catches: the digits after a stack line's broken letter left as a run apart (read
// as a second number), and the opposite: a word after a space, another stack's
// line, the words of a note or a run after no stack joined to it.
TEST(StackRuns, TheDigitsAfterAStackLineGoOnWithIt) {
    // "240" 28 px tall, "-0" beside it with "0" over it, then what follows.
    const TextRun nominal = run(0, 44, 3, 28);
    const TextRun line = run(100, 44, 2, 28);
    const TextRun upper = run(100, 0, 1, 28);
    const struct {
        const char* name;
        std::vector<TextRun> runs;
        bool joined;
    } cases[] = {
        {"digits right after it", {nominal, line, upper, run(156, 44, 2, 28)}, true},
        {"after a word space", {nominal, line, upper, run(170, 44, 2, 28)}, false},
        {"a stack of its own", {nominal, line, upper, run(156, 44, 2, 28), run(156, 0, 1, 28)}, false},
        {"more than a deviation", {nominal, line, upper, run(156, 44, 5, 28)}, false},
        {"after no stack", {nominal, line, run(156, 44, 2, 28)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TextRun> out = stack_lines_continued(c.runs);
        ASSERT_EQ(out.size(), c.runs.size() - (c.joined ? 1 : 0));
        if (c.joined) {
            EXPECT_EQ(out[1].blobs.size(), 4u);
            EXPECT_EQ(out[1].box.x1, c.runs[3].box.x1);
        }
    }
}

// Catches: a "1" taken for a frame divider and a minus for a line remnant because the
// letter height was measured across the letters of a vertical callout.
TEST(StackRuns, LetterHeightComesFromTheLetters) {
    const std::vector<InkBlob> tall = {blob(0, 0, 30, 60), blob(40, 0, 30, 60), blob(80, 0, 6, 60),
                                       blob(100, 28, 30, 4)};
    EXPECT_DOUBLE_EQ(run_letter_height(tall, 28.0), 60.0);
    const std::vector<InkBlob> small = {blob(0, 0, 12, 20), blob(20, 0, 12, 20)};
    EXPECT_DOUBLE_EQ(run_letter_height(small, 28.0), 28.0) << "never lower than measured";
}

// Catches: the letters of an upright row measured by their box heights (their
// widths there), which makes their strokes "long lines" to be erased.
TEST(StackRuns, AnUprightRowIsMeasuredAcrossIt) {
    // Digits 30 tall and 18 wide reading up the page: boxes 30 wide, 18 tall.
    const std::vector<InkBlob> upright = {blob(0, 0, 30, 18), blob(0, 24, 30, 18), blob(0, 48, 30, 18),
                                          blob(10, 72, 6, 6)};
    EXPECT_DOUBLE_EQ(across_row_letter_px(upright, 90.0, 18.0), 30.0);
    EXPECT_DOUBLE_EQ(across_row_letter_px(upright, -85.0, 18.0), 30.0);
    EXPECT_DOUBLE_EQ(across_row_letter_px(upright, 30.0, 18.0), 18.0) << "a slanted row keeps its measure";
    EXPECT_DOUBLE_EQ(across_row_letter_px({}, 90.0, 18.0), 18.0);
}

// Catches: the small digits of a stack in a narrow CAD font ("0" 0.44 as wide as
// tall) taken for commas and joined to the nominal's run as its marks.
TEST(StackRuns, NarrowStackDigitsStayRuns) {
    // "4.6" 28 px tall, then "0" over "0" 18 px tall and 8 wide.
    const std::vector<InkBlob> blobs = {blob(0, 6, 13, 28), blob(26, 31, 3, 3), blob(44, 6, 12, 28),
                                        blob(76, 0, 8, 18), blob(76, 22, 8, 18)};
    EXPECT_EQ(text_runs(blobs, 28.0, true).size(), 3u);
    EXPECT_EQ(text_runs(blobs, 28.0, false).size(), 1u) << "taken for marks";
}

// Catches: a degree ring after a zero that broke into two pieces lost: the lower
// piece, a lone small letter inside the run, became its mark without the ring it
// had taken in.
TEST(StackRuns, APieceMadeAMarkKeepsItsMarks) {
    // "60°": the "6", the "0" in an upper and a lower piece, the ring.
    const std::vector<InkBlob> blobs = {
        {4, 5, 15, 33, 95}, {19, 17, 31, 33, 38}, {19, 5, 30, 22, 46}, {35, 5, 42, 14, 28}};
    auto ring_kept = [&](bool marks_kept) {
        for (const TextRun& r : text_runs(blobs, 28.0, true, marks_kept)) {
            for (const InkBlob& b : r.blobs) {
                if (b.x0 == 35) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(ring_kept(true));
    EXPECT_FALSE(ring_kept(false)) << "lost with the piece";
}

pdf::GrayImage white(int w, int h) {
    return pdf::GrayImage{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), 255), 1.0, {}};
}

void paint(pdf::GrayImage& image, int x0, int y0, int x1, int y1, std::uint8_t level) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            image.at(x, y) = level;
        }
    }
}

// Catches: a minus anti-aliased to grey left out, an underline or a letter's faint
// edge taken for a minus.
TEST(StackRuns, AFaintMinusBeforeTheDigitsIsFound) {
    const TextRun digits = run(60, 20, 3, 30); // letters 20-50 tall, middle at 35
    const struct {
        const char* name;
        int x0, y0, x1, y1;
        std::uint8_t level;
        bool found;
    } cases[] = {
        {"faint minus at mid-height", 40, 34, 54, 36, 190, true},
        {"too faint", 40, 34, 54, 36, 235, false},
        {"at the baseline", 40, 48, 54, 50, 190, false},
        {"too short", 50, 34, 54, 36, 190, false},
        {"touching the digit", 40, 34, 60, 36, 190, false},
        {"a tall faint stroke", 45, 22, 49, 48, 190, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = white(200, 80);
        for (const InkBlob& b : digits.blobs) {
            paint(image, b.x0, b.y0, b.x1, b.y1, 0);
        }
        paint(image, c.x0, c.y0, c.x1, c.y1, c.level);
        const std::optional<InkBlob> dash = dash_before(image, digits);
        ASSERT_EQ(dash.has_value(), c.found);
        if (dash) {
            EXPECT_EQ(dash->x0, c.x0);
            EXPECT_EQ(dash->x1, c.x1);
        }
    }
}

// Catches: a minus that the reader left out or read as a tilde not put back (flat,
// or leaning with lettering turned a few degrees off), a tilde or a bar at the
// baseline taken for one.
TEST(StackRuns, AStraightBarAtMidHeightIsAMinus) {
    const struct {
        const char* name;
        double y_left, y_right; // its middle line at x 20 and x 50
        double wave;            // amplitude of a wave along it
        bool bar;
    } cases[] = {
        {"a minus", 34.5, 34.5, 0.0, true},
        {"leaning", 37.5, 31.5, 0.0, true},
        {"a tilde", 34.5, 34.5, 3.0, false},
        {"at the baseline", 48.5, 48.5, 0.0, false},
    };
    const TextRun digits = run(60, 20, 3, 30); // letters 20-50 tall, middle at 35
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = white(200, 80);
        for (const InkBlob& b : digits.blobs) {
            paint(image, b.x0, b.y0, b.x1, b.y1, 0);
        }
        InkBlob lead{20, 80, 50, 0, 0};
        for (int x = 20; x < 50; ++x) {
            const double t = (x - 20) / 30.0;
            const double y = c.y_left + (c.y_right - c.y_left) * t + c.wave * std::sin(2.0 * 3.14159265 * t);
            const int y0 = static_cast<int>(std::lround(y - 1.5));
            paint(image, x, y0, x + 1, y0 + 3, 0);
            lead.y0 = std::min(lead.y0, y0);
            lead.y1 = std::max(lead.y1, y0 + 3);
        }
        lead.pixels = 90;
        TextRun r = digits;
        r.blobs.push_back(lead);
        r.box.x0 = lead.x0;
        EXPECT_EQ(starts_with_flat_bar(image, r), c.bar);
        EXPECT_EQ(flat_bar_at(image, r, lead.x0, lead.x1), c.bar);
        EXPECT_FALSE(flat_bar_at(image, r, 60, 80)) << "a digit is no bar";
    }
}

} // namespace
} // namespace kestrona::ocr
