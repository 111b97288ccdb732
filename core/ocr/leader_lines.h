// Straight thin lines at any slant found in a box's image by the ink that lies
// along them, also where letters touch or cross them: the leader or dimension line
// under a slanted callout, whose direction is the lettering's and whose ink joins
// the letters into one blob that no blob test can take apart.
//
// Space: pixels of a GrayImage (origin top-left, y down); angles in degrees from +x
// towards +y, directions of lines in [0, 180).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/pdf/clip_render.h"

namespace kestrona::ocr {

struct InkLine {
    double angle = 0.0;        // direction in [0, 180)
    double x0 = 0.0, y0 = 0.0; // one end of its longest stretch of ink
    double x1 = 0.0, y1 = 0.0; // the other end
    double thickness = 0.0;    // the band its ink fills, in pixels
    double length() const;
};

// The longest straight stretches of ink, each at least `min_length` pixels long
// with gaps of at most a pixel or two, whose ink fills a band at most
// `max_thickness` pixels thick and has little ink right beside it (a row of letters
// or a filled area is no line), longest first, at most `max_lines`. Each found line
// is left out before the next is looked for.
std::vector<InkLine> ink_lines(const pdf::GrayImage& image, double min_length, double max_thickness,
                               int max_lines);

// Paints white over the line's band, `margin` pixels wider on each side (its grey
// edges too), save where ink goes on beyond the band on the side away from the
// letters (a stroke crossing the line); the letters' side is the one with more ink
// along the line.
void erase_ink_line(pdf::GrayImage& image, const InkLine& line, double margin);

} // namespace kestrona::ocr
