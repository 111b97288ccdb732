// Grid labels read from the margin bands' image.
#include "core/store/grid_from_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/pdf/clip_render.h"
#include "core/store/grid_ticks.h"

namespace kestrona {
namespace {

constexpr double BAND_SCALE = 4.0; // px per point (288 dpi)
constexpr std::size_t BAND_PIXELS = std::size_t{12} << 20;
constexpr double DIGIT_HEIGHT_RATIO = 0.72; // cap height over type size
constexpr double X_HEIGHT_RATIO = 0.52;     // lower-case height over type size
constexpr float MIN_LABEL_CONFIDENCE = 60.0F;
constexpr std::size_t MAX_BAND_LABELS = 60;
constexpr std::size_t FIELD_CELLS_READ = 3; // cells whose labels tell which way the letters run

// A single letter or a number of one or two digits. Some templates letter the rows
// a, b …; a lower-case letter that a digit is read as (l, i, o) is no label here.
bool label_text(const std::string& t) {
    if (t.size() == 1 && std::isupper(static_cast<unsigned char>(t[0]))) {
        return true;
    }
    if (t.size() == 1 && std::islower(static_cast<unsigned char>(t[0])) &&
        std::string_view("ilo").find(t[0]) == std::string_view::npos) {
        return true;
    }
    return !t.empty() && t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The blobs of letter size grouped into labels: blobs side by side on one line
// (the digits of "10") are one label.
std::vector<ocr::InkBlob> label_groups(std::vector<ocr::InkBlob> blobs) {
    std::sort(blobs.begin(), blobs.end(),
              [](const ocr::InkBlob& a, const ocr::InkBlob& b) { return a.x0 < b.x0; });
    std::vector<ocr::InkBlob> groups;
    std::vector<bool> used(blobs.size(), false);
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (used[i]) {
            continue;
        }
        ocr::InkBlob g = blobs[i];
        for (std::size_t j = i + 1; j < blobs.size(); ++j) {
            const ocr::InkBlob& b = blobs[j];
            const int h = std::max(g.height(), b.height());
            const int overlap = std::min(g.y1, b.y1) - std::max(g.y0, b.y0);
            if (!used[j] && b.x0 - g.x1 < h / 2 && overlap * 2 > std::min(g.height(), b.height())) {
                g = ocr::blob_hull({g, b});
                used[j] = true;
            }
        }
        groups.push_back(g);
    }
    return groups;
}

// The label one group shows, read on its own.
std::string read_label(const pdf::GrayImage& image, const ocr::InkBlob& g, double letter) {
    const int pad = static_cast<int>(letter / 2.0);
    pdf::GrayImage crop;
    crop.width = g.width() + 2 * pad;
    crop.height = g.height() + 2 * pad;
    crop.scale = image.scale;
    crop.pixels.assign(static_cast<std::size_t>(crop.width) * static_cast<std::size_t>(crop.height), 255);
    for (int y = g.y0; y < g.y1; ++y) {
        for (int x = g.x0; x < g.x1; ++x) {
            crop.at(x - g.x0 + pad, y - g.y0 + pad) = image.at(x, y);
        }
    }
    ocr::thicken_strokes(crop, static_cast<int>(std::lround(0.2 * letter - ocr::stroke_width_px(crop))));
    ocr::OcrRequest request;
    request.layout = ocr::OcrLayout::SingleLine;
    const ocr::OcrResult read = ocr::read_image_text(crop, request);
    if (read.words.size() != 1 || read.words.front().confidence < MIN_LABEL_CONFIDENCE) {
        return {};
    }
    return read.words.front().text;
}

// The type size of a label from its ink's height: capitals and digits fill 0.72 of
// it, lower-case letters without ascenders about 0.52, so that the rows a, b, c are
// one size.
double label_size(const std::string& text, double ink_height) {
    const bool x_height =
        text.size() == 1 && std::string_view("acemnorsuvwxz").find(text[0]) != std::string_view::npos;
    return ink_height / (x_height ? X_HEIGHT_RATIO : DIGIT_HEIGHT_RATIO);
}

// The letter heights to look for labels at: the band's usual letter height and,
// where a band also holds smaller print (a revision table's heading reaching into
// the margin), the height of the taller letters, which labels are.
std::vector<double> label_heights(const std::vector<ocr::InkBlob>& letters) {
    const double letter = ocr::letter_height_px(letters);
    if (!(letter > 0.0)) {
        return {};
    }
    std::vector<double> out{letter};
    std::vector<int> tall;
    for (const ocr::InkBlob& b : letters) {
        if (b.height() > 1.5 * letter) {
            tall.push_back(b.height());
        }
    }
    if (tall.size() >= 2) {
        std::sort(tall.begin(), tall.end());
        out.push_back(tall[tall.size() / 2]);
    }
    return out;
}

// The band's labels, read upright or, with `turn`, in the band's image turned that
// many degrees clockwise (a sheet drawn sideways); boxes in page points either way.
void read_band(const pdf::Document& doc, int page, const BBox& band, std::vector<GridLabelCandidate>& out,
               std::vector<GridLabelCandidate>* unread = nullptr, double turn = 0.0) {
    pdf::GrayImage rendered = pdf::render_box_gray(doc, page, band, BAND_SCALE, BAND_PIXELS);
    if (rendered.pixels.empty()) {
        return;
    }
    ocr::stretch_contrast(rendered);
    std::optional<ocr::TurnedImage> turned;
    if (turn != 0.0) {
        turned = ocr::turn_image(rendered, turn, 0);
        turned->image.scale = rendered.scale;
    }
    pdf::GrayImage& image = turned ? turned->image : rendered;
    // A group's box on the page: its corners back in the rendered band.
    auto page_box_of = [&](const ocr::InkBlob& g) -> GridBox {
        double x0 = g.x0, y0 = g.y0, x1 = g.x1, y1 = g.y1;
        if (turned) {
            double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
            turned->source_point(g.x0, g.y0, ax, ay);
            turned->source_point(g.x1, g.y1, bx, by);
            x0 = std::min(ax, bx);
            x1 = std::max(ax, bx);
            y0 = std::min(ay, by);
            y1 = std::max(ay, by);
        }
        const double s = rendered.scale;
        return {band.x0 + x0 / s, band.y0 + y0 / s, band.x0 + x1 / s, band.y0 + y1 / s};
    };
    // The frame and the tick lines are longer than any label.
    const int long_run = static_cast<int>(std::min(image.width, image.height) * 0.6);
    ocr::erase_long_runs(image, std::max(long_run, 8));
    const std::vector<ocr::InkBlob> letters = ocr::letter_blobs(ocr::ink_blobs(image), image);
    for (const double letter : label_heights(letters)) {
        std::vector<ocr::InkBlob> groups = label_groups(letters);
        // Labels are of one size; small print (notes, title block) is not one.
        std::erase_if(groups, [&](const ocr::InkBlob& g) {
            return g.height() < 0.7 * letter || g.height() > 1.5 * letter || g.width() > 3 * g.height();
        });
        // A margin holds a few dozen labels; a band full of letter-sized ink (strokes,
        // images, a scan's noise) is no label row, and reading it would take minutes.
        if (groups.size() > MAX_BAND_LABELS) {
            continue;
        }
        for (const ocr::InkBlob& g : groups) {
            GridLabelCandidate c;
            c.text = read_label(image, g, letter);
            c.box = page_box_of(g);
            c.size = std::max(LABEL_MIN_SIZE, label_size(c.text, g.height() / image.scale));
            if (label_text(c.text)) {
                out.push_back(c);
            } else if (unread) {
                c.text.clear();
                unread->push_back(c);
            }
        }
    }
}

// ISO 5457 letters: I and O are not used.
constexpr std::string_view GRID_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ";

// The place of a label in its sequence: the number itself, or the letter's index.
std::optional<int> label_rank(const std::string& key) {
    if (label_text(key) && std::isdigit(static_cast<unsigned char>(key[0]))) {
        return std::stoi(key);
    }
    const std::size_t at = key.size() == 1 ? GRID_LETTERS.find(key[0]) : std::string_view::npos;
    return at == std::string_view::npos ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

std::string label_of_rank(int rank, bool digits) {
    return digits ? std::to_string(rank) : std::string(1, GRID_LETTERS[static_cast<std::size_t>(rank)]);
}

// Labels missing between two read ones (one misread, one hidden under a line)
// put back: the sequence runs without gaps at one step, so a gap of k steps as
// wide as k steps holds the k - 1 labels between.
void fill_gaps(InsertionOrderedMap<double>& centres, InsertionOrderedMap<GridBox>& boxes, bool along_x) {
    struct Label {
        int rank;
        double centre;
        std::string key;
    };
    std::vector<Label> labels;
    bool digits = false;
    for (const auto& [key, centre] : centres) {
        const auto rank = label_rank(key);
        if (!rank) {
            return;
        }
        digits = std::isdigit(static_cast<unsigned char>(key[0])) != 0;
        labels.push_back({*rank, centre, key});
    }
    if (labels.size() < 3) {
        return;
    }
    std::sort(labels.begin(), labels.end(),
              [](const Label& a, const Label& b) { return a.centre < b.centre; });
    std::vector<double> steps;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        if (std::abs(labels[i].rank - labels[i - 1].rank) == 1) {
            steps.push_back(std::abs(labels[i].centre - labels[i - 1].centre));
        }
    }
    if (steps.empty()) {
        return;
    }
    std::sort(steps.begin(), steps.end());
    const double step = steps[steps.size() / 2];
    InsertionOrderedMap<double> filled_centres;
    InsertionOrderedMap<GridBox> filled_boxes;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            const Label& a = labels[i - 1];
            const Label& b = labels[i];
            const int gap = b.rank - a.rank;
            const int k = std::abs(gap);
            const double width = b.centre - a.centre;
            if (k >= 2 && k <= 3 && std::abs(width - k * step) <= 0.25 * step) {
                const GridBox* near = boxes.find(a.key);
                for (int j = 1; j < k; ++j) {
                    const std::string key = label_of_rank(a.rank + (gap > 0 ? j : -j), digits);
                    const double centre = a.centre + width * j / k;
                    filled_centres.set(key, centre);
                    if (near) {
                        GridBox box = *near;
                        const double shift = centre - a.centre;
                        box[along_x ? 0 : 1] += shift;
                        box[along_x ? 2 : 3] += shift;
                        filled_boxes.set(key, box);
                    }
                }
            }
        }
        filled_centres.set(labels[i].key, labels[i].centre);
        if (const GridBox* box = boxes.find(labels[i].key)) {
            filled_boxes.set(labels[i].key, *box);
        }
    }
    centres = filled_centres;
    boxes = filled_boxes;
}

} // namespace

