// Signs that the character reader does not know, told from the ink of the glyph it
// read in their place: a diameter sign (a ring crossed by a slash that reaches past
// it, read as 0, O, G, (, @ …) and a plus-minus sign (a plus with a bar beneath it,
// read as +, t, f …).
//
// Space: pixels of the image that was read. Pure functions; nothing throws but
// bad_alloc.
#pragma once

#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"

namespace kestrona::ocr {

// True when the ink inside `box` is a slashed ring: ink near the top-right and
// bottom-left corners, none near the other two, and an empty middle on either side
// of the slash.
bool is_slashed_ring(const pdf::GrayImage& image, const InkBlob& box);

// True when a flat bar as wide as most of the plus lies right beneath it.
bool has_bar_beneath(const std::vector<InkBlob>& blobs, const InkBlob& plus);

// True when the ink of `glyph` (with a bar beneath it, if there is one) is a plus
// over a bar: a row across most of the width in the upper part, a stem through its
// middle, a gap, and a row across most of the width at the bottom.
bool is_plus_minus(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs, const InkBlob& glyph);

// True when `glyph` is a ring crossed by a stroke that reaches past it above and
// below (Ø and φ in any slant): it holds an enclosed hole, and it stands out over
// the letters beside it (`band`, their top and bottom) at both ends by at least
// `reach` of their height.
inline constexpr double CROSSED_RING_REACH = 1.0 / 12.0;
bool is_crossed_ring(const pdf::GrayImage& image, const InkBlob& glyph, const InkBlob& band,
                     double reach = CROSSED_RING_REACH);

// The box of the ink blobs that lie mostly inside the character's box (empty, 0
// pixels, when none does).
InkBlob glyph_ink(const std::vector<InkBlob>& blobs, const OcrChar& c);

// The word's characters corrected by the two rules above; the word's text rebuilt.
// Without `guess_plus_minus`, a character is made ± only when it was read as a plus
// with a bar beneath it, never from the shape of another guess (t, f, x …).
void correct_drawn_signs(OcrWord& word, const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                         bool guess_plus_minus = true);

} // namespace kestrona::ocr
