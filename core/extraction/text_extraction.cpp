// Text-layer extraction in a box: span selection (whole or clipped), exclusion,
// character-set runs and the box tests shared with line extraction.
#include "core/extraction/text_extraction.h"

#include <algorithm>
#include <cmath>

#include "core/pdf/page_capture.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Turns the spans of a page's text layer into atoms for one box. Each span is first picked, either
// whole or cut down to the characters inside the box, then tested against the exclusion boxes, and
// last split into runs of allowed characters. The order matters: exclusion judges the picked box
// before any splitting, so all runs of a span are kept or dropped together. The overloads for a
// page capture end in the one that walks the layer, and the functions keep no state between calls.
constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

BBox to_bbox(const Rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// Each side is clamped on its own, since two negative sides would multiply to a positive area.
// Intersecting (0,0,1,1) with (3,3,4,4) gives sides of -2 and -2, which must yield 0 and not 4.
double area(const BBox& b) {
    return std::max(b.x1 - b.x0, 0.0) * std::max(b.y1 - b.y0, 0.0);
}

bool allowed_char(const std::u32string& allowed, char32_t c) {
    return allowed.find(c) != std::u32string::npos;
}

// A span after the box decision: its text and box, possibly clipped.
struct SpanPick {
    std::string text;
    BBox box;
};

// Partial-clip selection of one span; nullopt when it is skipped.
std::optional<SpanPick> clip_span(const pdf::TextSpan& span, const BBox& bbox) {
    const BBox span_box = to_bbox(span.box);
    // Rejects spans away from the box before their characters are looked at.
    if (!bbox_touches(span_box, bbox)) {
        return std::nullopt;
    }
    std::u32string kept;
    BBox clipped{};
    for (const auto& ch : span.chars) {
        const BBox cb = to_bbox(ch.box);
        // The centre decides for the whole character, so one cut by the box edge is either kept
        // complete or left out.
        if (!center_inside_bbox(bbox_center(cb), bbox)) {
            continue;
        }
        // The first kept character sets the box. Merging it into the zero-initialised one would
        // stretch the result to the page origin.
        if (kept.empty()) {
            clipped = cb;
        } else {
            clipped = {std::min(clipped.x0, cb.x0), std::min(clipped.y0, cb.y0), std::max(clipped.x1, cb.x1),
                       std::max(clipped.y1, cb.y1)};
        }
        kept.push_back(ch.c);
    }
    const std::string kept_text = u32_to_utf8(kept);
    // When the characters give nothing but white space, the span's own text is used instead,
    // provided that it is not blank and its whole box lies inside.
    if (kept.empty() || is_blank(kept_text)) {
        if (!is_blank(span.text) && bbox_fully_inside(span_box, bbox)) {
            return SpanPick{span.text, span_box};
        }
        return std::nullopt;
    }
    return SpanPick{kept_text, clipped};
}

// Without partial clipping a span is taken complete or not at all: its box must lie inside the
// target box within the tolerance. Blank spans are dropped in both modes.
std::optional<SpanPick> pick_span(const pdf::TextSpan& span, const BBox& bbox, bool partial_clip) {
    if (partial_clip) {
        return clip_span(span, bbox);
    }
    const BBox span_box = to_bbox(span.box);
    if (!bbox_fully_inside(span_box, bbox) || is_blank(span.text)) {
        return std::nullopt;
    }
    return SpanPick{span.text, span_box};
}

} // namespace

Vec2 bbox_center(const BBox& box) {
    return {(box.x0 + box.x1) / 2.0, (box.y0 + box.y1) / 2.0};
}

bool center_inside_bbox(Vec2 point, const BBox& box, double eps) {
    return box.x0 - eps <= point.x && point.x <= box.x1 + eps && box.y0 - eps <= point.y &&
           point.y <= box.y1 + eps;
}

// The share is measured against the candidate, not the exclusion box: a 10 by 10 candidate half
// covered gives 0.5, and a small one lying inside a large exclusion box gives 1. A candidate
// without area gives 0, which also avoids dividing by zero.
double bbox_overlap_ratio(const BBox& candidate, const BBox& exclude) {
    const double cand_area = area(candidate);
    if (cand_area <= 0.0) {
        return 0.0;
    }
    const BBox inter{std::max(candidate.x0, exclude.x0), std::max(candidate.y0, exclude.y0),
                     std::min(candidate.x1, exclude.x1), std::min(candidate.y1, exclude.y1)};
    return area(inter) / cand_area;
}

