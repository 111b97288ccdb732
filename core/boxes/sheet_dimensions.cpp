// Whole-sheet finder: one reading of the page, callouts from its clusters, the
// sheet's furniture left out by structure, every callout read by the box reader.
#include "core/boxes/sheet_dimensions.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "core/boxes/callout_lines.h"
#include "core/boxes/dimension_kind.h"
#include "core/boxes/sheet_structure.h"
#include "core/geometry/grid_index.h"
#include "core/recognition/aggregation.h"
#include "core/recognition/pipeline.h"
#include "core/store/grid_detect.h"
#include "core/settings/recognition_mode.h"
#include "core/store/grid_from_image.h"
#include "core/store/grid_zone.h"
#include "core/symbols/line_extraction.h"
#include "core/text/callout_words.h"
#include "core/text/unicode_text.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;
// A found box reaches this far (points) past its text, like a hand-drawn one.
constexpr double BOX_PAD = 1.0;
constexpr double CLOCKWISE_LEAD = 15.0 * PI / 180.0;
// The join gap of the reading that tells numbers side by side apart, in text heights
// (percent, as cluster_x_expand_height_percent).
constexpr double NARROW_EXPAND_PERCENT = 50.0;
// A label's value follows it on its row within this many text sizes.
constexpr double LABEL_GAP_SIZES = 5.0;

bool has_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// View, section and detail labels and scale notes name a view, not a size.
bool is_view_label(std::string_view text) {
    static const std::regex words(
        "SCALE|ESCALA|MASSSTAB|ÉCHELLE|ECHELLE|SECTION|SECCI|SCHNITT|DETAIL|VIEW|VISTA|"
        "ANSICHT|比例|视图|剖视|剖面|详图|局部|放大|SHEET|PAGE|图号|页");
    return std::regex_search(ascii_upper(text), words);
}

// A field of a title block or tolerance block: a word, then a colon ("ANGLES : 1",
// "材料：").
bool is_labelled_field(std::string_view text) {
    static const std::regex field("[A-Za-z]\\s*:|:\\s*$");
    const std::string t(text);
    return std::regex_search(t, field) || t.find("：") != std::string::npos;
}

// A label of a section or view: the same letters on both sides of a dash ("A-A",
// "X1-X1").
bool is_section_label(std::string_view text) {
    static const std::regex label("^\\s*([A-Z]{1,2}[0-9]?)\\s*[-–]\\s*\\1\\s*$");
    return std::regex_match(ascii_upper(text), label);
}

// A part, wire or connector name: a word mixing letters and digits ("PIN1",
// "AWG26", "PHR-04", "G36HSY4405") or a part number of dash-joined digit groups;
// signs and units of dimensions (M6, 2X, H8, OD4.6, 22mm) are not names.
bool is_part_name(std::string_view text) {
    static const std::regex run("[A-Z]{2,}");
    static const std::regex number_groups("[0-9]+-[0-9A-Z]+-[0-9A-Z]+");
    const std::string upper = ascii_upper(text);
    std::size_t start = 0;
    while (start < upper.size()) {
        std::size_t end = upper.find(' ', start);
        if (end == std::string::npos) {
            end = upper.size();
        }
        std::string token = upper.substr(start, end - start);
        start = end + 1;
        static const std::regex count("^[0-9]+[X×]");
        token = std::regex_replace(token, count, ""); // "8XR1.5": eight times R1.5
        if (!has_digit(token)) {
            continue;
        }
        if (std::regex_search(token, number_groups)) {
            return true;
        }
        for (auto it = std::sregex_iterator(token.begin(), token.end(), run); it != std::sregex_iterator();
             ++it) {
            if (!is_callout_word(it->str())) {
                return true;
            }
        }
    }
    // A material grade or a count of parts: digits glued to a name ("6061铝合金").
    static const std::regex grade("^[0-9]+[^0-9 .,xX+\\-]{2,}$");
    const std::string t(trim_unicode(text));
    return std::regex_match(t, grade) && t.find("°") == std::string::npos &&
           t.find("φ") == std::string::npos && t.find("Ø") == std::string::npos &&
           t.find("×") == std::string::npos && t.find("±") == std::string::npos;
}