namespace {

BBox page_box(const pdf::Document& doc, int page) {
    const Rect r = doc.page_rect(page);
    return {0.0, 0.0, r.width(), r.height()};
}

} // namespace

MarginLabels read_margin_labels(const pdf::Document& doc, int page, const MarginArea& area) {
    MarginLabels out;
    out.area = area.box ? *area.box : page_box(doc, page);
    if (!ocr::ocr_available()) {
        return out;
    }
    const BBox& a = out.area;
    const double band = std::min(a.x1 - a.x0, a.y1 - a.y0) * MARGIN_BAND_RATIO;
    for (const BBox& box : {BBox{a.x0, a.y0, a.x1, a.y0 + band}, BBox{a.x0, a.y1 - band, a.x1, a.y1},
                            BBox{a.x0, a.y0 + band, a.x0 + band, a.y1 - band},
                            BBox{a.x1 - band, a.y0 + band, a.x1, a.y1 - band}}) {
        read_band(doc, page, box, out.read, &out.unread, area.turn);
    }
    return out;
}

namespace {

enum class Band { None, Top, Bottom, Left, Right };

// A label's place in its sequence from 0 (the "1", the "A"); letters of either case.
std::optional<int> sequence_place(const std::string& text, bool digits) {
    if (text.empty() || (std::isdigit(static_cast<unsigned char>(text[0])) != 0) != digits) {
        return std::nullopt;
    }
    if (digits) {
        const auto rank = label_rank(text);
        return rank ? std::optional<int>(*rank - 1) : std::nullopt;
    }
    if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    return label_rank(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))));
}

