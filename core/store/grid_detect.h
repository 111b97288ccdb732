// Margin-grid detection: the letters and the numbers of a page's margin grid, found
// in its text layer along whichever edges carry them (letters down the sides and
// numbers along the top and bottom, or the other way round; lower-case letters read
// as capitals; an edge whose labels are hidden in part is completed by the opposite one).
//
// Coordinates: page points of the page as displayed (origin top-left, y down).
// The candidate-level function is pure and thread-safe; detect_page_grid reads a
// page of `doc` and so runs on that document's thread (workers open their own
// Document by path). It throws pdf::PdfError when MuPDF cannot read the page.
#pragma once

#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/text_layer.h"
#include "core/store/page_grid.h"

namespace kestrona {

inline constexpr double LEFT_BAND_RATIO = 0.2; // side labels: x0 <= width × 0.2 (right: x1 >= width × 0.8)
inline constexpr double TOP_BAND_RATIO = 0.2; // top labels: y0 <= height × 0.2 (bottom: y1 >= height × 0.8)
inline constexpr double SIZE_TOL_RATIO = 0.08; // same size: |a − b| / max(a, b) <= 0.08
inline constexpr double POS_TOL_FACTOR = 0.6;  // alignment: max(2.0, seed size × 0.6)
inline constexpr double POS_TOL_MIN = 2.0;
inline constexpr double LABEL_MIN_SIZE = 0.1;

// One text span that may be a grid label.
struct GridLabelCandidate {
    std::string text;  // trimmed, not empty
    GridBox box;       // (x0, y0, x1, y1)
    double size = 0.0; // font size, else span height; at least 0.1
    double center_x() const { return (box[0] + box[2]) / 2.0; }
    double center_y() const { return (box[1] + box[3]) / 2.0; }
};

// The spans of the text blocks in reading order, trimmed; empty ones skipped.
std::vector<GridLabelCandidate> grid_label_candidates(const pdf::TextLayer& layer);

// The grid the candidates give on a page of the given size (as displayed).
PageGrid detect_grid_from_candidates(const std::vector<GridLabelCandidate>& candidates, double page_width,
                                     double page_height);

// Reads the page's text layer and detects its grid; maps stay empty for what is
// not found.
PageGrid detect_page_grid(const pdf::Document& doc, int page);

// The candidates of the page's text layer.
std::vector<GridLabelCandidate> page_label_candidates(const pdf::Document& doc, int page);

// The numbers after an axis's last one put in where a candidate shows the next
// number one step on (the step of the axis's numbers, within a quarter), in line
// with them and of their height within a quarter (a last label drawn a size
// larger than the others, which the detection's size match leaves out). Numbers
// only, on an axis of two numbers or more.
void extend_number_ends(PageGrid& grid, const std::vector<GridLabelCandidate>& candidates);

} // namespace kestrona
