// Text widths in MuPDF's built-in Helvetica ("helv"), used to rebuild rotated text
// atoms with their typographic width.
//
// Each character is encoded with MuPDF's fallback lookup (script and language 0)
// and measured in the font that lookup returns, so characters Helvetica lacks take
// MuPDF's built-in fallback fonts (CJK characters about 1 em). The width is
// size × the sum of the characters' advances in em.
//
// Thread safety: safe from any thread; each thread measures in its own MuPDF
// context. Throws PdfError only when MuPDF cannot load its built-in font.
#pragma once

#include <string_view>

namespace kestrona::pdf {

// Advance width in points of UTF-8 `text` at `size` points.
double helvetica_text_width(std::string_view text, double size);

} // namespace kestrona::pdf