bool covered_by_exclude_bboxes(const BBox& candidate, const std::vector<BBox>& exclude_bboxes,
                               double overlap_percent) {
    if (exclude_bboxes.empty()) {
        return false;
    }
    // A percentage of 50 becomes a threshold of 0.5, and reaching it exactly is enough. Exclusion
    // boxes are tested one by one and not added up, so two that cover 30 percent each do not
    // exclude the candidate.
    const double threshold = std::max(overlap_percent, 0.0) / 100.0;
    return std::any_of(exclude_bboxes.begin(), exclude_bboxes.end(),
                       [&](const BBox& box) { return bbox_overlap_ratio(candidate, box) >= threshold; });
}

std::vector<Atom> filter_atoms_by_exclude_bboxes(const std::vector<Atom>& atoms,
                                                 const std::vector<BBox>& exclude_bboxes,
                                                 double overlap_percent) {
    if (exclude_bboxes.empty()) {
        return atoms;
    }
    std::vector<Atom> kept;
    for (const auto& a : atoms) {
        if (!covered_by_exclude_bboxes(a.bbox(), exclude_bboxes, overlap_percent)) {
            kept.push_back(a);
        }
    }
    return kept;
}

bool bbox_fully_inside(const BBox& s, const BBox& b, double eps) {
    return s.x0 >= b.x0 - eps && s.y0 >= b.y0 - eps && s.x1 <= b.x1 + eps && s.y1 <= b.y1 + eps;
}

// Negates the four ways in which boxes can lie apart, so sharing just an edge, or missing it by no
// more than eps, still counts as touching.
bool bbox_touches(const BBox& s, const BBox& b, double eps) {
    return !(s.x1 < b.x0 - eps || s.x0 > b.x1 + eps || s.y1 < b.y0 - eps || s.y0 > b.y1 + eps);
}

double direction_angle(double dx, double dy) {
    const double a = std::atan2(dy, dx) * RAD_TO_DEG;
    // atan2 gives -180 for a leftward direction whose dy is negative zero. Folding it to 180 gives
    // the same direction one angle, and results stay above -180 and up to 180.
    return a <= -180.0 ? 180.0 : a;
}

// Returns maximal runs as half-open index pairs, in text order and without overlap. For "A12-3"
// with the digits allowed the result is (1,3) and (4,5).
std::vector<std::pair<std::size_t, std::size_t>> charset_runs(const std::u32string& text,
                                                              const std::u32string& allowed) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!allowed_char(allowed, text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && allowed_char(allowed, text[i])) {
            ++i;
        }
        runs.emplace_back(start, i);
    }
    return runs;
}

// Estimates the box of the characters from start up to end by giving each of the n characters an
// equal share of the parent's length along its reading direction. With a length of 50 and n = 5,
// characters 1 to 3 reach from 10 to 30 past the parent's start.
Atom segment_atom(const Atom& parent, std::size_t start, std::size_t end, std::size_t n) {
    const double count = static_cast<double>(std::max<std::size_t>(n, 1));
    const double f0 = static_cast<double>(start) / count;
    const double f1 = static_cast<double>(end) / count;
    const LocalProjection p = local_projection(parent, parent.angle);
    const double span_u = p.u_max - p.u_min;
    const double u0 = p.u_min + span_u * f0;
    const double u1 = p.u_min + span_u * f1;
    const double uc = (u0 + u1) / 2.0;
    const double vc = (p.v_min + p.v_max) / 2.0;
    const Vec2 r = reading_unit(parent.angle);
    const Vec2 l = left_dir(parent.angle);
    // The centre is computed in reading coordinates and turned back into page coordinates here, so
    // the piece moves along the text's direction even when that is rotated.
    const double cx = uc * r.x + vc * l.x;
    const double cy = uc * r.y + vc * l.y;
    const double w = std::max(span_u * (f1 - f0), MIN_SPAN_EXTENT);
    const double h = parent.h;
    const std::u32string chars = utf8_to_u32(parent.value);
    // Copying the parent carries over its kind, page, angle and font size; only the text and the
    // box are replaced.
    Atom atom = parent;
    // start and end count code points, so the cut is made in UTF-32; cutting the UTF-8 bytes could
    // split a character.
    atom.value = u32_to_utf8(std::u32string_view(chars).substr(start, end - start));
    atom.x = cx - w / 2.0;
    atom.y = cy - h / 2.0;
    atom.w = w;
    atom.h = h;
    return atom;
}

