// Zone fields from the frame's ticks in the margins' image.
#include "core/store/grid_ticks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/pdf/clip_render.h"

namespace kestrona {
namespace {

constexpr double TICK_SCALE = 2.0; // px per point
constexpr std::size_t TICK_BAND_PIXELS = std::size_t{6} << 20;
constexpr std::uint8_t DARK_LEVEL = 248; // any ink: thin and light lines, anti-aliased, stay below this
constexpr double OVERVIEW_SCALE = 1.0;   // px per point of the whole-page look for the frame
constexpr std::size_t OVERVIEW_PIXELS = std::size_t{4} << 20;
constexpr double FRAME_SPAN_RATIO = 0.4;  // the frame's lines span this share of the page at least
constexpr double FRAME_LINE_RATIO = 0.6;  // a frame line spans this share of the band at least
constexpr double TICK_MIN_LENGTH = 4.0;   // points into the margin, or 60 % of the field's depth
constexpr double TICK_SHORT_LENGTH = 1.0; // points: the shortest marks on the innermost line
constexpr double TICK_MAX_WIDTH = 3.0;    // points: a stroke, not a block of ink
constexpr double END_CELL_MIN = 0.2;      // end cells: 0.2 … 1.8 of the median cell
constexpr double END_CELL_MAX = 1.8;
constexpr std::string_view ZONE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ"; // ISO 5457: no I, no O

enum class Side { Top, Bottom, Left, Right };

// One margin band's image seen from its edge: `along` runs with the edge, `depth`
// from the page's edge inwards.
struct BandView {
    const pdf::GrayImage& image;
    Side side;
    int along_size() const { return side == Side::Top || side == Side::Bottom ? image.width : image.height; }
    int depth_size() const { return side == Side::Top || side == Side::Bottom ? image.height : image.width; }
    bool dark(int along, int depth) const {
        switch (side) {
        case Side::Top:
            return image.at(along, depth) < DARK_LEVEL;
        case Side::Bottom:
            return image.at(along, image.height - 1 - depth) < DARK_LEVEL;
        case Side::Left:
            return image.at(depth, along) < DARK_LEVEL;
        case Side::Right:
            return image.at(image.width - 1 - depth, along) < DARK_LEVEL;
        }
        return false;
    }
};

// Consecutive depths whose longest dark run along the edge is a frame line.
struct FrameLine {
    int depth0 = 0;
    int depth1 = 0;
    int start = 0; // the run's extent along the edge
    int end = 0;
};

std::vector<FrameLine> frame_lines(const BandView& v) {
    std::vector<FrameLine> lines;
    const int along = v.along_size();
    const int min_run = static_cast<int>(along * FRAME_LINE_RATIO);
    for (int d = 0; d < v.depth_size(); ++d) {
        int best = 0, best_start = 0, run = 0;
        for (int a = 0; a < along; ++a) {
            run = v.dark(a, d) ? run + 1 : 0;
            if (run > best) {
                best = run;
                best_start = a - run + 1;
            }
        }
        if (best < min_run) {
            continue;
        }
        if (!lines.empty() && lines.back().depth1 == d - 1) {
            FrameLine& l = lines.back();
            l.depth1 = d;
            l.start = std::min(l.start, best_start);
            l.end = std::max(l.end, best_start + best);
        } else {
            lines.push_back({d, d, best_start, best_start + best});
        }
    }
    return lines;
}

// The centres of the strokes that leave `line` for at least `min_length` px:
// outwards into the margin field, or inwards into the drawing area (some
// templates tick the inner frame on its inner side).
std::vector<double> tick_centres(const BandView& v, const FrameLine& line, int min_length, int max_width,
                                 bool inwards) {
    std::vector<double> ticks;
    int stroke_start = -1;
    auto close = [&](int a) {
        if (stroke_start >= 0 && a - stroke_start <= max_width) {
            ticks.push_back((stroke_start + a - 1) / 2.0 + 0.5);
        }
        stroke_start = -1;
    };
    for (int a = line.start; a < line.end; ++a) {
        int length = 0;
        if (inwards) {
            for (int d = line.depth1 + 1; d < v.depth_size() && v.dark(a, d); ++d) {
                ++length;
            }
        } else {
            for (int d = line.depth0 - 1; d >= 0 && v.dark(a, d); --d) {
                ++length;
            }
        }
        if (length >= min_length) {
            if (stroke_start < 0) {
                stroke_start = a;
            }
        } else {
            close(a);
        }
    }
    close(line.end);
    return ticks;
}

// The field along one margin, in page points, or nothing.
std::optional<TickAxis> band_field(const pdf::Document& doc, int page, const BBox& band, Side side) {
    const pdf::GrayImage image = pdf::render_box_gray(doc, page, band, TICK_SCALE, TICK_BAND_PIXELS);
    if (image.pixels.empty()) {
        return std::nullopt;
    }
    const BandView v{image, side};
    const std::vector<FrameLine> lines = frame_lines(v);
    const double s = image.scale;
    // The innermost line that carries a zone field; an inner line of the drawing
    // (its ticks are not evenly spaced) gives way to the next one out.
    for (std::size_t i = lines.size(); i-- > 0;) {
        const FrameLine& line = lines[i];
        const int outer = i > 0 ? lines[i - 1].depth1 + 1 : 0;
        const int field = line.depth0 - outer;
        if (field < 3) {
            continue;
        }
        const int min_length = std::max(2, static_cast<int>(std::min(0.6 * field, TICK_MIN_LENGTH * s)));
        const int max_width = std::max(2, static_cast<int>(TICK_MAX_WIDTH * s));
        std::vector<double> ticks = tick_centres(v, line, min_length, max_width, false);
        std::vector<double> edges = cell_edges_from_ticks(line.start, line.end, ticks, TICK_MIN_CELL * s);
        // Short marks on either side of the frame's innermost line (the field's
        // dividers of some templates are no longer than a point).
        const int short_length = std::max(2, static_cast<int>(TICK_SHORT_LENGTH * s));
        for (const bool inwards : {false, true}) {
            if (edges.empty() && i + 1 == lines.size()) {
                ticks = tick_centres(v, line, short_length, max_width, inwards);
                edges = cell_edges_from_ticks(line.start, line.end, ticks, TICK_MIN_CELL * s);
            }
        }
        if (edges.empty()) {
            continue;
        }
        const bool horizontal = side == Side::Top || side == Side::Bottom;
        const double origin = horizontal ? band.x0 : band.y0;
        TickAxis axis;
        for (double e : edges) {
            axis.edges.push_back(origin + e / s);
        }
        // Across: from the field's outer side to the frame line, in page points.
        const double depth_origin = side == Side::Top ? band.y0 : side == Side::Left ? band.x0 : 0.0;
        const double far = side == Side::Bottom ? band.y1 : band.x1;
        if (side == Side::Top || side == Side::Left) {
            axis.field0 = depth_origin + outer / s;
            axis.field1 = depth_origin + line.depth0 / s;
        } else {
            axis.field0 = far - line.depth0 / s;
            axis.field1 = far - outer / s;
        }
        return axis;
    }
    return std::nullopt;
}

} // namespace

std::vector<double> cell_edges_from_ticks(double frame_start, double frame_end, std::vector<double> ticks,
                                          double min_cell) {
    std::sort(ticks.begin(), ticks.end());
    // The crossing side frame lines at the ends are no ticks.
    std::erase_if(ticks, [&](double t) {
        return t <= frame_start + 0.25 * min_cell || t >= frame_end - 0.25 * min_cell;
    });
    if (ticks.size() + 1 < static_cast<std::size_t>(TICK_MIN_CELLS)) {
        return {};
    }
    auto median_inner = [&] {
        std::vector<double> spans;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            spans.push_back(ticks[i] - ticks[i - 1]);
        }
        std::sort(spans.begin(), spans.end());
        return spans[spans.size() / 2];
    };
    // A mark inside a cell (a centring mark, a centre line running into the frame)
    // splits it in two: without it the neighbours are one cell apart.
    for (bool dropped = true; dropped && ticks.size() > 2;) {
        dropped = false;
        const double m = median_inner();
        for (std::size_t k = 1; k + 1 < ticks.size(); ++k) {
            const double whole = ticks[k + 1] - ticks[k - 1];
            if (std::abs(whole - m) <= TICK_SPACING_TOL * m) {
                ticks.erase(ticks.begin() + static_cast<std::ptrdiff_t>(k));
                dropped = true;
                break;
            }
        }
    }
    const double m = ticks.size() >= 2 ? median_inner() : 0.0;
    if (ticks.size() < 2 || m < min_cell) {
        return {};
    }
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        if (std::abs(ticks[i] - ticks[i - 1] - m) > TICK_SPACING_TOL * m) {
            return {};
        }
    }
    const double first = ticks.front() - frame_start;
    const double last = frame_end - ticks.back();
    if (first < END_CELL_MIN * m || first > END_CELL_MAX * m || last < END_CELL_MIN * m ||
        last > END_CELL_MAX * m) {
        return {};
    }
    std::vector<double> edges{frame_start};
    edges.insert(edges.end(), ticks.begin(), ticks.end());
    edges.push_back(frame_end);
    return edges;
}