std::string label_at_place(int place, bool digits, bool lower) {
    if (digits) {
        return std::to_string(place + 1);
    }
    const char c = GRID_LETTERS[static_cast<std::size_t>(place)];
    return std::string(1, lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c);
}

} // namespace

namespace {

// The margin band of `area` a label stands in.
Band band_in(const BBox& area, const GridLabelCandidate& c) {
    const double depth = std::min(area.x1 - area.x0, area.y1 - area.y0) * MARGIN_BAND_RATIO;
    if (c.center_y() <= area.y0 + depth) {
        return Band::Top;
    }
    if (c.center_y() >= area.y1 - depth) {
        return Band::Bottom;
    }
    if (c.center_x() <= area.x0 + depth) {
        return Band::Left;
    }
    return c.center_x() >= area.x1 - depth ? Band::Right : Band::None;
}

bool across_x(Band band) {
    return band == Band::Top || band == Band::Bottom;
}

} // namespace

void drop_small_print(MarginLabels& labels) {
    double largest = 0.0;
    for (const GridLabelCandidate& c : labels.read) {
        const Band band = band_in(labels.area, c);
        const bool digits = std::isdigit(static_cast<unsigned char>(c.text[0])) != 0;
        if (band == Band::None || !sequence_place(c.text, digits)) {
            continue;
        }
        const bool paired =
            std::any_of(labels.read.begin(), labels.read.end(), [&](const GridLabelCandidate& o) {
                const double offset =
                    across_x(band) ? o.center_y() - c.center_y() : o.center_x() - c.center_x();
                return &o != &c && band_in(labels.area, o) == band && sequence_place(o.text, digits) &&
                       std::abs(o.size - c.size) <= 0.15 * std::max(o.size, c.size) &&
                       std::abs(offset) <= c.size;
            });
        if (paired) {
            largest = std::max(largest, c.size);
        }
    }
    auto small = [&](const GridLabelCandidate& c) { return c.size < 0.5 * largest; };
    std::erase_if(labels.read, small);
    std::erase_if(labels.unread, small);
}

