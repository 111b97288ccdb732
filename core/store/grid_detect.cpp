// Margin-grid detection from the page's text spans: a seed label ("A" in the left
// band, "1" in the top band), then every label aligned with it and of its size.
#include "core/store/grid_detect.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/pdf/page_capture.h"
#include "core/recognition/atom_text.h"
#include "core/store/unicode_classes.h"

namespace kestrona {
namespace {

using Candidates = std::vector<GridLabelCandidate>;

bool same_size(double a, double b) {
    return a > 0.0 && b > 0.0 && std::abs(a - b) / std::max(a, b) <= SIZE_TOL_RATIO;
}

double alignment_tolerance(const GridLabelCandidate& seed) {
    return std::max(POS_TOL_MIN, seed.size * POS_TOL_FACTOR);
}

bool is_row_label_text(const std::string& text) {
    const auto chars = utf8_to_u32(text);
    return chars.size() == 1 && is_uppercase_letter(chars[0]);
}

// The candidate with `text` in the band that is smallest by `less`.
template <class InBand, class Less>
std::optional<GridLabelCandidate> find_seed(const Candidates& candidates, const char* text, InBand in_band,
                                            Less less) {
    std::optional<GridLabelCandidate> seed;
    for (const auto& c : candidates) {
        if (c.text == text && in_band(c) && (!seed || less(c, *seed))) {
            seed = c;
        }
    }
    return seed;
}

void detect_rows(const Candidates& candidates, double band, PageGrid& grid) {
    const auto in_band = [&](const GridLabelCandidate& c) { return c.box[0] <= band; };
    const auto seed = find_seed(candidates, "A", in_band, [](const auto& a, const auto& b) {
        return std::pair(a.box[0], a.box[1]) < std::pair(b.box[0], b.box[1]);
    });
    if (!seed) {
        return;
    }
    const double tol = alignment_tolerance(*seed);
    Candidates labels;
    for (const auto& c : candidates) {
        if (is_row_label_text(c.text) && in_band(c) && std::abs(c.center_x() - seed->center_x()) <= tol &&
            same_size(c.size, seed->size)) {
            labels.push_back(c);
        }
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const auto& a, const auto& b) { return a.center_y() < b.center_y(); });
    for (const auto& label : labels) {
        if (!grid.rows.contains(label.text)) {
            grid.rows.set(label.text, label.center_y());
            grid.row_boxes.set(label.text, label.box);
        }
    }
}

void detect_cols(const Candidates& candidates, double band, PageGrid& grid) {
    const auto in_band = [&](const GridLabelCandidate& c) { return c.box[1] <= band; };
    const auto seed = find_seed(candidates, "1", in_band, [](const auto& a, const auto& b) {
        return std::pair(a.box[1], a.box[0]) < std::pair(b.box[1], b.box[0]);
    });
    if (!seed) {
        return;
    }
    const double tol = alignment_tolerance(*seed);
    std::vector<std::pair<GridLabelCandidate, std::uint64_t>> labels;
    for (const auto& c : candidates) {
        const auto value = decimal_text_value(utf8_to_u32(c.text));
        if (value && in_band(c) && std::abs(c.center_y() - seed->center_y()) <= tol &&
            same_size(c.size, seed->size)) {
            labels.emplace_back(c, *value);
        }
    }
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.box[0], a.second) < std::pair(b.first.box[0], b.second);
    });
    for (const auto& [label, value] : labels) {
        if (!grid.cols.contains(label.text)) {
            grid.cols.set(label.text, label.center_x());
            grid.col_boxes.set(label.text, label.box);
        }
    }
}

} // namespace

std::vector<GridLabelCandidate> grid_label_candidates(const pdf::TextLayer& layer) {
    Candidates candidates;
    for (const auto& block : layer.blocks) {
        for (const auto& line : block.lines) {
            for (const auto& span : line.spans) {
                GridLabelCandidate c;
                c.text = trim_unicode(span.text);
                if (c.text.empty()) {
                    continue;
                }
                c.box = {span.box.x0, span.box.y0, span.box.x1, span.box.y1};
                const double size = span.size != 0.0 ? span.size : span.box.height();
                c.size = std::max(size, LABEL_MIN_SIZE);
                candidates.push_back(std::move(c));
            }
        }
    }
    return candidates;
}

PageGrid detect_grid_from_candidates(const std::vector<GridLabelCandidate>& candidates, double page_width,
                                     double page_height) {
    PageGrid grid;
    detect_rows(candidates, page_width * LEFT_BAND_RATIO, grid);
    detect_cols(candidates, page_height * TOP_BAND_RATIO, grid);
    return grid;
}

PageGrid detect_page_grid(const pdf::Document& doc, int page) {
    const pdf::PageCapture capture(doc, page);
    const auto rect = capture.page_rect();
    return detect_grid_from_candidates(grid_label_candidates(pdf::read_text_layer(capture)), rect.width(),
                                       rect.height());
}

} // namespace kestrona
