// One drawn box, from the user's rectangle to table rows: the one entry point used by
// the application's box controller and by `kestrona-cli recognize`, so that both
// compute exactly the same thing.
//
//   recognize_drawn_box   the box enlarged by selection_expand_percent, the rows
//                         already recorded on the page excluded (duplicate
//                         prevention), the Alt bypass, then recognize_bbox with the
//                         settings record (so every recognition option, present or
//                         future, flows from AppSettings through here).
//   box_rows_for_outcome  the outcome mapped to DimEntry rows: the single row (the
//                         display box shrunk to the content when
//                         shrink_bbox_after_recognition is on, with the zone of that
//                         box) and one row per cluster with a text.
//
// Space: page points of the page as displayed (origin top-left, y down).
// Thread safety: pure functions over values; recognize_drawn_box reads the document
// given (one thread per document). Nothing here throws: recognition failures give
// the NOT_RECOGNIZED outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/geometry/oriented_box.h"
#include "core/geometry/recognition_outcome.h"
#include "core/settings/app_settings.h"
#include "core/store/dim_entry.h"
#include "core/store/page_grid.h"

namespace kestrona {

BBox bbox_of(const std::array<double, 4>& box);
std::array<double, 4> array_of(const BBox& box);

// The boxes recognition ignores for a box drawn on `page`: the boxes of the saved
// rows on that page (persistable text, a box), in order; none when duplicate
// prevention is off.
std::vector<BBox> excluded_boxes_for_page(const std::vector<DimEntry>& rows, int page,
                                          const AppSettings& settings);

struct DrawnBoxOptions {
    bool bypass = false;        // the Alt bypass: no charset, no keyword filters, partial clip
    bool expand = true;         // false keeps the box as drawn
    std::vector<BBox> excluded; // see excluded_boxes_for_page
};

RecognitionOutcome recognize_drawn_box(const pdf::Document& document, int page_index, const BBox& drawn,
                                       const AppSettings& settings, const DrawnBoxOptions& options) noexcept;

// The display box of recognised content: the oriented box of the fields, shrunk to
// the content by shrink_bbox_margin_font_ratio when shrink_bbox_after_recognition is
// on, the text is valid for confirmation and the reference height is above 0.
OrientedBox display_oriented_for_content(const BBox& box, double ref_font_height, const std::string& text,
                                         double angle, double box_cx, double box_cy, double box_w,
                                         double box_h, const AppSettings& settings);

// The entry of an oriented box: bbox = its hull, orientation fields from the box.
DimEntry entry_for_oriented(int page, const std::string& zone, const std::string& text,
                            const OrientedBox& box);
// The entry of an axis-aligned box (orientation fields 0).
DimEntry entry_for_bbox(int page, const std::string& zone, const std::string& text, const BBox& box);

// The entry of one cluster; text none takes the cluster's text trimmed. The zone is
// that of the display box's hull in `grid` ("?" without one).
DimEntry dim_entry_from_cluster(int page, const ClusterOutcome& cluster, double ref_font_height,
                                const std::optional<std::string>& text, const PageGrid* grid,
                                const AppSettings& settings);

// The one row of several clusters merged: the union of the cluster boxes as an
// axis-aligned content box, its display hull, the zone of that hull.
DimEntry merged_entry_for_clusters(int page, const std::vector<ClusterOutcome>& clusters,
                                   double ref_font_height, const std::string& text, const PageGrid* grid,
                                   const AppSettings& settings);

struct BoxRows {
    // The row of a single result: the drawn box and its zone without a content box,
    // else the display box and its zone; text = the outcome's text.
    DimEntry single;
    bool has_content_box = false;
    // One entry per cluster whose trimmed text is not empty (in the outcome's order).
    std::vector<DimEntry> clusters;
    // Two or more clusters: the rows are written one per cluster.
    bool multi = false;
};

BoxRows box_rows_for_outcome(int page, const BBox& drawn, const RecognitionOutcome& outcome,
                             const PageGrid* grid, const AppSettings& settings);

} // namespace kestrona
