// Signs of an image reading that the character reader does not know, told by the
// ink's geometry: the square sign □ (a closed square outline about a letter tall,
// which the reader takes for 0, O, D or a), the circled modifier letters Ⓜ Ⓛ Ⓟ Ⓔ Ⓕ
// (a ring round a letter, which it takes for Ø or 0 and a stray letter), and the
// decimal separator between digits (a period is a round dot on the baseline, a
// comma reaches below it: on small print the reader swaps them or loses one).
//
// Space: pixels of the image that was read (origin top-left, y down).
// Pure functions over values, except circled_letter and box_signs, which read a
// glyph with the character reader; safe from any thread; nothing throws but
// bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// True when the blob's ink is a square outline: about as wide as tall, four
// straight sides meeting at right corners round one white hole, nothing inside.
bool is_square_ring(const pdf::GrayImage& image, const InkBlob& glyph);

// True when the blob's ink is a round ring (no straight sides, no corners) whose
// hole holds one of `blobs` of about a letter's size at its middle; that blob is
// set into `inner`. A ring round a smaller ring (◎) is not one.
bool is_ring_round_letter(const pdf::GrayImage& image, const InkBlob& ring, const std::vector<InkBlob>& blobs,
                          InkBlob& inner);

// True when the glyph's lowest rows hold ink near its left edge alone: a stem with
// nothing beside it, as under the bowl of a P (a D's, B's or O's bowl reaches down
// to the baseline, an R's leg to its right).
bool stem_alone_below(const pdf::GrayImage& image, const InkBlob& glyph);

// The circled form (Ⓜ Ⓛ Ⓟ Ⓔ Ⓕ) of the modifier letter `inner` found in a ring, the
// letter's ink read alone as one character (a D, B, O or R whose lowest rows are a
// stem alone taken for the P it is); empty when it reads as none of them.
std::string circled_letter(const pdf::GrayImage& image, const InkBlob& inner);

// A sign found in the image and the text it stands for.
// A square is whitened before reading (the reader then reads the digits beside
// it better) and put back; a circled letter is read with the rest, and what the
// reader made of it replaced.
struct BoxSign {
    InkBlob box;
    std::string text;
    bool whitened = true;
};

// The characters of the reading whose middle lies inside `sign` made one `text`
// in the place of the first of them; with none there, the sign put back as
// put_back_signs does.
void replace_over_sign(OcrResult& result, const InkBlob& sign, const std::string& text);

// The square signs and circled letters among `blobs`, each about a letter as tall
// as `letter_px` or somewhat taller.
std::vector<BoxSign> box_signs(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                               double letter_px);

// The sign put back after the last word of its row as a word of its own when it
// stands at least `gap_px` past it ("63mm □"), else as put_back_signs does.
void put_back_apart(OcrResult& result, const InkBlob& sign, const std::string& text, double gap_px);

// True when the text starts with one of the signs above.
bool starts_with_box_sign(const std::string& text);

// What the ink of a separator says it is, from how far it reaches below the
// digits' `baseline` against its own height and the letter height.
enum class SeparatorShape { Unsure, Period, Comma };
SeparatorShape separator_shape(const InkBlob& separator, int baseline, double letter_px);

// The run's text with every period or comma that the reader gave between two
// digits made what its ink shows, and a separator it lost between two digits put
// back where a dot or comma stands clearly apart on the baseline. `chars` are the
// reader's characters in the text's order (spaces apart), boxes in the image of
// the run; a text they do not spell is given back as it is.
std::string separators_by_shape(const std::string& text, const std::vector<OcrChar>& chars,
                                const TextRun& run);

} // namespace kestrona::ocr