namespace {

// The frame's extent: the outermost long lines of the page (the whole page where
// there are none), so that a frame drawn well inside the sheet is found too.
BBox frame_extent(const pdf::Document& doc, int page, double w, double h) {
    const pdf::GrayImage image =
        pdf::render_box_gray(doc, page, {0.0, 0.0, w, h}, OVERVIEW_SCALE, OVERVIEW_PIXELS);
    BBox out{0.0, 0.0, w, h};
    if (image.pixels.empty()) {
        return out;
    }
    const int min_x_run = static_cast<int>(image.width * FRAME_SPAN_RATIO);
    const int min_y_run = static_cast<int>(image.height * FRAME_SPAN_RATIO);
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < image.height; ++y) {
        int run = 0;
        for (int x = 0; x < image.width; ++x) {
            run = image.at(x, y) < DARK_LEVEL ? run + 1 : 0;
            if (run >= min_x_run) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    std::vector<int> runs(static_cast<std::size_t>(image.width), 0);
    std::vector<bool> long_column(static_cast<std::size_t>(image.width), false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int& run = runs[static_cast<std::size_t>(x)];
            run = image.at(x, y) < DARK_LEVEL ? run + 1 : 0;
            if (run >= min_y_run) {
                long_column[static_cast<std::size_t>(x)] = true;
            }
        }
    }
    for (int x = 0; x < image.width; ++x) {
        if (long_column[static_cast<std::size_t>(x)]) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    if (top < 0 || left < 0 || bottom - top < min_y_run || right - left < min_x_run) {
        return out;
    }
    const double s = image.scale;
    const double pad = 2.0;
    return {std::max(0.0, left / s - pad), std::max(0.0, top / s - pad), std::min(w, (right + 1) / s + pad),
            std::min(h, (bottom + 1) / s + pad)};
}

} // namespace

BBox zone_frame_extent(const pdf::Document& doc, int page) {
    const Rect r = doc.page_rect(page);
    if (!(r.width() > 1.0 && r.height() > 1.0)) {
        return {0.0, 0.0, r.width(), r.height()};
    }
    return frame_extent(doc, page, r.width(), r.height());
}

ZoneTicks detect_zone_ticks(const pdf::Document& doc, int page) {
    const Rect r = doc.page_rect(page);
    ZoneTicks out;
    if (!(r.width() > 1.0 && r.height() > 1.0)) {
        return out;
    }
    const BBox f = frame_extent(doc, page, r.width(), r.height());
    const double band = std::min(std::min(f.x1 - f.x0, f.y1 - f.y0) * TICK_BAND_RATIO, TICK_BAND_MAX);
    auto first_found = [&](std::initializer_list<std::pair<BBox, Side>> sides) {
        for (const auto& [box, side] : sides) {
            if (auto axis = band_field(doc, page, box, side)) {
                return *axis;
            }
        }
        return TickAxis{};
    };
    out.across = first_found({{BBox{f.x0, f.y0, f.x1, f.y0 + band}, Side::Top},
                              {BBox{f.x0, f.y1 - band, f.x1, f.y1}, Side::Bottom}});
    out.down = first_found({{BBox{f.x0, f.y0, f.x0 + band, f.y1}, Side::Left},
                            {BBox{f.x1 - band, f.y0, f.x1, f.y1}, Side::Right}});
    return out;
}

PageGrid grid_from_ticks(const ZoneTicks& ticks, bool letters_across) {
    PageGrid grid;
    const TickAxis& letters = letters_across ? ticks.across : ticks.down;
    const TickAxis& numbers = letters_across ? ticks.down : ticks.across;
    if (!letters.found() || !numbers.found() || letters.edges.size() - 1 > ZONE_LETTERS.size()) {
        return grid;
    }
    // A cell's label box: the cell's stretch of the margin field.
    auto cell_box = [](const TickAxis& axis, bool along_x, std::size_t i) -> GridBox {
        const double a0 = axis.edges[i];
        const double a1 = axis.edges[i + 1];
        return along_x ? GridBox{a0, axis.field0, a1, axis.field1}
                       : GridBox{axis.field0, a0, axis.field1, a1};
    };
    for (std::size_t i = 0; i + 1 < numbers.edges.size(); ++i) {
        const std::string key = std::to_string(i + 1);
        grid.cols.set(key, (numbers.edges[i] + numbers.edges[i + 1]) / 2.0);
        grid.col_boxes.set(key, cell_box(numbers, !letters_across, i));
    }
    for (std::size_t i = 0; i + 1 < letters.edges.size(); ++i) {
        const std::string key(1, ZONE_LETTERS[i]);
        grid.rows.set(key, (letters.edges[i] + letters.edges[i + 1]) / 2.0);
        grid.row_boxes.set(key, cell_box(letters, letters_across, i));
    }
    grid.letters_across = letters_across;
    grid.row_edges = letters.edges;
    grid.col_edges = numbers.edges;
    return grid;
}

namespace {

// Every label moved to the centre of its own cell, or nothing changed.
bool fit_axis(InsertionOrderedMap<double>& centres, const std::vector<double>& edges,
              std::vector<double>& kept) {
    if (edges.size() < 2 || centres.empty()) {
        return false;
    }
    const std::size_t cells = edges.size() - 1;
    // Labels missing from a few cells are fine; far fewer labels than cells are
    // another division (a scale, a table) than the labels'.
    if (centres.size() * 4 < cells * 3 || centres.size() > cells) {
        return false;
    }
    std::vector<bool> taken(cells, false);
    InsertionOrderedMap<double> moved;
    for (const auto& [key, centre] : centres) {
        const double first = edges[1] - edges[0];
        const double last = edges[cells] - edges[cells - 1];
        if (centre < edges.front() - first / 2.0 || centre > edges.back() + last / 2.0) {
            return false;
        }
        std::size_t cell = 0;
        while (cell + 1 < cells && centre >= edges[cell + 1]) {
            ++cell;
        }
        if (taken[cell]) {
            return false;
        }
        taken[cell] = true;
        moved.set(key, (edges[cell] + edges[cell + 1]) / 2.0);
    }
    centres = moved;
    kept = edges;
    return true;
}

} // namespace

bool fit_grid_to_ticks(PageGrid& grid, const ZoneTicks& ticks) {
    const TickAxis& row_axis = grid.letters_across ? ticks.across : ticks.down;
    const TickAxis& col_axis = grid.letters_across ? ticks.down : ticks.across;
    const bool rows = row_axis.found() && fit_axis(grid.rows, row_axis.edges, grid.row_edges);
    const bool cols = col_axis.found() && fit_axis(grid.cols, col_axis.edges, grid.col_edges);
    return rows || cols;
}

} // namespace kestrona
