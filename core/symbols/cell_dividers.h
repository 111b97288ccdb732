// Tolerance-frame cell dividers: closed rectangular frames among a box's segments and
// the vertical lines inside them that run from the frame's top to its bottom, each
// reported as a symbol atom with the separator text (angle 90). The frame's lines and
// the dividers are consumed.
//
// Coordinates: the pass's working area (text turned to read horizontally), page
// points, y down; "vertical" and "top" are meant in that frame.
// Pure function of its inputs; safe from any thread; never throws.
#pragma once

#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

inline constexpr double MIN_AXIS_LEN = 1.0;

// One vertical segment that touches horizontals at both ends.
struct VerticalInfo {
    int lid = 0;
    LineSegment line;
    double mx = 0.0;           // mean x
    double lx = 0.0, rx = 0.0; // smaller and larger x
    double ty = 0.0, by = 0.0; // smaller and larger y
    double span = 0.0;         // by - ty
    SegmentPoint top;          // endpoint with the smaller y (the first on equal y)
    SegmentPoint bottom;
    std::vector<int> top_hits;    // indices into the horizontals touched at the top end
    std::vector<int> bottom_hits; // … at the bottom end
};

struct CellDividerResult {
    std::vector<Atom> atoms;            // left to right per frame, larger frames first
    std::vector<int> consumed_line_ids; // in the order added; may repeat across frames
};

// Segments without an id are ignored. `box`: only its width and height are used.
CellDividerResult detect_cell_divider_symbols(const BBox& box, const std::vector<LineSegment>& page_lines,
                                              const std::vector<Atom>& text_atoms,
                                              const std::string& output_char, int page_index,
                                              double connection_percent = 1.0);

} // namespace kestrona
