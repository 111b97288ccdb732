// The suggested output text of a symbol sample.
#include "core/extraction/output_suggestion.h"

#include "core/extraction/text_extraction.h"
#include "core/geometry/reading_geometry.h"
#include "core/pdf/page_capture.h"
#include "core/text/utf8.h"

namespace kestrona {

// Extracts the atoms of the box from one page capture, then derives the reading angle from those
// same atoms and joins along it. The empty case returns first, so the angle is never computed from
// no atoms.
std::string suggest_output_text(const pdf::Document& document, int page_index, const BBox& box,
                                const std::optional<std::string>& charset) {
    const pdf::PageCapture capture(document, page_index);
    const std::vector<Atom> atoms =
        extract_text_atoms_in_bbox(capture, page_index, ordered_bbox(box), charset);
    if (atoms.empty()) {
        return "";
    }
    return trim_unicode(join_atoms_reading_order(atoms, reference_reading_angle(atoms)));
}

} // namespace kestrona