void complete_sequence_ends(MarginLabels& labels) {
    const BBox& area = labels.area;
    auto band_of = [&](const GridLabelCandidate& c) { return band_in(area, c); };
    struct Label {
        int place;
        double along;
        const GridLabelCandidate* read;
    };
    std::vector<GridLabelCandidate> added;
    for (const Band band : {Band::Top, Band::Bottom, Band::Left, Band::Right}) {
        const bool along_x = band == Band::Top || band == Band::Bottom;
        auto along = [&](const GridLabelCandidate& c) { return along_x ? c.center_x() : c.center_y(); };
        auto across = [&](const GridLabelCandidate& c) { return along_x ? c.center_y() : c.center_x(); };
        for (const bool digits : {true, false}) {
            std::vector<Label> read;
            for (const GridLabelCandidate& c : labels.read) {
                if (const auto place = sequence_place(c.text, digits); place && band_of(c) == band) {
                    read.push_back({*place, along(c), &c});
                }
            }
            if (read.empty()) {
                continue;
            }
            std::sort(read.begin(), read.end(),
                      [](const Label& a, const Label& b) { return a.place < b.place; });
            const Label& low = read.front();
            const Label& high = read.back();
            const double size = low.read->size;
            // Glyphs of the band that were not read, in line with the labels.
            std::vector<const GridLabelCandidate*> glyphs;
            for (const GridLabelCandidate& g : labels.unread) {
                if (band_of(g) == band && std::abs(across(g) - across(*low.read)) <= size) {
                    glyphs.push_back(&g);
                }
            }
            // The step per place: from the labels read, else (a single label) from
            // the glyph nearest to it, which is then the label next to it.
            double step = 0.0;
            if (low.place != high.place) {
                step = (high.along - low.along) / (high.place - low.place);
                const bool even = std::all_of(read.begin(), read.end(), [&](const Label& l) {
                    return std::abs(low.along + (l.place - low.place) * step - l.along) <=
                           0.25 * std::abs(step);
                });
                if (!even) {
                    continue;
                }
            } else if (read.size() == 1 && low.place >= 1 && !glyphs.empty()) {
                const GridLabelCandidate* nearest = *std::min_element(
                    glyphs.begin(), glyphs.end(),
                    [&](const GridLabelCandidate* a, const GridLabelCandidate* b) {
                        return std::abs(along(*a) - low.along) < std::abs(along(*b) - low.along);
                    });
                step = low.along - along(*nearest);
            }
            if (std::abs(step) < size) {
                continue;
            }
            auto glyph_at = [&](double at) -> const GridLabelCandidate* {
                for (const GridLabelCandidate* g : glyphs) {
                    if (std::abs(along(*g) - at) <= 0.25 * std::abs(step)) {
                        return g;
                    }
                }
                return nullptr;
            };
            const double lo = along_x ? area.x0 : area.y0;
            const double hi = along_x ? area.x1 : area.y1;
            const bool lower = !digits && std::islower(static_cast<unsigned char>(low.read->text[0]));
            auto add = [&](int place, double at, const GridLabelCandidate& near,
                           const GridLabelCandidate* glyph) {
                GridLabelCandidate c = near;
                c.text = label_at_place(place, digits, lower);
                if (glyph) {
                    c.box = glyph->box;
                } else {
                    const double shift = at - along(near);
                    c.box[along_x ? 0 : 1] += shift;
                    c.box[along_x ? 2 : 3] += shift;
                }
                added.push_back(c);
            };
            // The first label, one or more steps before the lowest read: where its
            // glyph is, or (with two labels read or more) where the steps put it.
            const double first = low.along - low.place * step;
            const GridLabelCandidate* first_glyph = glyph_at(first);
            if (low.place > 0 && first >= lo && first <= hi && (first_glyph || read.size() >= 2)) {
                add(0, first, *low.read, first_glyph);
            }
            // The label after the highest read, where a glyph stands one step on.
            const double next = high.along + step;
            const GridLabelCandidate* next_glyph = glyph_at(next);
            if (next_glyph && read.size() >= 2 &&
                (digits || high.place + 1 < static_cast<int>(GRID_LETTERS.size()))) {
                add(high.place + 1, next, *high.read, next_glyph);
            }
        }
    }
    labels.read.insert(labels.read.end(), added.begin(), added.end());
}

