// Synthetic images for the image-reading tests: a white page of a given size.
#pragma once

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

} // namespace kestrona::test_support
