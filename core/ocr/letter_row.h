// The row of lettering in a box's image when it may be turned or slanted: its
// direction (from the letters, checked against the straight lines beside them) and
// the height of its letters measured across the row, not down the page (the
// blobs of a vertical row are as tall as its letters are wide).
//
// Space: pixels of a GrayImage (origin top-left, y down); angles in degrees from +x
// towards +y, directions of rows and lines in [0, 180).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {

struct LetterRow {
    double angle = 0.0;     // direction of the row in [0, 180)
    double letter_px = 0.0; // letter height across the row; 0 without letters
};

// The directions of the thin straight blobs at least `min_length` pixels long (the
// dimension, extension and leader lines of the box), each in [0, 180).
std::vector<double> line_directions(const pdf::GrayImage& image, int min_length);

// The row of `letters` (letter_blobs of `image`): the direction of their centres
// (letter_row_angle), taken from a line beside them that runs within a few degrees of
// it (a dimension's text runs along its dimension line), made the axis it lies a few
// degrees from; the letter height measured in the image turned to read along it.
LetterRow letter_row(const pdf::GrayImage& image, const std::vector<InkBlob>& letters,
                     const std::vector<double>& lines);

} // namespace kestrona::ocr
