// The dimensions of a whole sheet at once: find_dimensions reads a page once, groups
// its text and drawn signs into one callout per dimension and reads each callout's
// box with the box reader (recognize_bbox, the settings' reading mode), so that a
// found dimension reads exactly as the same box drawn by hand.
//
// What is left out, by the sheet's structure: the sheet frame's margin (grid
// labels), ruled tables of text cells (title block, revision table, parts lists,
// general-tolerance block), view, section and detail labels and scale notes (their
// words), item balloons (a number alone in a drawn circle) and text without a digit.
//
// Order: by zone (letter, then number), then top to bottom and left to right; or,
// as a setting, clockwise round the sheet from its top left corner.
//
// Space: page points as displayed (origin top-left, y down), like a drawn box.
// Thread safety: one call per thread with its own Document and PageReading.
// Never throws except pdf::PdfError for a page that cannot be read; a cancelled run
// returns what it found so far (SheetResult::cancelled).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/pdf/document.h"
#include "core/recognition/page_reading.h"
#include "core/settings/app_settings.h"
#include "core/store/page_grid.h"

namespace kestrona {

struct SheetCandidate {
    BBox box;
    std::string text;
    std::string zone;   // "?" where the page has no margin grid
    std::string kind;   // see core/boxes/dimension_kind.h
    double angle = 0.0; // reading angle of the callout's first line, degrees

    bool operator==(const SheetCandidate&) const = default;
};

enum class SheetOrder {
    ByZone,    // zone, then top to bottom, left to right
    Clockwise, // round the sheet from its top left corner
};

struct SheetOptions {
    SheetOrder order = SheetOrder::ByZone;
    // Called with (boxes read, boxes to read); returning false cancels.
    std::function<bool(std::size_t, std::size_t)> progress;
};

struct SheetResult {
    std::vector<SheetCandidate> candidates; // in numbering order
    bool cancelled = false;
};

// `settings`: the reading mode, character set and keyword filters; the line limit
// does not apply to a whole page. `grid`: the page's margin grid (zones), or null.
SheetResult find_dimensions(PageReading& page, const BBox& page_box, const PageGrid* grid,
                            const AppSettings& settings, const SheetOptions& options = {});
// Reads page `page_index` of `document` (and its margin grid).
SheetResult find_dimensions(const pdf::Document& document, int page_index, const AppSettings& settings,
                            const SheetOptions& options = {});

// Candidates sorted into numbering order.
std::vector<SheetCandidate> in_numbering_order(std::vector<SheetCandidate> candidates, const BBox& page_box,
                                               SheetOrder order);

} // namespace kestrona
