// Glyphs cut by the edge of the box: ink of letter size that reaches the image's
// border is the part of a character outside the drawn box (the next word of a
// note, a label beside the dimension), which a person reading the box leaves out,
// as the text layer leaves out a glyph not inside the box.
//
// Space: pixels of a GrayImage (ink darker than INK_LEVEL, ink_image.h).
// Pure apart from the image changed; nothing throws but bad_alloc.
#pragma once

#include "core/pdf/clip_render.h"

namespace kestrona::ocr {

// Whitens every 8-connected piece of ink that touches the image's border and is at
// most `max_size` pixels wide and tall (longer ink, a line running out of the box,
// stays). Returns how many pieces were whitened.
int erase_cut_glyphs(pdf::GrayImage& image, int max_size);

} // namespace kestrona::ocr
