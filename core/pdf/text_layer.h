// The structured text of one page as recognition reads it: blocks, lines with
// their writing direction, spans and characters.
//
// How it is read: the captured page is replayed into MuPDF's structured-text
// device in upright space (the page as if its /Rotate were 0), with ligatures and
// white space preserved and glyphs entirely outside the page clipped. Characters
// keep MuPDF's raw boxes (the bounds of their quads). A character whose box is not
// fully inside the page is dropped. Within a line, consecutive characters that
// share font name (subset prefix "ABCDEF+" removed), size, flags and colour form a
// span; the flags are superscript 1 (a character raised more than 0.1 × size above
// the line's first character, horizontal lines only), italic 2, serif 4, mono 8,
// bold 16. A span's box is the union of its characters' non-empty boxes. Finally
// every box and every line direction is mapped into page space as displayed.
//
// Space of the results: page space (points, origin top-left, y down, /Rotate and
// the media box origin applied).
//
// Not thread-safe beyond the capture's own rule (its document's thread). Throws
// PdfError with MuPDF's message.
#pragma once

#include <string>
#include <vector>

#include "core/geometry/plane.h"

namespace kestrona::pdf {

class Document;
class PageCapture;

inline constexpr int TEXT_FLAG_SUPERSCRIPT = 1;
inline constexpr int TEXT_FLAG_ITALIC = 2;
inline constexpr int TEXT_FLAG_SERIF = 4;
inline constexpr int TEXT_FLAG_MONO = 8;
inline constexpr int TEXT_FLAG_BOLD = 16;

struct TextChar {
    char32_t c = 0;
    Rect box; // may be empty (zero width) for glyphs without advance
    // For a glyph read as U+FFFD: the character its embedded font's own cmap gives
    // it, 0 when none (core/pdf/glyph_unicode.h); the span text keeps U+FFFD.
    char32_t recovered = 0;
    // For a glyph read as U+FFFD: the letter code the symbol or Macintosh subtable of
    // its embedded font's cmap gives it (a sign font's "n"), 0 when none.
    char32_t symbol_code = 0;
    // For a glyph read as U+FFFD that no cmap names: the character of the built-in
    // alphabet its outline clearly matches (core/pdf/glyph_outlines.h), 0 when none.
    char32_t outlined = 0;
    // For a glyph of a simple font without ToUnicode whose name or encoding names an
    // 8-bit code page (core/pdf/legacy_encodings.h): the character its code has in
    // that code page where MuPDF reads it otherwise, 0 when none; the span text keeps
    // MuPDF's character.
    char32_t recoded = 0;
};

struct TextSpan {
    Rect box;
    double size = 0.0;
    std::string font; // without subset prefix
    int flags = 0;
    int color = 0;    // sRGB 0xRRGGBB
    std::string text; // UTF-8, characters as they are
    std::vector<TextChar> chars;
};

struct TextLine {
    Point dir{1.0, 0.0}; // unit writing direction in page space
    std::vector<TextSpan> spans;
};

struct TextBlock {
    std::vector<TextLine> lines;
};

struct TextLayer {
    std::vector<TextBlock> blocks;
};

// The page's text, replayed from the capture's display list.
TextLayer read_text_layer(const PageCapture& capture);
// The same read straight from the page (no display list); for cross-checks.
TextLayer read_text_layer_direct(const Document& document, int page);

} // namespace kestrona::pdf
