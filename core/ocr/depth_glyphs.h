// The depth sign ↧ among the glyphs of a run of lettering, told from its ink: an
// upright stem (it may lean with slanted lettering) ending in an arrowhead that
// points down (two strokes meeting at the tip, or a filled triangle), with a short
// flat bar above the stem or beneath the tip, or none (the plain ↓ that some CAD
// programs draw). The reader has no such character and gives the sign a letter it
// looks like (Y, V, v, y, F), joins it to the digit before it, or leaves it out.
// Told apart from letters by the order of its widths from the top (narrow stem,
// then wide at once and narrowing down to the tip), the head's balance about the
// stem, and the absence of any hole; at any scale and stroke weight. A sign whose
// ink touches the glyph before or after it is found in the columns on its side.
//
// Space: pixels of the image the runs were found in (a turned, cleaned image that
// reads left to right). Pure functions apart from the image given to be whitened;
// nothing throws but bad_alloc.
#pragma once

#include <vector>

#include <string>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// True when the largest piece of ink inside `glyph` is a depth sign as above.
bool is_depth_arrow(const pdf::GrayImage& image, const InkBlob& glyph);

// The runs with their depth signs taken out, and the signs apart: each sign's ink
// is whitened in `image` (with a flat bar of it that stands apart) and its blob
// leaves its run (whose box stays), so that the lettering round it is read without
// it, in one line as before. A sign glued to a neighbouring glyph leaves that
// glyph's ink as a blob of its own. Each sign comes back as a run of one blob (its
// box) at its run's letter height.
struct DepthCut {
    std::vector<TextRun> runs;
    std::vector<TextRun> signs;
};
DepthCut take_out_depth_signs(pdf::GrayImage& image, const std::vector<TextRun>& runs);

// A gap of white columns taken out of an image: columns from `at` on stood `shift`
// further right before.
struct ColumnShift {
    int at = 0;
    int shift = 0;
};

// The image with the white columns round each of `columns` (where a sign was
// whitened) narrowed to `gap` columns, so that the lettering on either side reads
// as one line with a word space where the sign stood; the shifts made, left to right.
pdf::GrayImage without_white_columns(const pdf::GrayImage& image, const std::vector<int>& columns, int gap,
                                     std::vector<ColumnShift>& shifts);

// Where column `x` of an image narrowed by `shifts` stood before, and where column
// `x` of the image before stands after.
int unshifted(int x, const std::vector<ColumnShift>& shifts);
int shifted(int x, const std::vector<ColumnShift>& shifts);

// `text` with ↧ put where `sign` stood among its characters (`chars`, boxes in the
// image, in the order of `text` without its spaces): before the first character
// whose middle lies past the sign's, after a space before it and with none after
// it ("M3 ↧10"). The sign's character joins `chars` there. False (both kept) when
// the characters do not match the text.
bool put_depth_sign(std::string& text, std::vector<OcrChar>& chars, const InkBlob& sign);

} // namespace kestrona::ocr
