// Runs of CJK ideographs among the runs of lettering of a turned image. An
// ideograph is a square of many strokes: read along a column it crosses more
// strokes than any Latin letter or digit does (four or more), it is about as wide
// as it is tall, often made of several blobs side by side or one over another, and
// it stands taller than the digits beside it; a sign of a dimension drawn large (Ø
// as a split ring, ± as a plus over a bar) is none. A run of lettering is split where
// such glyphs begin and end, so that each part is read in its own script.
//
// Space: pixels of the image given (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <string_view>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"

namespace kestrona::ocr {

// One glyph of a run: the blobs whose columns overlap, with the most strokes that
// a column and a row of it cross.
struct GlyphCell {
    InkBlob box;
    int blobs = 0;
    int column_strokes = 0;
    int row_strokes = 0;
};

std::vector<GlyphCell> glyph_cells(const TextRun& run, const pdf::GrayImage& image);

// A part of a run in one script.
struct ScriptRun {
    TextRun run;
    bool ideographs = false;
    std::vector<std::size_t> sources; // the caller's numbers of the runs it came from
};

// The run split into its parts of ideographs and of other lettering, left to right.
// A part of ideographs holds at least two glyphs (or parts of glyphs) that look
// like them side by side; a run without comes back whole. `digit_px`: the height
// of the image's lettering as a whole (its digits).
std::vector<ScriptRun> split_by_script(const TextRun& run, const pdf::GrayImage& image, double digit_px);

// The CJK unified ideographs (the basic block and extension A) of UTF-8 text.
int count_ideographs(std::string_view utf8);

// True when a Chinese reading is what it should be: at least two ideographs, and
// they are most of its characters.
bool mostly_ideographs(const OcrResult& result);

// The runs of an image split by script (split_by_script), each part with the
// numbers of the runs it came from. A run that lies mostly inside another (a stroke
// or the lower half of an ideograph that the letter rows took apart) is joined to
// it when the two together hold ideographs. With `words`, runs of ideographs alone
// side by side within a word's spacing (less than a glyph apart) are joined too, so
// that a word is read as one.
std::vector<ScriptRun> script_runs(const std::vector<TextRun>& runs, const pdf::GrayImage& image,
                                   double digit_px, bool words = false);

} // namespace kestrona::ocr
