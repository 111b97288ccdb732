// Glyphs cut by the edge of the box: ink of letter size that reaches the image's
// border is the part of a character outside the drawn box (the next word of a
// note, a label beside the dimension), which a person reading the box leaves out,
// as the text layer leaves out a glyph not inside the box.
//
// Space: pixels of a GrayImage (ink darker than INK_LEVEL, ink_image.h).
// Pure apart from the image changed; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"
#include "core/pdf/clip_render.h"

namespace kestrona::ocr {

// Whitens every 8-connected piece of ink that touches the image's border and is at
// most `max_size` pixels wide and tall (longer ink, a line running out of the box,
// stays). Returns how many pieces were whitened.
int erase_cut_glyphs(pdf::GrayImage& image, int max_size);

// Letters of the word that a whitened cut glyph belongs to: beside it along the
// row, no further than CUT_WORD_GAP letter heights, across the row mostly level
// with it, letter-sized (CUT_WORD_MIN to CUT_WORD_MAX letter heights). A word cut by the box's edge stands
// apart from the dimension by a word space: its letters up to that space are the neighbouring word's, never
// more than CUT_WORD_GLYPHS of them (more is lettering that the box holds, cut at its end), and no ink (not
// even a separator) follows them closer than CUT_WORD_SPACE.
inline constexpr double CUT_WORD_GAP = 0.3;
inline constexpr double CUT_WORD_SPACE = 0.35;
inline constexpr double CUT_WORD_SPECK = 0.1; // ink smaller than this many letter heights is no ink
inline constexpr double CUT_WORD_MIN = 0.4;
inline constexpr double CUT_WORD_MAX = 1.5;
inline constexpr double CUT_WORD_LEVEL = 0.5; // shared share of the smaller extent across the row
inline constexpr int CUT_WORD_GLYPHS = 3;

// erase_cut_glyphs, and then the letters of each cut glyph's word (above) whitened
// too, for a row along x (`along_x`) or along y. The glyphs `beyond` the image's
// two ends along the row (boxes in its pixels, outside it: the next letters of a
// word that the box's edge cuts between two of them) start such words as well.
// A cut piece within one of `mostly_inside` (the whole boxes, in the image's pixels,
// of glyphs the edge cuts whose middle lies inside the box) is kept: the box holds
// most of that glyph, as the text layer keeps a glyph whose middle is inside.
// Returns how many pieces of ink were whitened.
int erase_cut_words(pdf::GrayImage& image, int max_size, double letter_px, bool along_x,
                    const std::vector<InkBlob>& beyond = {}, const std::vector<InkBlob>& mostly_inside = {});

} // namespace kestrona::ocr