// A parameter of the part written as symbol = value ("M=0.5", "Z=10", "Da=φ6"), as a
// gear or spring data table gives it: a requirement even inside a table.
bool is_parameter(std::string_view text) {
    static const std::regex parameter("^[A-Za-z]{1,2}[0-9]?\\s*=\\s*[φØ⌀]?[0-9].*$");
    return std::regex_match(std::string(text), parameter);
}

// A number alone ("18.42", "6,00").
bool is_plain_number(std::string_view text) {
    static const std::regex number("^[0-9]+([.,][0-9]+)?$");
    return std::regex_match(trim_unicode(text), number);
}

// Clusters of the page reading in which numbers standing side by side (two chain
// dimensions close together) ran into one are taken apart: where the reading with a
// narrow join gap finds only plain numbers inside a cluster, those stand for it.
std::vector<ClusterOutcome> side_by_side_numbers_apart(const std::vector<ClusterOutcome>& clusters,
                                                       const std::vector<ClusterOutcome>& narrow) {
    std::vector<BBox> centres;
    for (const ClusterOutcome& c : narrow) {
        centres.push_back(point_box((c.bbox.x0 + c.bbox.x1) / 2.0, (c.bbox.y0 + c.bbox.y1) / 2.0));
    }
    const GridIndex grid(centres);
    std::vector<ClusterOutcome> out;
    for (const ClusterOutcome& c : clusters) {
        const std::vector<int> inside = grid.query(c.bbox);
        std::string joined;
        bool numbers = inside.size() >= 2;
        for (int id : inside) {
            const std::string t = trim_unicode(narrow[static_cast<std::size_t>(id)].text);
            numbers = numbers && is_plain_number(t);
            joined += t;
        }
        std::string whole;
        for (char ch : c.text) {
            if (ch != ' ') {
                whole += ch;
            }
        }
        if (!numbers || joined.size() != whole.size()) {
            out.push_back(c);
            continue;
        }
        for (int id : inside) {
            out.push_back(narrow[static_cast<std::size_t>(id)]);
        }
    }
    return out;
}

// A ratio alone ("1:2", "2 : 1") is a scale.
bool is_ratio(std::string_view text) {
    static const std::regex ratio("^\\s*[0-9]+([.,][0-9]+)?\\s*:\\s*[0-9]+([.,][0-9]+)?\\s*$");
    return std::regex_match(std::string(text), ratio);
}

// Two letters or more (Latin or CJK), the frame divider sign not counted: a label or
// a name, not a number.
bool has_words(std::string_view text, std::string_view divider) {
    const std::u32string d = utf8_to_u32(divider);
    int letters = 0;
    for (char32_t c : utf8_to_u32(text)) {
        if (d.size() == 1 && c == d[0]) {
            continue;
        }
        if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
            (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7 && c != 0xD8 && c != 0xF8) ||
            (c >= 0x4E00 && c <= 0x9FFF)) {
            ++letters;
        }
    }
    return letters >= 2;
}

BBox padded(const BBox& b, double pad) {
    return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

bool contains_point(const BBox& b, double x, double y) {
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

double cx(const BBox& b) {
    return (b.x0 + b.x1) / 2.0;
}
double cy(const BBox& b) {
    return (b.y0 + b.y1) / 2.0;
}

bool on_grid_label(const BBox& box, const PageGrid* grid) {
    if (!grid) {
        return false;
    }
    for (const auto* boxes : {&grid->row_boxes, &grid->col_boxes}) {
        for (const auto& [key, g] : *boxes) {
            const BBox label{g[0], g[1], g[2], g[3]};
            if (contains_point(label, cx(box), cy(box)) || contains_point(box, cx(label), cy(label))) {
                return true;
            }
        }
    }
    return false;
}

// The options of the whole-page pass that finds the callouts: every character, no
// keyword filter, no line limit.
RecognitionOptions discovery_options(const AppSettings& settings) {
    RecognitionOptions o = recognition_request_from_settings(settings, true, {}).options;
    o.partial_clip = false;
    o.max_line_count = 0;
    return o;
}

// The zone key for sorting: the letters, then the number.
std::pair<std::string, int> zone_key(const std::string& zone) {
    std::string letters;
    int number = 0;
    for (char c : zone) {
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
        } else {
            letters += c;
        }
    }
    return {letters, number};
}

} // namespace

