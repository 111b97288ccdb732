// The plus-minus and multiplication signs of an image reading told by their shape
// rather than by what the character reader guessed: a plus over a separate flat bar
// is ±, two strokes that cross in the middle are x (X when as tall as the letters).
// The reader often gives such a ± no character at all (between two numbers) or
// a wrong one (£, 4, 0, #), and takes a bold x for a plus over a bar; the shapes
// below decide, at any scale, stroke weight and slant (strokes are followed row by
// row, so a slanted stem or diagonal is found as well as an upright one).
//
// Space: pixels of the image that was read (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"

namespace kestrona::ocr {

// True when the ink of `plus` (one blob) is a plus: a single stroke across most of
// its width near the middle, a single narrow stroke near the middle above and
// below it.
bool is_plus_shape(const pdf::GrayImage& image, const InkBlob& plus);

// True when the ink inside `glyph` is a plus over a bar, joined or apart: from the
// top, a narrow stem, a stroke across, a stem or white again, and a flat stroke
// across at the bottom.
bool is_plus_over_bar(const pdf::GrayImage& image, const InkBlob& glyph);

// True when the ink inside `glyph` is two strokes crossing in its middle (x, X, ×):
// two strokes apart at the top and at the bottom, reaching towards the corners,
// one narrow stroke where they meet, no stroke across the glyph.
bool is_crossed_diagonals(const pdf::GrayImage& image, const InkBlob& glyph);

// The plus-minus signs of the image: a blob that is a plus over a bar, or a plus
// (is_plus_shape) with a separate flat bar of about its width right beneath it; the
// two no taller together than `letter_px` allows. Each is the box round the plus
// and its bar, left to right.
std::vector<InkBlob> plus_minus_signs(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                                      double letter_px);

// The image with the ink of `signs` painted white.
pdf::GrayImage without_signs(const pdf::GrayImage& image, const std::vector<InkBlob>& signs);

// The characters of a reading corrected by shape, after the diameter and plus rules
// of correct_drawn_signs: a character read as ±, +, x or X whose ink is two
// crossing strokes is X when at least CAPITAL_SHARE as tall as the digits and
// capitals read with it (or, with none, as `letter_px`), else x (lower-case x
// stands at about 0.7–0.8 of the capitals' height, measured on bold strokes).
// Characters read on the white left by the signs `whitened` before reading, with
// no ink of their own, are dropped.
inline constexpr double CAPITAL_SHARE = 0.88;
void settle_sign_shapes(OcrResult& result, const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                        const std::vector<InkBlob>& whitened, double letter_px);

// The characters of the word that the reader put over one of the plus-minus
// `signs` (their middle inside its box) made ±, any other reading of a plus over
// a bar (+, 4, t, £, # …); the word's text rebuilt.
void mark_plus_minus(OcrWord& word, const std::vector<InkBlob>& signs);

// True when every sign of `signs` was read as ±: one ± for each, within the sign's
// width of it, and no other.
bool plus_minus_read(const OcrResult& result, const std::vector<InkBlob>& signs);

// The signs found by plus_minus_signs (and whitened before reading) put back as ±
// characters into the words, in their place along the line: inside the word that
// reaches over them, else at the end of the word before them, else at the start of
// the first word; a reading with no words becomes the signs alone.
void put_back_plus_minus(OcrResult& result, const std::vector<InkBlob>& signs);

} // namespace kestrona::ocr
