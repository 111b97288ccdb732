// Letters told by their form where the character reader guesses. The case of the
// letters whose capital and small forms have one shape (C O S V W
// X Z and c o s v w x z) told by the glyph's height: the character reader guesses
// their case from the shape alone and often takes a small x drawn at x-height for
// an X. Against the digits and the capitals of another shape read on the same
// line, a glyph at least CASE_CAPITAL_SHARE as tall is the capital, a smaller one
// (a small letter stands at about 0.7–0.8 of the capitals) the small letter.
//
// Space: pixels of the image that was read (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/stray_runs.h"
#include "core/ocr/text_reader.h"

namespace kestrona::ocr {

inline constexpr double CASE_CAPITAL_SHARE = 0.88;
// A glyph below this share of the capitals is no letter of the line (a speck, a
// degree ring, a raised index): its case is left as read.
inline constexpr double CASE_MIN_SHARE = 0.55;

// The letters of one shape in both cases set in the case their ink's height gives
// (the ink of `blobs` inside each character's box), line by line; a line without a
// digit or capital of another shape to measure them by is left as read. Word texts
// are rebuilt.
void settle_letter_case(OcrResult& result, const std::vector<InkBlob>& blobs);

// The bars (I, l, |) of a number written before a unit or count letter made the
// digit 1: a word of bars and digits, at least one bar, followed by one of K k X x
// ("IK" is 1K, "IOX" 10X). The reader takes a 1 drawn as a plain stroke for the
// capital I beside letters; no word of a dimension is a bar and such a letter.
// Words are the text's parts between spaces; the rest is kept as it is.
std::string bars_as_ones(const std::string& text);

// A V drawn before a diameter sign is the countersink sign: one or two letters V or
// v (the reader reads the open wedge once or twice) right before Ø, φ or ⌀, at the
// start of a word, made ⌵. No dimension writes a letter V against a diameter.
std::string countersink_before_diameter(const std::string& text);

// The same over runs read apart: a run that is one or two letters V or v, followed
// on its row (across it mostly level, along it no further than SIGN_GAP_LETTERS
// letter heights) by a run that starts with a diameter sign, is ⌵.
inline constexpr double SIGN_GAP_LETTERS = 1.0;
void countersinks_before_diameters(std::vector<ReadRun>& runs, double letter_px);

} // namespace kestrona::ocr