void complete_label_sequences(PageGrid& grid) {
    // rows: letter -> y (x when letters run across); cols: number -> x (or y).
    fill_gaps(grid.rows, grid.row_boxes, grid.letters_across);
    fill_gaps(grid.cols, grid.col_boxes, !grid.letters_across);
}

const char* grid_label_source_name(GridLabelSource source) {
    switch (source) {
    case GridLabelSource::Image:
        return "image";
    case GridLabelSource::Ticks:
        return "ticks";
    case GridLabelSource::Text:
        break;
    }
    return "text";
}

namespace {

// Whether the letters run across (along the top), from the labels read in the
// frame's fields: letters in the top field or numbers in the side field say so.
bool letters_across_in_fields(const pdf::Document& doc, int page, const ZoneTicks& ticks) {
    if (!ocr::ocr_available()) {
        return false;
    }
    // The labels of the first few cells, each read between its ticks (which are
    // taller than letters and would hide them).
    auto count = [&](const TickAxis& axis, bool along_x) {
        const double depth = axis.field1 - axis.field0;
        int letters = 0;
        for (std::size_t i = 0; i + 1 < axis.edges.size() && i < FIELD_CELLS_READ; ++i) {
            const double inset = 0.15 * (axis.edges[i + 1] - axis.edges[i]);
            const double a0 = axis.edges[i] + inset;
            const double a1 = axis.edges[i + 1] - inset;
            const BBox box = along_x ? BBox{a0, axis.field0 - depth, a1, axis.field1 + depth}
                                     : BBox{axis.field0 - depth, a0, axis.field1 + depth, a1};
            std::vector<GridLabelCandidate> read;
            read_band(doc, page, box, read);
            for (const GridLabelCandidate& c : read) {
                letters += std::isdigit(static_cast<unsigned char>(c.text[0])) ? -1 : 1;
            }
        }
        return letters;
    };
    return count(ticks.across, true) - count(ticks.down, false) > 0;
}

} // namespace

namespace {

constexpr double CLEAN_STEP_TOL = 0.12; // steps of a clean sequence: within 12 % of the median

// Whether one axis of a grid is a clean sequence: at least two labels, each at its
// own place, evenly spaced per step of the sequence (within CLEAN_STEP_TOL), one
// way, and the step well longer than a label (misread lettering of a title block or
// a stray pair of digits is not).
bool clean_sequence(const InsertionOrderedMap<double>& centres, const InsertionOrderedMap<GridBox>& boxes,
                    bool along_x) {
    struct Label {
        int rank;
        double centre;
        double extent;
    };
    std::vector<Label> labels;
    for (const auto& [key, centre] : centres) {
        const auto rank = label_rank(key);
        const GridBox* box = boxes.find(key);
        if (!rank || !box) {
            return false;
        }
        labels.push_back({*rank, centre, along_x ? (*box)[2] - (*box)[0] : (*box)[3] - (*box)[1]});
    }
    if (labels.size() < 2) {
        return false;
    }
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.rank < b.rank; });
    std::vector<double> steps;
    double extent = 0.0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        extent = std::max(extent, labels[i].extent);
        if (i > 0) {
            if (labels[i].rank == labels[i - 1].rank) {
                return false;
            }
            steps.push_back((labels[i].centre - labels[i - 1].centre) /
                            (labels[i].rank - labels[i - 1].rank));
        }
    }
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const double step = sorted[sorted.size() / 2];
    return std::abs(step) >= 2.0 * extent && std::all_of(steps.begin(), steps.end(), [&](double d) {
               return std::abs(d - step) <= CLEAN_STEP_TOL * std::abs(step);
           });
}

