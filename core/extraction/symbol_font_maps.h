// What the replacement character (U+FFFD) of a CAD symbol font without a character
// map stands for, chosen by font name. MuPDF's structured text does not keep glyph
// ids, so the map is per font: the sign dimension texts use from that font.
// Pure; thread-safe; never throws.
#pragma once

#include <optional>
#include <string_view>

namespace kestrona {

// The character an unmapped glyph of `font` (subset prefix already removed) reads
// as; none for fonts not in the table. Font names compare without ASCII case and
// up to a "-" or "," style suffix ("AIGDT", "ISOCPEUR-Italic").
std::optional<char32_t> symbol_font_char(std::string_view font);

// The sign a sign-only font draws on the lower-case letter code `letter` (AIGDT:
// "n" the diameter, "m" Ⓜ, "b" ⊥, "x" ↧ …); none for other fonts, for letters the
// font draws no known sign on and for anything but a lower-case ASCII letter.
std::optional<char32_t> sign_font_letter(std::string_view font, char32_t letter);

// True for the fonts of the table that hold signs only, drawn on letter codes ("n"
// for the diameter): their embedded cmap says nothing about what a glyph means.
// Lettering fonts with a few signs (ISOCPEUR) are not among them.
bool is_sign_only_font(std::string_view font);

} // namespace kestrona
