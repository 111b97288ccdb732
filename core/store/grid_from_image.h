// Margin-grid labels read from the image of the page's margins, for grids whose
// letters and numbers are not text (stroked, outlined or raster lettering). Each of
// the four margin bands is rendered and read as scattered labels; a single
// letter or a number of one or two digits becomes a label candidate at its place,
// the usual detection (grid_detect.h) takes it from there, and labels missed inside
// a sequence are put back. Where that gives no grid, the ends of the sequences are
// completed, then the frame's own margins (a frame well inside the page) and labels
// turned a quarter (a sheet drawn sideways) are read, each kept only when it gives
// a clean grid.
//
// Coordinates: page points of the page as displayed (origin top-left, y down).
// Runs on the document's thread; one OCR engine per thread. Throws pdf::PdfError
// when MuPDF cannot render the page. Without OCR (core/ocr) there are no candidates.
#pragma once

#include <optional>
#include <vector>

#include "core/geometry/atom.h"
#include "core/pdf/document.h"
#include "core/store/grid_detect.h"

namespace kestrona {

inline constexpr double MARGIN_BAND_RATIO = 0.08; // band depth: min(width, height) × 0.08

// The margins' labels read, and the glyphs of label size and place that read as
// no label (a letter form OCR does not know, a stroke too thin): boxes with an
// empty text and the size their ink would give a digit. `area`: the box whose
// margins are read (the page when not set) and the labels' turn, in degrees
// clockwise (±90 for a sheet drawn sideways on its page).
struct MarginArea {
    std::optional<BBox> box;
    double turn = 0.0;
};
struct MarginLabels {
    BBox area; // the box whose margins were read
    std::vector<GridLabelCandidate> read;
    std::vector<GridLabelCandidate> unread;
};
MarginLabels read_margin_labels(const pdf::Document& doc, int page, const MarginArea& area);

// The lettering of the margins too small to be labels left out: under half the
// size of the largest labels that stand in line with another of their kind and
// size in their band (the grid's labels are the margins' largest lettering; notes
// and a title block's small print are not).
void drop_small_print(MarginLabels& labels);

// The ends of a sequence put back where they were not read, along each margin band
// of `labels.area` and for each kind of label (numbers 1, 2 …; letters A, B …
// without I and O, in the case read). With two labels read or more, evenly spaced
// per place: the "1" or "A" where the steps put it before the lowest, and the label
// after the highest where an unread glyph stands one step on. With a single label
// read: the glyph in line nearest to it is the label before it, so a lone "B"
// beside an unread glyph gives the "A" there. Adds to `labels.read`.
void complete_sequence_ends(MarginLabels& labels);

// Labels missing inside a sequence put back (numbers 1, 2, 3 …; letters A, B, C …
// without I and O, as ISO 5457 letters zones): between two labels k steps apart
// whose distance is k times the grid's step, the k - 1 labels between (k <= 3).
void complete_label_sequences(PageGrid& grid);

// Where a page's grid came from: its labels (text, the margins' image, or none read
// so that the frame's ticks named the cells) and whether its cells are the frame's.
enum class GridLabelSource { Text, Image, Ticks };
const char* grid_label_source_name(GridLabelSource source); // "text", "image", "ticks"

struct GridRoutes {
    bool label_images = true; // labels that are not text read from the margins' image
    bool ticks = true;        // zone cells from the frame's ticks (grid_ticks.h)
};

struct GridReading {
    PageGrid grid;
    GridLabelSource labels = GridLabelSource::Text;
    bool cells_from_ticks = false;
};

// detect_page_grid; where it finds no grid, the grid of the labels read from the
// margins' image (see the top of this file for the readings tried); then the frame's ticks give the labels'
// cells, or name the cells themselves where no labels were read.
GridReading read_page_grid(const pdf::Document& doc, int page, const GridRoutes& routes);

// read_page_grid with every route. `from_image` says whether the labels were not text.
PageGrid detect_page_grid_with_image(const pdf::Document& doc, int page, bool* from_image = nullptr);

} // namespace kestrona
