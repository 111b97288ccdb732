// The 8-bit code pages of fonts written before Unicode (Windows 1250–1257, KOI8-R,
// DOS 866): what a byte stands for in each, and which code page a font's name or
// the characters its encoding names point to. A PDF font without ToUnicode whose
// program draws, say, Cyrillic on the Latin-1 codes of WinAnsiEncoding ("Arial Cyr")
// reads as Latin-1 letters ("îòâ." for "отв."); its bytes decoded in the font's own
// code page give the text as drawn.
// Pure functions; thread-safe; never throw.
#pragma once

#include <string_view>

namespace kestrona {

enum class CodePage {
    None,
    Windows1250, // Central European ("CE")
    Windows1251, // Cyrillic ("Cyr")
    Windows1252, // Western (WinAnsi)
    Windows1253, // Greek
    Windows1254, // Turkish ("Tur")
    Windows1257, // Baltic
    Koi8R,       // Cyrillic (KOI8-R)
    Dos866,      // Cyrillic (DOS)
};

// The character `code` stands for in `page`: ASCII below 0x80, 0 for a byte the page
// leaves unassigned, for a code above 0xFF and for CodePage::None.
char32_t decode_code_page(CodePage page, unsigned code);

// The byte that stands for `c` in `page` (the lowest, where several do); -1 when
// none does.
int encode_code_page(CodePage page, char32_t c);

// The code page a font's name names, None when it names none. The name may carry a
// subset prefix ("ABCDEF+") and a style ("-Bold", ",Italic"). Read as words (split at
// spaces, "-", "_", "," and where a lower-case letter meets an upper-case one):
// "Cyr"/"Cyrillic" (also as the end of a word: "ARIALCYR") → 1251, "CE" → 1250,
// "Greek" → 1253, "Tur"/"Turkish" → 1254, "Baltic" → 1257, "KOI8" → KOI8-R, "866"
// → DOS 866; a GDI character-set number as the last word ("_204" Russian, "_238"
// Eastern Europe, "_161" Greek, "_162" Turkish, "_186" Baltic) as well.
CodePage code_page_from_font_name(std::string_view font);

// The code page that holds the letters of `c`'s script: Cyrillic → 1251, Greek →
// 1253; None for every other character.
CodePage code_page_of_script(char32_t c);

} // namespace kestrona
