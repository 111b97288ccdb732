// Canonical orientation: turning the content of a box (text atoms and vector line
// segments) about the box centre until its text reads at 0° (the working area),
// rebuilding turned text atoms as tight boxes measured with Helvetica metrics.
//
// Rotation about a pivot (cx, cy) by a degrees maps (x, y) to
// (cx + dx·cos a − dy·sin a, cy + dx·sin a + dy·cos a), dx = x − cx, dy = y − cy.
// With y down a positive a turns clockwise on screen. Example: content reading at
// −90 (running up the page) is turned by +90; the point 10 above the pivot,
// (cx, cy − 10), lands 10 right of it, (cx + 10, cy).
//
// Space: page points in, working-area points out (the page frame turned about the
// pivot). Safe from any thread; rotate_text_atom measures text in the calling
// thread's MuPDF context and throws pdf::PdfError only if MuPDF cannot load its
// built-in Helvetica.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/reading_geometry.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

inline constexpr double CANONICAL_ANGLE_TOL_DEG = 0.5;
inline constexpr double TIGHT_BOX_PAD_RATIO = 0.05;

// The content of a box in the working area.
struct CanonicalContent {
    std::vector<Atom> text_atoms;
    std::vector<LineSegment> lines;
    BBox work_bbox;
    double source_angle = 0.0; // the angle the content was turned from; 0.0 when not turned
};

// Reduced into (−180, 180].
double normalize_angle(double angle);
Vec2 rotate_point(Vec2 p, double cx, double cy, double angle);

// Axis-aligned hull of the four turned corners of bbox.
BBox rotate_bbox_aabb(const BBox& bbox, double cx, double cy, double angle);
// The atom turned about (cx, cy) and rebuilt as a tight box: reading height from the
// font size (or the box extent across the text), reading width from Helvetica (or
// the box extent along the text), 0.05 font sizes of margin on every side, centred
// on the turned centre; angle = normalize_angle(old + angle). Returned unchanged when
// angle is ~0 and the atom already reads within 0.5° of 0.
Atom rotate_text_atom(const Atom& atom, double cx, double cy, double angle);
LineSegment rotate_page_line(const LineSegment& line, double cx, double cy, double angle);

CanonicalContent canonicalize_pass_content(const BBox& bbox, const std::vector<Atom>& text_atoms,
                                           const std::vector<LineSegment>& page_lines, double ref_angle);
CanonicalContent canonicalize_bbox_content(const BBox& bbox, const std::vector<Atom>& text_atoms,
                                           const std::vector<LineSegment>& page_lines);

} // namespace kestrona
