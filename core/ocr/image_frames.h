// Tolerance frames drawn in an image without vectors (a raster page): two long
// straight ink lines of one extent, one over the other about a line of lettering
// apart, joined by upright strokes at both ends and split into cells by more of
// them inside.
//
// Space: pixels of the image given (origin top-left, y down), not turned.
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"
#include "core/pdf/clip_render.h"

namespace kestrona::ocr {

struct ImageFrame {
    double x0 = 0, x1 = 0;        // its outer uprights (their middles)
    double top = 0, bottom = 0;   // its lines (their middles)
    std::vector<double> dividers; // the uprights inside, left to right
};

// The frames of `image` whose lettering is about `letter_px` tall.
std::vector<ImageFrame> image_frames(const pdf::GrayImage& image, double letter_px);

// True when `blobs` (the letters of one frame cell) are two rings, one inside the
// other about one centre: the concentricity sign ◎ that a reader of letters takes
// for 0 or O.
bool is_concentric_rings(const std::vector<InkBlob>& blobs, const pdf::GrayImage& image);

} // namespace kestrona::ocr