std::vector<Atom> span_atoms(const Atom& whole, const std::optional<std::u32string>& allowed) {
    if (!allowed) {
        return {whole};
    }
    const std::u32string chars = utf8_to_u32(whole.value);
    const auto runs = charset_runs(chars, *allowed);
    if (runs.empty()) {
        return {};
    }
    // When every character is allowed the atom is returned as it is, which keeps its measured box
    // instead of an estimated one.
    if (runs.size() == 1 && runs.front().first == 0 && runs.front().second == chars.size()) {
        return {whole};
    }
    std::vector<Atom> out;
    out.reserve(runs.size());
    for (const auto& [start, end] : runs) {
        out.push_back(segment_atom(whole, start, end, chars.size()));
    }
    return out;
}

std::vector<Atom> extract_text_atoms_in_bbox(const pdf::TextLayer& layer, int page_index, const BBox& bbox,
                                             const TextExtractionOptions& options) {
    std::vector<Atom> atoms;
    std::optional<std::u32string> allowed;
    if (options.charset) {
        // A charset that is given but empty allows no character and so yields no atoms, while an
        // absent one allows all of them.
        if (options.charset->empty()) {
            return atoms;
        }
        allowed = utf8_to_u32(*options.charset);
    }
    for (const auto& block : layer.blocks) {
        for (const auto& line : block.lines) {
            // The direction belongs to the line, so its spans share one angle.
            const double angle = direction_angle(line.dir.x, line.dir.y);
            for (const auto& span : line.spans) {
                const auto pick = pick_span(span, bbox, options.partial_clip);
                if (!pick) {
                    continue;
                }
                if (!options.exclude_bboxes.empty() &&
                    covered_by_exclude_bboxes(pick->box, options.exclude_bboxes,
                                              options.exclude_overlap_percent)) {
                    continue;
                }
                const double height = pick->box.y1 - pick->box.y0;
                // A font size of 0 is replaced by the height of the picked box, with
                // MIN_SPAN_EXTENT as the lower bound: size 0 and a height of 9 give 9.
                const double font_size = span.size != 0.0 ? span.size : std::max(height, MIN_SPAN_EXTENT);
                Atom whole;
                whole.kind = AtomKind::Text;
                whole.value = pick->text;
                whole.x = pick->box.x0;
                whole.y = pick->box.y0;
                whole.w = std::max(pick->box.x1 - pick->box.x0, MIN_SPAN_EXTENT);
                whole.h = std::max(height, MIN_SPAN_EXTENT);
                whole.angle = angle;
                whole.page = page_index;
                whole.font_size = font_size;
                for (auto& a : span_atoms(whole, allowed)) {
                    atoms.push_back(std::move(a));
                }
            }
        }
    }
    return atoms;
}

std::vector<Atom> extract_text_atoms_in_bbox(const pdf::PageCapture& page, int page_index, const BBox& bbox,
                                             const TextExtractionOptions& options) {
    // The same empty-charset result as in the layer overload, decided here before the text layer
    // is read.
    if (options.charset && options.charset->empty()) {
        return {};
    }
    return extract_text_atoms_in_bbox(pdf::read_text_layer(page), page_index, bbox, options);
}

std::vector<Atom> extract_text_atoms_in_bbox(const pdf::PageCapture& page, int page_index, const BBox& bbox,
                                             const std::optional<std::string>& charset,
                                             const std::vector<BBox>& exclude_bboxes,
                                             double exclude_overlap_percent, bool partial_clip) {
    // The options are filled by position, so this order has to match the order of the fields in
    // TextExtractionOptions.
    return extract_text_atoms_in_bbox(
        page, page_index, bbox,
        TextExtractionOptions{charset, exclude_bboxes, exclude_overlap_percent, partial_clip});
}

} // namespace kestrona
