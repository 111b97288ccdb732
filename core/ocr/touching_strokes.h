// Letters that touch a long upright line (a frame's side, an extension line ending
// at the lettering): the line's stroke and the letters told apart, so that the
// letter is read and the line ends the run as a divider.
//
// Space: pixels of a GrayImage (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {

// The blobs of `image` with every blob that is an upright straight stroke at least
// 1.35 letter heights long with ink touching it beside it (that ink spanning at most
// 0.6 of the stroke's height: an ideograph's long stroke has its other strokes along
// most of it) split in parts: the stroke (its full-height columns, at most a quarter
// of a letter height wide, one band) and the pieces of the rest that touched it.
// Other blobs are kept as they are; order kept, the pieces after the stroke.
std::vector<InkBlob> strokes_apart(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                                   double letter_px);

} // namespace kestrona::ocr
