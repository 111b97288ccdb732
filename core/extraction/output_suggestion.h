// The text a symbol sample is suggested to stand for: what the text layer holds in
// the box the user drew around the sample.
//
// Coordinates: page space as displayed (points, origin top-left, y down). Reads the
// page under the Document's thread rules; throws pdf::PdfError.
#pragma once

#include <optional>
#include <string>

#include "core/geometry/atom.h"
#include "core/pdf/document.h"

namespace kestrona {

// The box's text atoms (restricted to `charset` when given) joined in reading order
// along their reference reading angle, trimmed; empty when the box has no text.
std::string suggest_output_text(const pdf::Document& document, int page_index, const BBox& box,
                                const std::optional<std::string>& charset);

} // namespace kestrona
