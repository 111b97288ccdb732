// The structure of a drawing sheet that tells dimensions from the sheet's own
// furniture: the sheet frame (the innermost rectangle of lines running most of the
// page's width and height; grid labels lie outside it) and ruled tables (title
// block, revision table, parts lists: text standing in cells closed by ruled lines,
// several rows of them joined by shared rules).
//
// Coordinates: page points as displayed (origin top-left, y down).
// Pure; safe from any thread; never throws.
#pragma once

#include <optional>
#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/grid_index.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

// An axis-aligned rule: horizontal (y fixed, x from a to b) or vertical.
struct Rule {
    double at = 0.0;
    double a = 0.0;
    double b = 0.0;
};

class SheetStructure {
  public:
    SheetStructure(const std::vector<LineSegment>& lines, const BBox& page);

    // The inside of the sheet frame; none when the page has no frame.
    const std::optional<BBox>& frame() const { return frame_; }
    bool outside_frame(const BBox& box) const;

    // The cell of ruled lines round the centre of `text` (a box of text `size` high):
    // the nearest rules above and below running across the centre, at most a few text
    // sizes apart and clear of the text, and the nearest rules left and right running
    // from one to the other; none when a side is open.
    std::optional<BBox> closing_cell(const BBox& text, double size) const;

    // A cell and the rules that close it (horizontals by index, verticals after them).
    struct Cell {
        BBox box;
        std::size_t rules[4] = {0, 0, 0, 0}; // top, bottom, left, right
    };
    std::optional<Cell> closing_rules(const BBox& text, double size) const;

    // For each text box (with its size and whether it holds words without a digit):
    // true when it stands in a ruled table, that is its cell shares rules with other
    // text cells (or touches them) so that they make at least two rows and
    // `min_cells` cells, one of them with words: a stack of dimensions between their
    // dimension lines holds numbers only.
    std::vector<bool> in_ruled_tables(const std::vector<BBox>& texts, const std::vector<double>& sizes,
                                      const std::vector<bool>& words, int min_cells = 3) const;

  private:
    std::vector<Rule> horizontals_; // merged runs
    std::vector<Rule> verticals_;
    std::vector<bool> horizontal_ruled_; // ends on a rule at both ends
    std::vector<bool> vertical_ruled_;
    std::vector<bool> sheet_long_; // per rule, horizontals first: runs half the sheet or more
    GridIndex horizontal_grid_;
    GridIndex vertical_grid_;
    std::optional<BBox> frame_;
};

} // namespace kestrona
