// The diameter sign among the glyphs of one run of lettering, told from its ink
// wherever it stands and whatever the reader made of it (dropped, a 0, 8, 9, D, G,
// %, 2, or a letter of its own): a ring crossed by a slash or an upright stroke,
// at any size, stroke weight and slant. Its ink holds two holes of like size side
// by side at one height, together filling a round box, one stroke between them:
// 8, B and g hold theirs one above the other, % two small ones far apart, two
// zeros that touch two strokes between theirs, a slashed zero a narrow oval. A
// narrow ring (condensed lettering) is Ø when its slash reaches out past it, its
// halves sharing part of their height. A ring of thin raster strokes broken into
// pieces is told from the pieces together, their gaps closed. The reverse too: a
// plain ring that the reader took for Ø is a 0.
//
// Space: pixels of the image the run was found in (a turned, cleaned image that
// reads left to right). Pure functions; nothing throws but bad_alloc.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// True when the blob's ink (its own piece, not a neighbour's reaching into its box)
// is a ring split by one stroke across it, as above.
bool is_split_ring(const pdf::GrayImage& image, const InkBlob& glyph);

// True when the blob's ink is one plain ring: one hole as large as an O's, no
// other hole, no stroke reaching out past the ring.
bool is_plain_ring(const pdf::GrayImage& image, const InkBlob& glyph);

// The digit a glyph with one hole is when that hole is a bowl's, not a ring's: it
// spans at most half the glyph's height and ends within 0.62 of it from the top (9)
// or from the bottom (6). None for any other glyph (a 0, an 8, a glyph without a
// hole).
std::optional<char> tailed_ring_digit(const pdf::GrayImage& image, const InkBlob& glyph);

// The run's text with Ø where its glyphs show the sign. The reader's characters
// (`chars`, boxes in the image, in the order of `text` without its spaces) are
// matched to the run's letter-sized glyphs in order, their boxes a hint only (they
// drift where the reader left a glyph out). A character matched to a split ring
// that the sign is often read as becomes Ø (with any unmatched pieces of it, "a)");
// a split ring matched to none gets Ø before the next character (in its place when
// that character stands over the ring alone and the reader gave every piece of ink a
// character: "436±1" over a φ is Ø36±1); a Ø or φ of the
// reader matched to a plain ring becomes 0. `first`, the box of the text's first
// character, follows a sign put first. The text is kept when its characters do not
// match `chars`.
std::string diameter_signs_in_run(const std::string& text, const std::vector<OcrChar>& chars,
                                  const TextRun& run, const pdf::GrayImage& image, OcrChar* first = nullptr);

} // namespace kestrona::ocr
