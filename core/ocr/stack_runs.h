// The lines of a stacked deviation among the runs of lettering of a turned image:
// each line of a stack a run of its own with its true box, so that the stack is
// read line by line and assembled by position like text-layer atoms.
//   - CAD programs that write the deviations at the nominal's size put the lower (or
//     upper) line on the nominal's own line, a space after it: that run is cut
//     where the stack begins (split_stack_lines);
//   - the letter height of an upright row is measured across the row (its letters'
//     box widths), and a run is cut with the letters' own height when they are
//     taller than the height measured before turning, so that the strokes of its
//     digits are no long lines, a "1" no frame divider and a minus no line remnant
//     (across_row_letter_px, run_letter_height);
//   - a minus drawn thinner than the ink of the letters (anti-aliased to grey) or a
//     leading glyph read as a tilde that is a flat straight bar is a minus
//     (dash_before, flat_bar_at).
//
// Space: pixels of the turned image (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <optional>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// `letter_px`, or the median height of the blobs that look like letters (not thin
// strokes, between 0.45 and 2.6 times `letter_px`) when that is taller.
double run_letter_height(const std::vector<InkBlob>& blobs, double letter_px);

// The letter height of letters whose row runs at `row_angle` (degrees, y down): for
// a row within 20° of upright, the upper median of the letters' widths (their
// heights are the letters' widths there); otherwise `letter_px`.
double across_row_letter_px(const std::vector<InkBlob>& letters, double row_angle, double letter_px);

// The runs without the marks wider than their letters that lie wholly below them
// (an arrowhead or a leader's end under the digits; a decimal point or comma
// reaches into the letters' height, the bar of ± is no wider than its plus), and with every run that holds a
// nominal and, after a space, one line of a stack cut in two: the letters left of the cut have nothing over
// or under them, a letter right of it has a letter of another run, one that starts right of the cut, over or
// under it; never at a space that holds a decimal point (two numbers one over the other). `cut_from[k]` is
// the index in `runs` of the run that run k was cut from the right of, or -1.
struct StackRuns {
    std::vector<TextRun> runs;
    std::vector<int> cut_from;
};
// With `broken_letters`, a letter stands over or under another within two letter
// heights of their runs (not only of their own boxes): a letter of thin strokes
// that fell apart into shorter pieces still pairs with the line over or under it.
StackRuns split_stack_lines(const std::vector<TextRun>& runs, bool broken_letters = false);

// True when run k is one line of a stack beside a nominal: a run as tall or taller
// ends shortly before it at its height, and another run stands over or under it.
bool stack_line_beside_nominal(const std::vector<TextRun>& runs, std::size_t k);

// True when run k is a line of a stack: beside its nominal, or over or under a run
// that is (the upper line of a stack whose lower line sits at the nominal's height).
bool line_of_stack(const std::vector<TextRun>& runs, std::size_t k);

// The runs with every run that follows a line of a stack closer than half a letter
// height, on its centre line and with no line over or under it of its own, joined to
// that line while the two hold no more letters than a deviation (six): the digits
// after a letter that broke into shorter pieces (and so started a run of their own)
// go on with it.
std::vector<TextRun> stack_lines_continued(const std::vector<TextRun>& runs);

// A flat dash at the middle height of `run` just before its first blob, in ink too
// faint for the run's blobs (darker than FAINT_INK_LEVEL, thin, a third to one
// letter height long, nothing over or under it): a minus the run did not take.
inline constexpr int FAINT_INK_LEVEL = 215;
std::optional<InkBlob> dash_before(const pdf::GrayImage& image, const TextRun& run);

// True when the blobs of `run` (in `image`) whose middle lies in [x0, x1) are
// straight bars at the middle height of its letters: each at most 0.15 of the
// letter height thick and three times as long, leaning a little at most (lettering
// turned a few degrees off), its middle line straight (a tilde's waves).
bool flat_bar_at(const pdf::GrayImage& image, const TextRun& run, int x0, int x1);
// True when the first blob of `run` is such a bar (a minus the reader left out).
bool starts_with_flat_bar(const pdf::GrayImage& image, const TextRun& run);

} // namespace kestrona::ocr
