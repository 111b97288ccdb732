// Synthetic images for the image-reading tests: a white page of a given size.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/pdf/clip_render.h"

namespace kestrona::test_support {

// A white image w × h pixels at one pixel per point.
inline pdf::GrayImage blank(int w, int h) {
    pdf::GrayImage image;
    image.width = w;
    image.height = h;
    image.scale = 1.0;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 255);
    return image;
}

// An elliptic ring round (cx, cy) with half axes rx, ry, `width` thick.
inline void ink_oval(pdf::GrayImage& image, double cx, double cy, double rx, double ry, double width) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = std::hypot(dx, dy);
            // Distance from the outline, in pixels along the nearer axis.
            if (d > 0.0 && std::abs(d - 1.0) * std::min(rx, ry) <= width / 2.0) {
                image.at(x, y) = 0;
            }
        }
    }
}

// A straight stroke from (x0, y0) to (x1, y1), `width` thick, round-ended.
inline void ink_line(pdf::GrayImage& image, double x0, double y0, double x1, double y1, double width) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double t =
                len > 0.0 ? std::clamp((px * (x1 - x0) + py * (y1 - y0)) / (len * len), 0.0, 1.0) : 0.0;
            if (std::hypot(px - t * (x1 - x0), py - t * (y1 - y0)) <= width / 2.0) {
                image.at(x, y) = 0;
            }
        }
    }
}

// A white image w × h pixels with `draw` applied to it.
template <typename Draw> pdf::GrayImage drawn(int w, int h, Draw draw) {
    pdf::GrayImage image = blank(w, h);
    draw(image);
    return image;
}

// The pixels [x0, x1) × [y0, y1) made black.
inline void ink_box(pdf::GrayImage& image, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            image.at(x, y) = 0;
        }
    }
}

} // namespace kestrona::test_support
