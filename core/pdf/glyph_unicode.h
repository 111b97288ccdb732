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

// Where a recovered glyph stands: its origin in the device space of the run, in
// 1/64 points.
using GlyphOrigin = std::pair<long long, long long>;
GlyphOrigin glyph_origin_key(double x, double y);

// Runs `draw` (which draws into the given device) and collects, for every glyph MuPDF
// shows with the replacement character, the character its font's cmap gives it.
std::map<GlyphOrigin, char32_t> recover_unmapped_glyphs(fz_context* ctx,
                                                        const std::function<void(fz_device*)>& draw);

} // namespace kestrona::pdf