std::vector<SheetCandidate> in_numbering_order(std::vector<SheetCandidate> candidates, const BBox& page_box,
                                               SheetOrder order) {
    if (order == SheetOrder::Clockwise) {
        const double mx = cx(page_box), my = cy(page_box);
        // A little before the top left corner, so that what stands in the corner
        // comes first.
        const double start = std::atan2(page_box.y0 - my, page_box.x0 - mx) - CLOCKWISE_LEAD;
        auto turn = [&](const SheetCandidate& c) {
            double a =
                std::atan2(cy(c.box) - my, cx(c.box) - mx) - start; // y down: growing a turns clockwise
            while (a < 0.0) {
                a += 2.0 * PI;
            }
            return a;
        };
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const SheetCandidate& a, const SheetCandidate& b) { return turn(a) < turn(b); });
        return candidates;
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const SheetCandidate& a, const SheetCandidate& b) { return zone_key(a.zone) < zone_key(b.zone); });
    std::vector<SheetCandidate> out;
    out.reserve(candidates.size());
    std::size_t i = 0;
    while (i < candidates.size()) {
        std::size_t j = i;
        while (j < candidates.size() && candidates[j].zone == candidates[i].zone) {
            ++j;
        }
        std::vector<BBox> boxes;
        for (std::size_t k = i; k < j; ++k) {
            boxes.push_back(candidates[k].box);
        }
        for (const auto& row : rows_by_centre(boxes)) {
            for (std::size_t k : row) {
                out.push_back(candidates[i + k]);
            }
        }
        i = j;
    }
    return out;
}

