// Character-level helpers for atom values: UTF-8 decoding into code points and
// back, Unicode White_Space tests, trimming and blank tests. Every "character" of
// the recognition engine is one Unicode code point. Invalid UTF-8 bytes decode to
// U+FFFD each.
//
// Pure functions; no exceptions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kestrona {

std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
// Number of code points.
std::size_t utf8_length(std::string_view text);

// Unicode White_Space (includes NBSP and U+3000, not U+200B).
bool is_unicode_space(char32_t c);
// Leading and trailing White_Space removed.
std::string trim_unicode(std::string_view text);
// Empty or only White_Space.
bool is_blank(std::string_view text);

} // namespace kestrona
