// Runs of lettering in an image whose text reads left to right: the letter blobs
// that stand side by side at one height and size (a dimension's number, one line
// of a stacked deviation, one cell of a tolerance frame), each to be read on its
// own as a single line. Dots, commas, minus and degree signs join the run whose
// band holds them; tall thin strokes (the cell dividers of a frame) end a run.
//
// Space: pixels of the image given (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {

struct TextRun {
    InkBlob box;          // round all its blobs
    double letter_px = 0; // height of its letters (the tallest half's median)
    std::vector<InkBlob> blobs;
};

// The runs of `blobs` (the ink of a turned, cleaned image) whose letters are about
// `letter_px` tall, by the height of their centres.
// With `narrow_digits`, a lone small letter is a narrow mark only when narrower
// than 0.35 of its height (not 0.45): the small digits of a stack in a narrow CAD
// font ("0" 0.44 as wide as tall) stay runs.
// With `marks_kept`, a lone small letter that becomes a mark of the run round it
// brings the marks it took in along (otherwise they are lost with it).
std::vector<TextRun> text_runs(const std::vector<InkBlob>& blobs, double letter_px,
                               bool narrow_digits = false, bool marks_kept = false);

} // namespace kestrona::ocr
