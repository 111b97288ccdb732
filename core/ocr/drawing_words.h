// The words of Chinese lettering on drawings, and a Chinese reading corrected to
// them. Hole callouts and notes use a small fixed vocabulary (完全贯穿, 对侧同理,
// 技术要求 …), so a run of ideographs that is not a word of it but is one ideograph
// off a long word is that word misread: the reader confuses single ideographs of
// many strokes with look-alikes (贰 for 贯), never a whole word.
//
// Pure functions over UTF-8 text; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestrona::ocr {

// The vocabulary, as code points: words of one or more ideographs.
std::span<const std::u32string_view> drawing_words();

// Words of at least this many ideographs may be corrected; a shorter word one
// ideograph off is as likely another word.
inline constexpr std::size_t MIN_CORRECTED_WORD = 4;

// `text` with each run of ideographs that is not made of vocabulary words corrected
// where exactly one long word (MIN_CORRECTED_WORD) lies closest to a part of it, one
// ideograph off. At the text's end a run may also be such a word cut short by one
// ideograph (the last glyph lost, or two read as one), its first ideographs at most
// one off; what is left of the lost glyph, read as one or two small Latin letters
// right after, goes with it. Ideographs read apart by a space count as one run; a
// corrected word is written without them. Everything else is kept as it is.
std::string with_drawing_words(std::string_view text);

} // namespace kestrona::ocr
