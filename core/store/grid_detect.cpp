// Margin-grid detection from the page's text spans: on each edge a seed label ("A"
// or "1" nearest to the edge), then every label aligned with it and of its size;
// letters and numbers taken from whichever pair of edges carries them.
#include "core/store/grid_detect.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "core/pdf/shared_page.h"
#include "core/text/utf8.h"
#include "core/text/unicode_classes.h"

namespace kestrona {
namespace {

using Candidates = std::vector<GridLabelCandidate>;

bool same_size(double a, double b) {
    return a > 0.0 && b > 0.0 && std::abs(a - b) / std::max(a, b) <= SIZE_TOL_RATIO;
}

double alignment_tolerance(const GridLabelCandidate& seed) {
    return std::max(POS_TOL_MIN, seed.size * POS_TOL_FACTOR);
}

enum class Edge { Left, Right, Top, Bottom };
enum class LabelKind { Letter, Number };

bool runs_down(Edge edge) {
    return edge == Edge::Left || edge == Edge::Right;
}

// A letter label as the grid keys it: one letter of category Lu, or a lower-case
// ASCII or Latin-1 letter read as its capital (some templates letter the rows a, b…).
std::optional<std::string> letter_label(const std::string& text) {
    const auto chars = utf8_to_u32(text);
    if (chars.size() != 1) {
        return std::nullopt;
    }
    if (is_uppercase_letter(chars[0])) {
        return text;
    }
    const char32_t c = chars[0];
    if ((c >= U'a' && c <= U'z') || (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7')) {
        return u32_to_utf8(std::u32string(1, c - 0x20));
    }
    return std::nullopt;
}

// The labels of one kind found along one edge, in order along the edge.
struct EdgeLabels {
    Edge edge = Edge::Left;
    std::vector<std::pair<std::string, GridLabelCandidate>> labels; // key, span
};

struct PageBands {
    double width = 0.0;
    double height = 0.0;
    bool in(Edge edge, const GridLabelCandidate& c) const {
        switch (edge) {
        case Edge::Left:
            return c.box[0] <= width * LEFT_BAND_RATIO;
        case Edge::Right:
            return c.box[2] >= width * (1.0 - LEFT_BAND_RATIO);
        case Edge::Top:
            return c.box[1] <= height * TOP_BAND_RATIO;
        case Edge::Bottom:
            return c.box[3] >= height * (1.0 - TOP_BAND_RATIO);
        }
        return false;
    }
};

// Nearest to the edge first, then first along it.
std::pair<double, double> seed_order(Edge edge, const GridLabelCandidate& c) {
    switch (edge) {
    case Edge::Left:
        return {c.box[0], c.box[1]};
    case Edge::Right:
        return {-c.box[2], c.box[1]};
    case Edge::Top:
        return {c.box[1], c.box[0]};
    case Edge::Bottom:
        return {-c.box[3], c.box[0]};
    }
    return {0.0, 0.0};
}

std::optional<std::string> label_key(LabelKind kind, const std::string& text) {
    if (kind == LabelKind::Letter) {
        return letter_label(text);
    }
    if (decimal_text_value(utf8_to_u32(text))) {
        return text;
    }
    return std::nullopt;
}

// The seed ("A" or "1" nearest to the edge), then every label of its kind on that
// edge aligned with it and of its size, ordered along the edge; the first of each key.
EdgeLabels edge_labels(const Candidates& candidates, const PageBands& bands, Edge edge, LabelKind kind) {
    EdgeLabels out{edge, {}};
    const std::string seed_key = kind == LabelKind::Letter ? "A" : "1";
    std::optional<GridLabelCandidate> seed;
    for (const auto& c : candidates) {
        if (label_key(kind, c.text) == seed_key && bands.in(edge, c) &&
            (!seed || seed_order(edge, c) < seed_order(edge, *seed))) {
            seed = c;
        }
    }
    if (!seed) {
        return out;
    }
    const double tol = alignment_tolerance(*seed);
    const bool down = runs_down(edge);
    std::vector<std::tuple<std::string, GridLabelCandidate, std::uint64_t>> found;
    for (const auto& c : candidates) {
        const auto key = label_key(kind, c.text);
        const double offset = down ? c.center_x() - seed->center_x() : c.center_y() - seed->center_y();
        if (key && bands.in(edge, c) && std::abs(offset) <= tol && same_size(c.size, seed->size)) {
            const auto value = kind == LabelKind::Number ? *decimal_text_value(utf8_to_u32(*key)) : 0;
            found.emplace_back(*key, c, value);
        }
    }
    std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        if (down) {
            return std::get<1>(a).center_y() < std::get<1>(b).center_y();
        }
        return std::pair(std::get<1>(a).box[0], std::get<2>(a)) <
               std::pair(std::get<1>(b).box[0], std::get<2>(b));
    });
    for (const auto& [key, c, value] : found) {
        const bool seen = std::any_of(out.labels.begin(), out.labels.end(),
                                      [&](const auto& label) { return label.first == key; });
        if (!seen) {
            out.labels.emplace_back(key, c);
        }
    }
    return out;
}

// One kind of label from a pair of edges: everything of the main edge, then the keys
// the opposite edge adds (when it carries at least three labels, so that a stray
// letter or two in a title block add nothing), ordered along the edges.
std::vector<std::pair<std::string, GridLabelCandidate>> merged_labels(const EdgeLabels& main,
                                                                      const EdgeLabels& opposite) {
    auto labels = main.labels;
    if (opposite.labels.size() >= 3) {
        for (const auto& label : opposite.labels) {
            const bool seen = std::any_of(labels.begin(), labels.end(),
                                          [&](const auto& l) { return l.first == label.first; });
            if (!seen) {
                labels.push_back(label);
            }
        }
    }
    const bool down = runs_down(main.edge);
    std::stable_sort(labels.begin(), labels.end(), [&](const auto& a, const auto& b) {
        return down ? a.second.center_y() < b.second.center_y() : a.second.box[0] < b.second.box[0];
    });
    return labels;
}

void fill(InsertionOrderedMap<double>& positions, InsertionOrderedMap<GridBox>& boxes,
          const std::vector<std::pair<std::string, GridLabelCandidate>>& labels, bool down) {
    for (const auto& [key, c] : labels) {
        positions.set(key, down ? c.center_y() : c.center_x());
        boxes.set(key, c.box);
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
    const PageBands bands{page_width, page_height};
    auto pair_of = [&](Edge main, Edge opposite, LabelKind kind) {
        return merged_labels(edge_labels(candidates, bands, main, kind),
                             edge_labels(candidates, bands, opposite, kind));
    };
    // Letters down the sides and numbers along the top and bottom, or the other way
    // round; the arrangement with more labels wins, the usual one on a tie.
    const auto side_letters = pair_of(Edge::Left, Edge::Right, LabelKind::Letter);
    const auto top_numbers = pair_of(Edge::Top, Edge::Bottom, LabelKind::Number);
    const auto top_letters = pair_of(Edge::Top, Edge::Bottom, LabelKind::Letter);
    const auto side_numbers = pair_of(Edge::Left, Edge::Right, LabelKind::Number);
    PageGrid grid;
    if (top_letters.size() + side_numbers.size() > side_letters.size() + top_numbers.size() &&
        !top_letters.empty() && !side_numbers.empty()) {
        grid.letters_across = true;
        fill(grid.rows, grid.row_boxes, top_letters, false);
        fill(grid.cols, grid.col_boxes, side_numbers, true);
    } else {
        fill(grid.rows, grid.row_boxes, side_letters, true);
        fill(grid.cols, grid.col_boxes, top_numbers, false);
    }
    return grid;
}

PageGrid detect_page_grid(const pdf::Document& doc, int page) {
    // The record the canvas draws from and recognition reads, when it is already made.
    const pdf::SharedPageRef shared = pdf::shared_page(doc.path(), page);
    const pdf::PageCapture& capture = shared->capture();
    const auto rect = capture.page_rect();
    return detect_grid_from_candidates(grid_label_candidates(pdf::read_text_layer(capture)), rect.width(),
                                       rect.height());
}

std::vector<GridLabelCandidate> page_label_candidates(const pdf::Document& doc, int page) {
    const pdf::SharedPageRef shared = pdf::shared_page(doc.path(), page);
    return grid_label_candidates(pdf::read_text_layer(shared->capture()));
}

namespace {

void extend_axis(InsertionOrderedMap<double>& centres, InsertionOrderedMap<GridBox>& boxes, bool along_x,
                 const Candidates& candidates) {
    struct Label {
        std::uint64_t value;
        double centre;
        GridBox box;
    };
    std::vector<Label> labels;
    for (const auto& [key, centre] : centres) {
        const auto value = decimal_text_value(utf8_to_u32(key));
        const GridBox* box = boxes.find(key);
        if (!value || !box) {
            return;
        }
        labels.push_back({*value, centre, *box});
    }
    if (labels.size() < 2) {
        return;
    }
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.value < b.value; });
    const Label& low = labels.front();
    Label high = labels.back();
    if (high.value == low.value) {
        return;
    }
    const double step = (high.centre - low.centre) / static_cast<double>(high.value - low.value);
    auto across = [&](const GridBox& b) { return along_x ? (b[1] + b[3]) / 2.0 : (b[0] + b[2]) / 2.0; };
    auto depth = [&](const GridBox& b) { return along_x ? b[3] - b[1] : b[2] - b[0]; };
    for (bool found = true; found;) {
        found = false;
        const std::string key = std::to_string(high.value + 1);
        const double at = high.centre + step;
        for (const GridLabelCandidate& c : candidates) {
            const double centre = along_x ? c.center_x() : c.center_y();
            const double ratio = depth(c.box) / std::max(depth(high.box), 1e-9);
            if (c.text == key && !centres.contains(key) && std::abs(centre - at) <= 0.25 * std::abs(step) &&
                std::abs(across(c.box) - across(high.box)) <= 0.5 * depth(high.box) && ratio >= 0.75 &&
                ratio <= 1.0 / 0.75) {
                centres.set(key, centre);
                boxes.set(key, c.box);
                high = {high.value + 1, centre, c.box};
                found = true;
                break;
            }
        }
    }
}

} // namespace

void extend_number_ends(PageGrid& grid, const std::vector<GridLabelCandidate>& candidates) {
    // cols: number -> x, or -> y when the letters run across.
    extend_axis(grid.cols, grid.col_boxes, !grid.letters_across, candidates);
}

} // namespace kestrona
