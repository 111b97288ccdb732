// Simple fonts (Type1, TrueType, Type3) without ToUnicode whose bytes belong to an
// 8-bit code page other than the one their encoding names: a font "Arial Cyr" with
// /WinAnsiEncoding draws Cyrillic on the Latin-1 codes, and MuPDF reads its "отв."
// as "îòâ.". The code page is chosen from the font's name (core/text/code_pages.h)
// or, failing that, from the script of the characters its /Differences name (a font
// whose differences name Cyrillic glyphs has its other high codes in Windows-1251).
// Only codes from 0x80 up that no /Differences name gives a character are recoded.
//
// The text layer keeps the recoded characters apart (TextChar::recoded) and leaves its
// span text as MuPDF reads it; readers choose whether to use them.
//
// For code inside core/pdf only (MuPDF types). Not thread-safe beyond the context's
// own rule. legacy_fonts_of_page never throws (a font that cannot be read is left
// out); recode_legacy_glyphs lets MuPDF errors through as PdfError.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <string>

#include "core/pdf/glyph_unicode.h"
#include "core/text/code_pages.h"

namespace kestrona::pdf {

// How one such font reads its codes.
struct LegacyFont {
    CodePage page = CodePage::None;
    std::array<int, 256> ucs{}; // the character MuPDF gives each code
    std::array<int, 256> gid{}; // the glyph each code shows
    std::bitset<256> named;     // codes a /Differences name gives a character
};

// By MuPDF font name (fz_font_name: with its subset prefix).
using LegacyFonts = std::map<std::string, LegacyFont>;

// The fonts of the page's resources and of the forms it draws (nested up to a
// bound) that are to be recoded; a name that another font of the page has as well
// (the text layer knows fonts by name) is left out.
LegacyFonts legacy_fonts_of_page(fz_context* ctx, pdf_document* doc, pdf_obj* page) noexcept;

// The character a legacy font's code page gives a shown glyph, or 0: the code is the
// one whose MuPDF character is `ucs` (the glyph `gid` decides between several; no
// code when it cannot), recoded when it is 0x80 or above and no /Differences name
// gives it its character.
char32_t recode_legacy_glyph(const LegacyFont& font, int ucs, int gid);

// Runs `draw` (which draws into the given device) and collects, for every glyph of a
// font of `fonts` whose code the code page reads otherwise than MuPDF, that character.
std::map<GlyphOrigin, char32_t> recode_legacy_glyphs(fz_context* ctx, const LegacyFonts& fonts,
                                                     const std::function<void(fz_device*)>& draw);

} // namespace kestrona::pdf
