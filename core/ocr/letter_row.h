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
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

struct LetterRow {
    double angle = 0.0;     // direction of the row in [0, 180)
    double letter_px = 0.0; // letter height across the row; 0 without letters
};

// The directions of the blobs at least `min_length` pixels long whose ink fills a
// band at most `max_thickness` pixels thick (the dimension, extension and leader
// lines of the box), each in [0, 180).
std::vector<double> line_directions(const pdf::GrayImage& image, int min_length, double max_thickness);

// The row of `letters` (letter_blobs of `image`): the direction of their centres
// (`centre_angle`, letter_row_angle or a better guess), taken from a line beside them
// that runs within a few degrees of it (a dimension's text runs along its dimension
// line), made the axis it lies a few degrees from; the letter height measured in the
// image turned to read along it.
LetterRow letter_row(const pdf::GrayImage& image, const std::vector<InkBlob>& letters,
                     const std::vector<double>& lines, double centre_angle);

// Which way up a run of an image turned to read along a row stands, from its
// decimal points and commas: small filled marks between its letters sit on the
// baseline, at the bottom of the letters' band, and at its top when the run is upside
// down. The marks at the bottom less those at the top (rings such as the degree
// sign, dashes and ticks do not count); 0 without any.
int baseline_marks(const TextRun& run);

// How many characters a reading of the run should give at least: its letters and
// its decimal marks (as baseline_marks counts them). A reading of fewer is short of
// what the ink shows, as an upside-down "39" read as "6" is.
int run_characters(const TextRun& run);

} // namespace kestrona::ocr
