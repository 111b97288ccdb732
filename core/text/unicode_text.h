// Small UTF-8 text helpers shared by every layer: trimming
// Unicode white space (the White_Space property: ASCII blanks and controls
// U+0009–U+000D, NBSP, U+3000 and the other space characters; not U+200B) and
// unifying line breaks. Invalid UTF-8 bytes are kept as they are, never trimmed.
// Pure functions; thread-safe; never throw.
#pragma once

#include <string>
#include <string_view>

namespace kestrona {

bool is_unicode_white_space(char32_t c);

// `text` without white space at both ends.
std::string_view trim_white_space(std::string_view text);
// True when `text` is empty or only white space.
bool is_blank(std::string_view text);
// CR LF pairs and lone CRs become LF.
std::string unify_line_breaks(std::string_view text);
// ASCII letters lower-cased (upper-cased), everything else unchanged.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

} // namespace kestrona
