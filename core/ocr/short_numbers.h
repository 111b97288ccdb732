// The row of a short number in an image: a few digits and their decimal point.
// A point stands at the letters' foot, off the line through their middles, and
// with one or two digits it pulls the row across itself (".7" read along the
// diagonal from the point to the 7), and the reader leaves out a point that
// begins its line; the reader takes a short number's 9 or 6 for a 0.
//
// Space: pixels of the image given (origin top-left, y down), not yet turned.
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// The row direction (0 or 90, as letter_row_angle gives it) of a short number
// along the page: when `letters` are at most four digits (the longer side at least
// 0.7 of the largest letter's) and one point (the longer side at most 0.35 of it),
// the row of the digits when within 8° of an axis, a lone digit's along its longer
// side's normal (a digit is taller than wide: wider, it is turned), and only when
// the point stands at the digits' foot for that row (beside them, flush with their
// lower edge; turned, with either edge across the row). None for anything else.
std::optional<double> short_number_row(const std::vector<InkBlob>& letters);

// True when `run` (turned to read left to right) starts with a decimal point: its
// first blob is a point (at most 0.35 of the letter height each way) at the foot of
// the letter after it (its bottom within 0.2 of the letter height of that letter's,
// its top in the lower half), less than a letter height before it. The reader
// leaves out a point that begins its line (".7" read as "7").
bool starts_with_point(const TextRun& run);

// The run's text with each 0 of the reader that stands on a glyph whose one hole is
// a bowl's (tailed_ring_digit) read as that 6 or 9 ("39" read as "30"). The
// reader's characters (`chars`, boxes in `image`) give the glyph each 0 stands on:
// the letter-sized blob of the run its box overlaps most, the box at most 1.5 times
// as wide as that blob (no box drifted over two glyphs). The text is kept when its
// zeros are not the characters' zeros.
std::string bowls_read_as_zeros(const std::string& text, const std::vector<OcrChar>& chars,
                                const TextRun& run, const pdf::GrayImage& image);

} // namespace kestrona::ocr
