// Image work before reading a box's characters: how big the letters are, erasing the
// long straight lines (dimension, extension and frame lines), turning the image so
// that its text reads left to right.
//
// Space: pixels of a GrayImage (origin top-left, y down); angles in degrees from +x
// towards +y, as everywhere in the engine. Ink is a pixel darker than INK_LEVEL.
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/pdf/clip_render.h"

namespace kestrona::ocr {

inline constexpr int INK_LEVEL = 160;

// One 8-connected blob of ink: its pixel box and pixel count.
struct InkBlob {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; // exclusive
    int y1 = 0; // exclusive
    int pixels = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    double cx() const { return (x0 + x1) / 2.0; }
    double cy() const { return (y0 + y1) / 2.0; }
};

std::vector<InkBlob> ink_blobs(const pdf::GrayImage& image);

// Paints white over every blob longer than `min_length` pixels whose ink fills a band
// at most `max_thickness` pixels thick (a straight line at any slant touching no
// letter). With `keep_joined_letters`, a letter whose ink touches such a line (a
// diameter sign standing on its underline) is kept: only the line's band is erased,
// the band of the line fitted through the blob's thin columns.
void erase_line_blobs(pdf::GrayImage& image, int min_length, int max_thickness,
                      bool keep_joined_letters = false);

// The box round all the blobs (at least one).
InkBlob blob_hull(const std::vector<InkBlob>& blobs);

// The blobs that look like characters: neither thin long lines nor specks nor
// blobs as large as the image.
std::vector<InkBlob> letter_blobs(const std::vector<InkBlob>& blobs, const pdf::GrayImage& image);

// The typical letter height in pixels (the median height of the letter blobs, the
// taller half weighted so that '-' and '.' do not pull it down); 0 without letters.
double letter_height_px(const std::vector<InkBlob>& letters);

// The direction in which the letters line up, in [0, 180): the principal axis of the
// letters' centres weighted by size. A lone letter gives its box's long side: 0 for
// a wide one, 90 for a tall one.
double letter_row_angle(const std::vector<InkBlob>& letters);

// Paints white over every horizontal or vertical run of ink longer than `max_run`
// pixels (straight lines that no letter holds), and over the line `x0,y0 – x1,y1`
// `width` pixels wide.
void erase_long_runs(pdf::GrayImage& image, int max_run);
void erase_line(pdf::GrayImage& image, double x0, double y0, double x1, double y1, double width);

// The darkest pixel made black and white kept white, the rest stretched between, so
// that grey or coloured lettering counts as ink.
void stretch_contrast(pdf::GrayImage& image);

// The typical stroke width in pixels: twice the ink's area over its edge pixels
// (a stroke w wide and L long has about 2L edge pixels); 0 without ink.
double stroke_width_px(const pdf::GrayImage& image);

// Every stroke made `grow` pixels thicker (a minimum filter over a square of side
// 1 + grow): thin CAD strokes read badly, bold ones well.
void thicken_strokes(pdf::GrayImage& image, int grow);

// The image scaled by `factor` (bilinear), its box and scale kept in step.
pdf::GrayImage scaled_image(const pdf::GrayImage& image, double factor);

// The image turned by `degrees` about its centre (positive: clockwise on screen) on
// a white ground large enough to hold it all, with `margin` white pixels around.
// A point p of the source lands at turn_point(p).
struct TurnedImage {
    pdf::GrayImage image;
    double degrees = 0.0;
    double src_cx = 0.0, src_cy = 0.0, dst_cx = 0.0, dst_cy = 0.0;
    // The source point of a turned image point.
    void source_point(double x, double y, double& sx, double& sy) const;
};
TurnedImage turn_image(const pdf::GrayImage& image, double degrees, int margin);

} // namespace kestrona::ocr
