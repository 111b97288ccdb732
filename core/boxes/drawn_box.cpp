// The drawn box: recognition with the settings record, and the rows of an outcome.
#include "core/boxes/drawn_box.h"

#include <algorithm>

#include "core/recognition/pipeline.h"
#include "core/text/unicode_text.h"
#include "core/store/entry_rules.h"
#include "core/store/grid_zone.h"

namespace kestrona {

BBox bbox_of(const std::array<double, 4>& box) {
    return {box[0], box[1], box[2], box[3]};
}

std::array<double, 4> array_of(const BBox& box) {
    return {box.x0, box.y0, box.x1, box.y1};
}

std::vector<BBox> excluded_boxes_for_page(const std::vector<DimEntry>& rows, int page,
                                          const AppSettings& settings) {
    std::vector<BBox> out;
    if (!settings.prevent_duplicate_recognition) {
        return out;
    }
    for (const DimEntry& entry : rows) {
        if (entry.page == page && entry.has_bbox() && is_persistable_text(entry.text)) {
            out.push_back(bbox_of(entry.bbox));
        }
    }
    return out;
}

RecognitionOutcome recognize_drawn_box(const pdf::Document& document, int page_index, const BBox& drawn,
                                       const AppSettings& settings, const DrawnBoxOptions& options) noexcept {
    try {
        const BBox box = options.expand ? expand_bbox(drawn, settings.selection_expand_percent) : drawn;
        RecognitionRequest request =
            recognition_request_from_settings(settings, options.bypass, options.excluded);
        return recognize_bbox(document, page_index, box, request.charset, request.options);
    } catch (...) {
        return not_recognized_outcome();
    }
}

OrientedBox display_oriented_for_content(const BBox& box, double ref_font_height, const std::string& text,
                                         double angle, double box_cx, double box_cy, double box_w,
                                         double box_h, const AppSettings& settings) {
    OrientedBox ob = oriented_box_from_entry_fields(box, angle, box_cx, box_cy, box_w, box_h);
    if (settings.shrink_bbox_after_recognition && !is_invalid_for_confirmation(text) &&
        ref_font_height > 0.0) {
        ob = shrink_oriented_box(ob, ref_font_height, settings.shrink_bbox_margin_font_ratio);
    }
    return ob;
}

DimEntry entry_for_oriented(int page, const std::string& zone, const std::string& text,
                            const OrientedBox& box) {
    DimEntry entry;
    entry.page = page;
    entry.zone = zone;
    entry.text = text;
    entry.bbox = array_of(box.aabb());
    entry.angle = box.angle;
    entry.box_cx = box.cx;
    entry.box_cy = box.cy;
    entry.box_w = box.w;
    entry.box_h = box.h;
    return entry;
}

DimEntry entry_for_bbox(int page, const std::string& zone, const std::string& text, const BBox& box) {
    DimEntry entry;
    entry.page = page;
    entry.zone = zone;
    entry.text = text;
    entry.bbox = array_of(box);
    return entry;
}

DimEntry dim_entry_from_cluster(int page, const ClusterOutcome& cluster, double ref_font_height,
                                const std::optional<std::string>& text, const PageGrid* grid,
                                const AppSettings& settings) {
    const std::string t = text ? *text : std::string(trim_white_space(cluster.text));
    const OrientedBox ob =
        display_oriented_for_content(cluster.bbox, ref_font_height, t, cluster.angle, cluster.box_cx,
                                     cluster.box_cy, cluster.box_w, cluster.box_h, settings);
    return entry_for_oriented(page, zone_for_bbox(array_of(ob.aabb()), grid), t, ob);
}

DimEntry merged_entry_for_clusters(int page, const std::vector<ClusterOutcome>& clusters,
                                   double ref_font_height, const std::string& text, const PageGrid* grid,
                                   const AppSettings& settings) {
    BBox u{};
    bool first = true;
    for (const ClusterOutcome& c : clusters) {
        if (first) {
            u = c.bbox;
            first = false;
        } else {
            u = bbox_union(u, c.bbox);
        }
    }
    const BBox hull =
        display_oriented_for_content(u, ref_font_height, text, 0.0, 0.0, 0.0, 0.0, 0.0, settings).aabb();
    return entry_for_bbox(page, zone_for_bbox(array_of(hull), grid), text, hull);
}

BoxRows box_rows_for_outcome(int page, const BBox& drawn, const RecognitionOutcome& outcome,
                             const PageGrid* grid, const AppSettings& settings) {
    BoxRows rows;
    rows.multi = outcome.clusters.size() >= 2;
    for (const ClusterOutcome& c : outcome.clusters) {
        if (!is_blank_text(c.text)) {
            rows.clusters.push_back(
                dim_entry_from_cluster(page, c, outcome.ref_font_height, std::nullopt, grid, settings));
        }
    }
    if (outcome.content_bbox) {
        const OrientedBox ob = display_oriented_for_content(
            *outcome.content_bbox, outcome.ref_font_height, outcome.text, outcome.content_angle,
            outcome.content_box_cx, outcome.content_box_cy, outcome.content_box_w, outcome.content_box_h,
            settings);
        rows.single = entry_for_oriented(page, zone_for_bbox(array_of(ob.aabb()), grid), outcome.text, ob);
        rows.has_content_box = true;
    } else {
        rows.single = entry_for_bbox(page, zone_for_bbox(array_of(drawn), grid), outcome.text, drawn);
    }
    rows.single.source = outcome.source;
    for (DimEntry& e : rows.clusters) {
        e.source = outcome.source;
    }
    return rows;
}

} // namespace kestrona
