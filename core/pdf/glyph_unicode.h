// Characters of glyphs that a PDF leaves without Unicode (a font without ToUnicode
// whose encoding MuPDF cannot read, as AutoCAD writes SimSun and ISOCPEUR text), read
// back from the embedded font program's own character map: a TrueType/OpenType font
// maps characters to glyph ids, so a glyph id it lists has that character.
//
// The text layer keeps such characters apart (TextChar::recovered) and leaves its
// span text as MuPDF reads it; readers choose whether to use them.
//
// For code inside core/pdf only (MuPDF types). Not thread-safe beyond the context's
// own rule. recover_unmapped_glyphs lets MuPDF errors through as PdfError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/pdf/mupdf_document.h"

namespace kestrona::pdf {

// Glyph id -> character of an sfnt font program (TrueType or OpenType, the first font
// of a collection): the Unicode subtables of its cmap (platform 3 encoding 1 or 10,
// platform 0), formats 4 and 12. A glyph listed for several characters keeps the
// lowest; private-use characters are left out; at most 196 608 characters are read
// per font (a hostile cmap cannot make this slow). Empty for anything unreadable.
std::unordered_map<int, char32_t> sfnt_glyph_unicode(const unsigned char* data, std::size_t size);

// Glyph id -> byte code of the symbol subtable (platform 3 encoding 0, format 4: codes
// U+F020–U+F0FF read as 0x20–0xFF) or the Macintosh subtable (platform 1 encoding 0,
// formats 0 and 6) of an sfnt font program: the letter code a sign font draws a sign
// on. Empty for anything unreadable.
std::unordered_map<int, unsigned char> sfnt_glyph_symbol_codes(const unsigned char* data, std::size_t size);

// Where a recovered glyph stands: its origin in the device space of the run, in
// 1/64 points.
using GlyphOrigin = std::pair<long long, long long>;
GlyphOrigin glyph_origin_key(double x, double y);

// Runs `draw` (which draws into the given device) and calls `fn` with every text
// object drawn (shown, stroked, clipped or invisible) and its matrix. An exception
// thrown by `fn` stops the visit and is rethrown after the run.
using TextVisitor = std::function<void(const fz_text*, fz_matrix)>;
void visit_text_items(fz_context* ctx, const std::function<void(fz_device*)>& draw, const TextVisitor& fn);

// For every glyph MuPDF shows with the replacement character: the character the
// Unicode subtables of its font's cmap give it, the code its symbol subtables do, and
// for a glyph the Unicode subtables do not name, the character its outline matches
// (glyph_outlines.h).
struct UnmappedGlyphs {
    std::map<GlyphOrigin, char32_t> recovered;
    std::map<GlyphOrigin, char32_t> symbol_codes;
    std::map<GlyphOrigin, char32_t> outlined;
};

// Runs `draw` (which draws into the given device) and collects the unmapped glyphs.
UnmappedGlyphs recover_unmapped_glyphs(fz_context* ctx, const std::function<void(fz_device*)>& draw);

} // namespace kestrona::pdf
