// Arrowheads left in the image of a box: a dimension line's filled arrowhead lying
// flat under or beside the lettering is no letter (the reader makes it "=" or "-").
//
// Space: pixels of a GrayImage (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// True when blob `b` of `image` is a filled arrowhead lying flat: at least twice as
// wide as tall and 0.8 letter heights long, its ink thickening along it (the ink of
// the columns of one end third at least twice that of the other end third).
bool flat_arrowhead(const pdf::GrayImage& image, const InkBlob& b, double letter_px);

// The runs without those whose letters are all flat arrowheads (the rest specks).
std::vector<TextRun> without_arrowhead_runs(const pdf::GrayImage& image, const std::vector<TextRun>& runs,
                                            double letter_px);

} // namespace kestrona::ocr
