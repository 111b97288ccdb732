// Text atoms of a box as the enhanced reading mode takes them from the text layer.
// The same selection as extract_text_atoms_in_bbox, with these changes (each one a
// lever of RecognitionOptions, see pipeline.h):
//   - trimmed inside: a span is inside when its characters other than white space
//     are; the atom has the box and the text of those characters;
//   - diameter signs: Ø U+00D8, ⌀ U+2300 and ∅ U+2205 are read as φ, the character
//     set's sign;
//   - duplicate glyphs: a character drawn again over itself (same character, boxes
//     overlapping over most of the smaller one's area, as CAD exports with a hidden
//     text layer over visible lettering give) is read once;
//   - no meaning change: characters outside the character set that stand between two
//     kept runs of a span leave one separator (a single atom "13.5 3X", not "13.53X"),
//     and an "x" between two digits reads as "×";
//   - symbol fonts: a replacement character (U+FFFD) whose glyph the embedded font's
//     own cmap names is read as that character (TextChar::recovered); the lone one
//     left in a span in a CAD symbol font without a character map is read by font
//     name (symbol_font_maps.h);
//   - legacy code pages: a glyph of an 8-bit font without ToUnicode is read in the
//     code page its font's name or encoding names (TextChar::recoded);
//   - sign font letters: a letter code of a CAD sign font (AIGDT "n", or its glyph
//     that the embedded cmap names "n") is read as the sign drawn on it;
//   - glyph outlines: a replacement character that no cmap names is read as the
//     built-in alphabet glyph its outline clearly matches (TextChar::outlined);
//   - attached words: letters (Latin and CJK), the drawing symbols of dimensions and
//     "=", "/", "%" count as allowed, so units and words kept with a dimension stay.
// Space: page points as displayed. Pure over a read TextLayer; never throws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/recognition/enhanced_lever_set.h"
#include "core/pdf/text_layer.h"
#include "core/geometry/atom.h"
#include "core/extraction/text_extraction.h"

namespace kestrona {

// The characters the attached-words lever adds to a character set (besides letters):
// the signs of hole callouts, the characteristics and modifiers of tolerance frames,
// the marks of units and ranges, and the brackets of a dual dimension ("12.7 [.500]").
inline constexpr std::u32string_view ATTACHED_SYMBOL_CHARS = U"φ↧⌴⌵□◎⊥∥⌖▱⌓⌒∠⫽↗⌯○⌭⌰⏤⏥ⓂⓁⓅⒺⒻⓈⓉⓊ=/%\"×±°()[]";

// `levers` is a set of EnhancedLever bits (pipeline.h).
std::vector<Atom> extract_text_atoms_enhanced(const pdf::TextLayer& layer, int page_index, const BBox& bbox,
                                              const TextExtractionOptions& options, EnhancedLevers levers);

// A letter in the sense of the attached-words lever: Latin letters (ASCII and
// Latin-1), Greek, Cyrillic and CJK ideographs.
bool is_attached_word_char(char32_t c);

} // namespace kestrona