bool clean_grid(const PageGrid& grid) {
    return grid.is_valid() && clean_sequence(grid.rows, grid.row_boxes, grid.letters_across) &&
           clean_sequence(grid.cols, grid.col_boxes, !grid.letters_across);
}

constexpr double FRAME_INSET_MIN = 0.04; // a frame this share of the page inside it has margins of its own

// Where the margins' labels are looked for, in turn: the page's margins upright;
// the frame's margins where the frame stands well inside the page; then the same
// margins with the labels turned a quarter either way (a sheet drawn sideways).
std::vector<MarginArea> margin_areas(const pdf::Document& doc, int page) {
    std::vector<MarginArea> areas{MarginArea{}};
    const BBox p = page_box(doc, page);
    const BBox f = zone_frame_extent(doc, page);
    const double inset = std::max({f.x0 - p.x0, f.y0 - p.y0, p.x1 - f.x1, p.y1 - f.y1});
    if (inset > FRAME_INSET_MIN * std::min(p.x1 - p.x0, p.y1 - p.y0)) {
        areas.push_back({f, 0.0});
    }
    const std::size_t upright = areas.size();
    for (const double turn : {-90.0, 90.0}) {
        for (std::size_t i = 0; i < upright; ++i) {
            areas.push_back({areas[i].box, turn});
        }
    }
    return areas;
}

} // namespace

GridReading read_page_grid(const pdf::Document& doc, int page, const GridRoutes& routes) {
    GridReading out;
    out.grid = detect_page_grid(doc, page);
    if (out.grid.is_valid() && routes.label_images) {
        extend_number_ends(out.grid, page_label_candidates(doc, page));
    }
    std::optional<ZoneTicks> found_ticks;
    auto zone_ticks = [&]() -> const ZoneTicks& {
        if (!found_ticks) {
            found_ticks = detect_zone_ticks(doc, page);
        }
        return *found_ticks;
    };
    if (!out.grid.is_valid() && routes.label_images) {
        const Rect r = doc.page_rect(page);
        // The page's margins read upright as they are; anything more (their labels'
        // sequences completed, the frame's margins, turned labels) only when it
        // gives a clean grid. The further readings are left out where the frame's
        // ticks name the cells anyway.
        bool first = true;
        for (const MarginArea& area : margin_areas(doc, page)) {
            if (!first && routes.ticks && zone_ticks().across.found() && zone_ticks().down.found()) {
                break;
            }
            MarginLabels labels = read_margin_labels(doc, page, area);
            PageGrid read = detect_grid_from_candidates(labels.read, r.width(), r.height());
            if (!first || !read.is_valid()) {
                drop_small_print(labels);
                complete_sequence_ends(labels);
                read = detect_grid_from_candidates(labels.read, r.width(), r.height());
                if (!clean_grid(read)) {
                    read = PageGrid{};
                }
            }
            first = false;
            if (read.is_valid()) {
                complete_label_sequences(read);
                out.grid = std::move(read);
                out.labels = GridLabelSource::Image;
                break;
            }
        }
    }
    if (!routes.ticks) {
        return out;
    }
    const ZoneTicks& ticks = zone_ticks();
    if (out.grid.is_valid()) {
        out.cells_from_ticks = fit_grid_to_ticks(out.grid, ticks);
        return out;
    }
    if (!ticks.across.found() || !ticks.down.found()) {
        return out;
    }
    PageGrid named =
        grid_from_ticks(ticks, routes.label_images && letters_across_in_fields(doc, page, ticks));
    if (named.is_valid()) {
        out.grid = std::move(named);
        out.labels = GridLabelSource::Ticks;
        out.cells_from_ticks = true;
    }
    return out;
}

PageGrid detect_page_grid_with_image(const pdf::Document& doc, int page, bool* from_image) {
    GridReading read = read_page_grid(doc, page, GridRoutes{});
    if (from_image) {
        *from_image = read.labels != GridLabelSource::Text;
    }
    return std::move(read.grid);
}

} // namespace kestrona
