// Look-alike characters of the ones dimensions are written with: what a drawing
// writes with another code point than the character set's and a person reads as the
// same sign. Dashes (hyphen, non-breaking hyphen, figure and en dash, the minus sign)
// are "-", the full-width forms of ASCII (CJK fonts: "２０±０．１", "（５）") are
// their ASCII characters and the ideographic space a space, the masculine ordinal º
// and the ring above ˚ after a number are the degree sign, and the capital and
// symbol phi Φ ϕ and the slashed o ø before a number are the diameter sign.
// Pure functions; thread-safe; never throw.
#pragma once

#include <string>

namespace kestrona {

// The character `c` stands for wherever it occurs (itself when it is no look-alike).
char32_t plain_dimension_char(char32_t c);

// The characters of `text` with every look-alike read as what it stands for; a
// diameter look-alike only right before a number (white space between allowed), a
// degree look-alike only right after a digit. `diameter` is the diameter sign used.
std::u32string read_dimension_look_alikes(std::u32string text, char32_t diameter);

} // namespace kestrona