SheetResult find_dimensions(PageReading& page, const BBox& page_box, const PageGrid* grid,
                            const AppSettings& settings, const SheetOptions& options) {
    SheetResult result;
    const RecognitionOptions discovery = discovery_options(settings);
    const RecognitionOutcome reading = recognize_bbox(page, page_box, std::nullopt, discovery);
    if (!reading.page_error.empty()) {
        return result;
    }
    RecognitionOptions narrow = discovery;
    narrow.cluster_x_expand_height_percent =
        std::min(discovery.cluster_x_expand_height_percent, NARROW_EXPAND_PERCENT);
    // Text alone tells plain numbers apart; a sign found by the symbol passes makes
    // the texts differ and keeps the cluster whole.
    narrow.symbol_pass.symbol_match_enabled = false;
    narrow.symbol_pass.isolation_cell_enabled = false;
    const std::vector<ClusterOutcome> clusters = side_by_side_numbers_apart(
        reading.clusters, recognize_bbox(page, page_box, std::nullopt, narrow).clusters);
    const SheetStructure structure(page.lines(), page_box);

    const std::string divider = trim_unicode(settings.isolation_cell_char);
    static const std::regex limits("MAX\\.?|MIN\\.?|TYP\\.?|REF");
    std::vector<BBox> boxes;
    std::vector<double> sizes;
    std::vector<bool> words;
    for (const ClusterOutcome& c : clusters) {
        boxes.push_back(c.bbox);
        sizes.push_back(std::max(c.box_h, 1.0));
        words.push_back(has_words(std::regex_replace(ascii_upper(c.text), limits, ""), divider));
    }
    const std::vector<bool> in_table = structure.in_ruled_tables(boxes, sizes, words);

    // A value right after a label on its row ("Scale 5.000", "ANGLES : 1") is that
    // label's field.
    const GridIndex cluster_grid(boxes);
    auto follows_label = [&](std::size_t k) {
        const BBox& b = boxes[k];
        const double reach = LABEL_GAP_SIZES * sizes[k];
        const double mid = cy(b);
        const ClusterOutcome* left = nullptr;
        for (int id : cluster_grid.query({b.x0 - reach, mid, b.x0, mid})) {
            const ClusterOutcome& o = clusters[static_cast<std::size_t>(id)];
            if (static_cast<std::size_t>(id) == k || o.bbox.x1 > b.x0 + 1.0 || mid < o.bbox.y0 ||
                mid > o.bbox.y1) {
                continue;
            }
            if (!left || o.bbox.x1 > left->bbox.x1) {
                left = &o;
            }
        }
        if (!left) {
            return false;
        }
        const std::string t = trim_unicode(left->text);
        return is_view_label(t) ||
               (!t.empty() && (t.back() == ':' || (t.size() >= 3 && t.substr(t.size() - 3) == "：")));
    };
    std::vector<bool> use(clusters.size(), false);
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const ClusterOutcome& c = clusters[k];
        const std::string text = trim_unicode(c.text);
        use[k] = !text.empty() && (!in_table[k] || is_parameter(text)) && !structure.outside_frame(c.bbox) &&
                 !on_grid_label(c.bbox, grid) && !is_view_label(text) && !is_ratio(text) &&
                 !is_labelled_field(text) && !is_section_label(text) && !is_part_name(text) &&
                 !follows_label(k);
    }
    std::vector<BBox> segment_boxes;
    segment_boxes.reserve(page.lines().size());
    for (const LineSegment& l : page.lines()) {
        segment_boxes.push_back(ordered_bbox({l.p1.x, l.p1.y, l.p2.x, l.p2.y}));
    }
    const GridIndex segments(std::move(segment_boxes));
    std::vector<BBox> wanted;
    for (const auto& group : callout_groups(clusters, use, page.lines(), segments)) {
        std::string text;
        BBox box = clusters[group.front()].bbox;
        for (std::size_t k : group) {
            text += clusters[k].text;
            box = bbox_union(box, clusters[k].bbox);
        }
        if (has_digit(text)) {
            wanted.push_back(padded(box, BOX_PAD));
        }
    }

    RecognitionRequest request = recognition_request_from_settings(settings, false, {});
    request.options.max_line_count = 0;
    page.index_lines();
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        if (options.progress && !options.progress(k, wanted.size())) {
            result.cancelled = true;
            break;
        }
        const RecognitionOutcome read = recognize_bbox(page, wanted[k], request.charset, request.options);
        const std::string text = trim_unicode(read.text);
        if (read.text == NOT_RECOGNIZED || text.empty() || !has_digit(text)) {
            continue;
        }
        SheetCandidate c;
        c.box = wanted[k];
        c.text = text;
        c.zone = zone_for_bbox({c.box.x0, c.box.y0, c.box.x1, c.box.y1}, grid);
        c.kind = dimension_kind(text, !divider.empty() && text.find(divider) != std::string::npos);
        c.angle = read.content_angle;
        result.candidates.push_back(std::move(c));
    }
    if (options.progress && !result.cancelled) {
        options.progress(wanted.size(), wanted.size());
    }
    result.candidates = in_numbering_order(std::move(result.candidates), page_box, options.order);
    return result;
}

SheetResult find_dimensions(const pdf::Document& document, int page_index, const AppSettings& settings,
                            const SheetOptions& options) {
    PageReading page = cached_page_reading(document, page_index);
    // Zones as a drawn box gets them: in the enhanced mode also from grid labels that
    // are not text.
    const PageGrid grid = recognition_mode(settings) == RecognitionMode::Enhanced
                              ? detect_page_grid_with_image(document, page_index)
                              : detect_page_grid(document, page_index);
    const Rect r = document.page_rect(page_index);
    SheetResult result = find_dimensions(page, BBox{r.x0, r.y0, r.x1, r.y1}, &grid, settings, options);
    remember_page_reading(document, page);
    return result;
}

} // namespace kestrona
