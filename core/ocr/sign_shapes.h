// The plus-minus, multiplication and degree signs of an image reading told by their
// shape rather than by what the character reader guessed: a plus over a flat bar is
// ±, two strokes that cross in the middle are x (X when as tall as the capitals), a
// small ring at the top of the letter before it is °. The reader often gives such
// a ± no character at all (between two numbers) or a wrong one (£, 4, 0, #), takes
// a bold x for a plus over a bar, and joins a ring to the digit before it; the
// shapes below decide, at any scale, stroke weight and slant (strokes are followed
// row by row, so a slanted stem or diagonal is found as well as an upright one).
//
// Space: pixels of the image that was read (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <string>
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

// The degree signs of the image: a small ring (at most RING_SIZE letter heights,
// about as wide as tall, round a hole) at the top of the letter just before it, its
// bottom clear of that letter's lower part. Not `upright` (lettering not yet turned
// to read left to right): a ring beside a letter on any side.
std::vector<InkBlob> degree_rings(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                                  double letter_px, bool upright = true);

// The direction of the letter row (letter_row_angle) of a short angle ("5°",
// "36°": a few blobs besides degree rings) from its letters alone: the ring high
// beside the last digit, and ink of other sizes (the end of an arc, a leader, a
// glyph cut by the box's edge), pull such a row across itself. A lone letter with a
// ring takes the row from where the ring stands: up and to the right of it, about
// RING_RISE degrees above the row. Otherwise the row of all the letters.
inline constexpr double RING_RISE = 35.0;
double row_angle_of_letters(const pdf::GrayImage& image, const std::vector<InkBlob>& letters,
                            double letter_px);

// The blobs of `blobs` that are among `members` (a run's own blobs), moved by
// (dx, dy) and then scaled by `factor` (into the pixels of a crop of the run).
std::vector<InkBlob> blobs_in_crop(const std::vector<InkBlob>& blobs, const std::vector<InkBlob>& members,
                                   int dx, int dy, double factor = 1.0);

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

// The characters of the word that the reader put over one of the `signs` made
// `sign`: for ±, any other reading of a plus over a bar (+, 4, t, £, # …) with its
// middle inside the sign's box; for °, a reading of a ring (o, O, 0, º, * …) with
// its middle inside the ring's box or just above or below it. Text rebuilt.
// Where a character stands is the middle of its ink among `blobs` (the reader's
// boxes reach over white and into their neighbours), without them of its box.
void mark_signs(OcrWord& word, const std::vector<InkBlob>& signs, const std::string& sign = "±",
                const std::vector<InkBlob>& blobs = {});

// True when every one of `signs` was read as `sign`: one for each, within the
// sign's width of it, and no other.
bool signs_read(const OcrResult& result, const std::vector<InkBlob>& signs, const std::string& sign = "±");

// The signs found by plus_minus_signs or degree_rings (and whitened before
// reading) put back as `sign` characters into the words, in their place along the
// line (a character's place by its ink among `blobs`, as in mark_signs): inside
// the word that reaches over them, else at the end of the word before them, else
// at the start of the first word; a reading with no words becomes the
// signs alone.
void put_back_signs(OcrResult& result, const std::vector<InkBlob>& signs, const std::string& sign = "±",
                    const std::vector<InkBlob>& blobs = {});

} // namespace kestrona::ocr
