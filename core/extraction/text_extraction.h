// Text atoms of one page inside one box, read from the PDF's own text layer; and
// the small box tests other stages reuse (containment tolerance, centre-inside,
// overlap ratio, exclusion by earlier dimensions).
//
// Space: page points of the page as displayed, origin top-left, y down. Boxes are
// (x0, y0, x1, y1).
//
// The character set: std::nullopt means no filtering; an empty text allows
// nothing; otherwise the set of its code points (order and repetitions ignored).
//
// The box tests are pure and safe from any thread. Extraction from a PageCapture
// follows the capture's thread rule and throws pdf::PdfError when MuPDF fails;
// extraction from an already read TextLayer is pure and never throws.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/text_layer.h"
#include "core/geometry/atom.h"
#include "core/geometry/reading_geometry.h"

namespace kestrona::pdf {
class PageCapture;
}

namespace kestrona {

inline constexpr double CONTAIN_EPS = 0.5;
inline constexpr double DEFAULT_EXCLUDE_OVERLAP_PERCENT = 80.0;
inline constexpr double MIN_SPAN_EXTENT = 0.1;

Vec2 bbox_center(const BBox& box);
bool center_inside_bbox(Vec2 point, const BBox& box, double eps = CONTAIN_EPS);
// Intersection area / candidate area; 0.0 when the candidate's area is 0 or less.
double bbox_overlap_ratio(const BBox& candidate, const BBox& exclude);
// False without exclusion boxes; else true when some box covers the candidate by at
// least max(overlap_percent, 0) %.
bool covered_by_exclude_bboxes(const BBox& candidate, const std::vector<BBox>& exclude_bboxes,
                               double overlap_percent);
// The atoms whose box is not covered (input order kept).
std::vector<Atom> filter_atoms_by_exclude_bboxes(const std::vector<Atom>& atoms,
                                                 const std::vector<BBox>& exclude_bboxes,
                                                 double overlap_percent = DEFAULT_EXCLUDE_OVERLAP_PERCENT);

// s lies inside b, each edge with tolerance eps.
bool bbox_fully_inside(const BBox& s, const BBox& b, double eps = CONTAIN_EPS);
// s and b touch or overlap, with tolerance eps.
bool bbox_touches(const BBox& s, const BBox& b, double eps = CONTAIN_EPS);

// Reading angle of a writing direction: atan2(dy, dx) in degrees, in (-180, 180].
double direction_angle(double dx, double dy);

// Maximal runs [start, end) of code points of `text` that lie in `allowed`.
std::vector<std::pair<std::size_t, std::size_t>> charset_runs(const std::u32string& text,
                                                              const std::u32string& allowed);
// The atoms a span gives: the whole-span atom alone without a character set;
// otherwise one atom per run of allowed characters (none when there is no run; the
// whole-span atom itself when one run covers the text).
std::vector<Atom> span_atoms(const Atom& whole, const std::optional<std::u32string>& allowed);
// The atom of characters [start, end) of the n-character parent: centred on the
// run's proportional share of the parent's extent along its reading direction,
// width max(share, 0.1), the parent's height.
Atom segment_atom(const Atom& parent, std::size_t start, std::size_t end, std::size_t n);

struct TextExtractionOptions {
    std::optional<std::string> charset; // nullopt: no filtering
    std::vector<BBox> exclude_bboxes;   // dimensions already recorded on this page
    double exclude_overlap_percent = DEFAULT_EXCLUDE_OVERLAP_PERCENT;
    bool partial_clip = false; // cut spans down to the characters inside
};

// Text atoms inside `bbox`, in the order MuPDF yields blocks, lines and spans.
std::vector<Atom> extract_text_atoms_in_bbox(const pdf::TextLayer& layer, int page_index, const BBox& bbox,
                                             const TextExtractionOptions& options);
std::vector<Atom> extract_text_atoms_in_bbox(const pdf::PageCapture& page, int page_index, const BBox& bbox,
                                             const TextExtractionOptions& options);
std::vector<Atom> extract_text_atoms_in_bbox(const pdf::PageCapture& page, int page_index, const BBox& bbox,
                                             const std::optional<std::string>& charset,
                                             const std::vector<BBox>& exclude_bboxes = {},
                                             double exclude_overlap_percent = DEFAULT_EXCLUDE_OVERLAP_PERCENT,
                                             bool partial_clip = false);

} // namespace kestrona
