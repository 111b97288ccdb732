// UTF-8 decoding into code points and back (the program's one decoder), and
// trimming into an owned string (white space is Unicode White_Space, from
// core/text/unicode_text.h, which also gives is_blank). Every "character" of
// the recognition engine is one Unicode code point. Invalid UTF-8 bytes decode to
// U+FFFD each.
//
// Pure functions; no exceptions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/text/unicode_text.h"

namespace kestrona {

// Decodes the code point starting at text[pos]: its length in bytes (1–4), or 0
// for an invalid or truncated sequence, an overlong form, a surrogate or a value
// past U+10FFFF (and for pos past the end). `out` is set only on success.
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out);

std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
// Number of code points.
std::size_t utf8_length(std::string_view text);

// Leading and trailing White_Space removed, as an owned string.
inline std::string trim_unicode(std::string_view text) {
    return std::string(trim_white_space(text));
}

} // namespace kestrona
