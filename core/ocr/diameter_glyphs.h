// The diameter sign among the glyphs of one run of lettering, told from its ink
// wherever it stands and whatever the reader made of it (dropped, a 0, 8, 9, D, G,
// %, or a letter of its own): a ring crossed by a slash or an upright stroke. Its
// ink holds two holes of like size side by side, split by one stroke (8, B and g
// hold theirs one above the other, % two small ones far apart, ◎ one inside the
// other); or one hole with a stroke that reaches past the letters beside it at
// both ends. The reverse too: a plain ring without a stroke that the reader took
// for Ø is a 0.
//
// Space: pixels of the image the run was found in (a turned, cleaned image that
// reads left to right). Pure functions; nothing throws but bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// The holes of the blob's ink (white that cannot reach the box's edge) and how
// they lie.
struct GlyphHoles {
    struct Hole {
        int area = 0;
        double cx = 0.0, cy = 0.0; // centre of its pixels
    };
    std::vector<Hole> holes; // larger than a speck, largest first
};
GlyphHoles glyph_holes(const pdf::GrayImage& image, const InkBlob& glyph);

// True when the blob's ink is a ring split by one stroke across it: two holes of
// like size side by side (their centres further apart across than up and down
// for the slant of lettering), close beside each other.
bool is_split_ring(const pdf::GrayImage& image, const InkBlob& glyph);

// True when the blob's ink is one plain ring: one hole as large as an O's, no
// other hole, nothing reaching past `band` (the letters beside it).
bool is_plain_ring(const pdf::GrayImage& image, const InkBlob& glyph, const InkBlob& band);

// The run's text with Ø where its glyphs show the sign: the reader's characters
// (`chars`, boxes in the image, in the order of `text` without its spaces) whose
// centres stand on such a glyph replaced by it, the sign put in where the reader
// gave the glyph no character; a Ø or φ of the reader over a plain ring made 0.
// `first`, the box of the text's first character, follows a sign put first. The
// text unchanged when its characters do not match `chars`.
std::string diameter_signs_in_run(const std::string& text, const std::vector<OcrChar>& chars,
                                  const TextRun& run, const pdf::GrayImage& image, OcrChar* first = nullptr);

} // namespace kestrona::ocr
