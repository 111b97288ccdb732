// Rendering one box of a page to an 8-bit grey image (the image reading of boxes
// without a text layer), with or without its long straight lines.
//
// Space: the box is in page points of the page as displayed (origin top-left, y
// down); pixel (0, 0) of the image is the box's top-left corner, `scale` pixels per
// point, so a page point p lies at ((p.x - box.x0) * scale, (p.y - box.y0) * scale).
// The scale is lowered when the image would exceed `max_pixels`, so a box as large as
// a sheet gets a capped render rather than gigabytes.
// Not thread-safe beyond Document's rule (the opening thread only). Throws PdfError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry/atom.h"
#include "core/pdf/document.h"

namespace kestrona::pdf {

// 8-bit grey, 0 black, 255 white; rows top-down, `width` bytes per row.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    double scale = 0.0; // pixels per point
    BBox box;           // the page box rendered

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline constexpr std::size_t DEFAULT_MAX_CLIP_PIXELS = std::size_t{16} << 20;

// The box of page `page` rendered at `scale` (at most max_pixels pixels: the scale is
// lowered to fit). An empty or non-finite box gives an empty image.
GrayImage render_box_gray(const Document& document, int page, const BBox& box, double scale,
                          std::size_t max_pixels = DEFAULT_MAX_CLIP_PIXELS);

// Whether the straight piece from one page point to another runs through
// lettering. Must not throw.
using ThroughLettering = std::function<bool(Point, Point)>;

// The same image without the stroked paths made only of straight pieces each at
// least `min_line_pt` points long, one of which `through` finds running through
// lettering: the lettering a dimension line runs through stays whole, where erasing
// the line's pixels afterwards would cut every stroke that crosses it.
GrayImage render_box_gray_without_lines(const Document& document, int page, const BBox& box, double scale,
                                        double min_line_pt, const ThroughLettering& through,
                                        std::size_t max_pixels = DEFAULT_MAX_CLIP_PIXELS);

} // namespace kestrona::pdf
