// Enhanced mode: signs whose glyphs the text layer maps to nothing a dimension uses
// (U+FFFD without a recovered character, or a mark such as ¡ in a font named as a
// symbol font), read from their image. Such a glyph's place is the free room
// between its mapped neighbours on the line; that room is rendered and read as one
// character, and a sign read there (±, °, Ø, ×) becomes a text atom.
//
// Space: page points of the page as displayed (origin top-left, y down).
// Thread safety: reads the document given (its opening thread only). Throws
// pdf::PdfError when the page cannot be rendered.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/pdf/document.h"
#include "core/pdf/text_layer.h"

namespace kestrona {

// True when the box holds a glyph that read_unmapped_signs would look at. With
// `outlines_read`, a glyph read from its outline (TextChar::outlined) counts as mapped.
bool has_unmapped_signs(const pdf::TextLayer& layer, const BBox& box, bool outlines_read = false);

std::vector<Atom> read_unmapped_signs(const pdf::Document& document, int page_index,
                                      const pdf::TextLayer& layer, const BBox& box,
                                      bool outlines_read = false);

} // namespace kestrona
