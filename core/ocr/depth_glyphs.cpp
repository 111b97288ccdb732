// The depth sign told from the widths of its ink row by row, and cut out of the runs.
#include "core/ocr/depth_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace kestrona::ocr {
namespace {

constexpr double MIN_HEIGHT = 0.55;        // a sign at least this share of its run's letter height
constexpr double MAX_HEIGHT = 1.6;         // and at most this
constexpr double MIN_WIDTH = 0.3;          // at least this wide for its height
constexpr double MAX_WIDTH = 1.5;          // at most this
constexpr double GLUED_WIDTH = 0.9;        // a blob wider than this for its height may hold a glued sign
constexpr double GLUED_MAX_WIDTH = 2.2;    // and no wider
constexpr double GLUED_HEIGHT = 1.25;      // nor taller than this many letter heights
constexpr double TOUCH_INK = 0.2;          // where they touch, a column holds at most this share of ink
constexpr double NARROW = 2.2;             // a stem's row at most this many strokes wide
constexpr double BAR_WIDE_ROWS = 0.22;     // its wide rows at most this share of the height
constexpr double BAR_ROWS = 0.3;           // a bar at most this share of the height deep
constexpr double MIN_STEM = 0.2;           // the stem at least this share of the height below the bar
constexpr double MIN_HEAD = 0.15;          // the head at least this share
constexpr double HEAD_WIDTH = 0.5;         // the head at least this wide for its depth
constexpr double WIDEST_TOP = 0.4;         // its widest row within this share of its rows from its top
constexpr double HALFWAY_SPAN = 0.8;       // halfway down from its widest row at most this share as wide
constexpr double TIP_SPAN = 0.45;          // at its tip at most this share
constexpr double NARROW_ROWS = 0.35;       // at most this share of its rows as narrow as the stem
constexpr double MAX_LEAN = 0.5;           // the stem leaning at most this many pixels across per row
constexpr double BALANCE = 0.25;           // the head's middle at most this share of its width off the stem
constexpr double BAR_BESIDE = 0.3;         // a bar apart within this share of the sign's height of it
constexpr double BAR_DEPTH = 0.35;         // no deeper than this share of it
constexpr double BAR_SPAN = 0.4;           // at least this share of its width wide
constexpr double PIECE_HEIGHT = 0.4;       // a broken piece of it at most this share of its height
constexpr double SHARED_COLUMNS = 0.3;     // a blob sharing this share of its columns with another
constexpr double HOLE_SHARE = 1.0 / 250.0; // white enclosed by more than this share of h² is a hole

// A piece of ink: its pixels (x, y in the image) and box.
struct Piece {
    std::vector<std::pair<int, int>> pixels;
    InkBlob box;
};

// The largest 8-connected piece of ink inside the box.
Piece largest_piece(const pdf::GrayImage& image, const InkBlob& box) {
    const int x0 = std::max(0, box.x0), y0 = std::max(0, box.y0);
    const int x1 = std::min(image.width, box.x1), y1 = std::min(image.height, box.y1);
    Piece best;
    if (x1 <= x0 || y1 <= y0) {
        return best;
    }
    const int w = x1 - x0;
    std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(y1 - y0), 0);
    auto index = [&](int x, int y) { return static_cast<std::size_t>(y - y0) * w + (x - x0); };
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            if (seen[index(sx, sy)] != 0 || image.at(sx, sy) >= INK_LEVEL) {
                continue;
            }
            Piece piece;
            piece.box = {sx, sy, sx + 1, sy + 1, 0};
            seen[index(sx, sy)] = 1;
            std::vector<std::pair<int, int>> queue{{sx, sy}};
            for (std::size_t q = 0; q < queue.size(); ++q) {
                const auto [x, y] = queue[q];
                piece.box = {std::min(piece.box.x0, x), std::min(piece.box.y0, y),
                             std::max(piece.box.x1, x + 1), std::max(piece.box.y1, y + 1), 0};
                for (int ny = std::max(y0, y - 1); ny <= std::min(y1 - 1, y + 1); ++ny) {
                    for (int nx = std::max(x0, x - 1); nx <= std::min(x1 - 1, x + 1); ++nx) {
                        if (seen[index(nx, ny)] == 0 && image.at(nx, ny) < INK_LEVEL) {
                            seen[index(nx, ny)] = 1;
                            queue.emplace_back(nx, ny);
                        }
                    }
                }
            }
            piece.pixels = std::move(queue);
            if (piece.pixels.size() > best.pixels.size()) {
                best = std::move(piece);
            }
        }
    }
    best.box.pixels = static_cast<int>(best.pixels.size());
    return best;
}

// The piece as rows: its ink on a grid of its box.
struct Grid {
    int w = 0, h = 0;
    std::vector<char> ink;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && ink[static_cast<std::size_t>(y) * w + x] != 0;
    }
};

Grid piece_grid(const Piece& p) {
    Grid g;
    g.w = p.box.width();
    g.h = p.box.height();
    g.ink.assign(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h), 0);
    for (const auto& [x, y] : p.pixels) {
        g.ink[static_cast<std::size_t>(y - p.box.y0) * g.w + (x - p.box.x0)] = 1;
    }
    return g;
}

// Twice the ink over its edge pixels: the width of the strokes.
double grid_stroke(const Grid& g) {
    int ink = 0, edge = 0;
    for (int y = 0; y < g.h; ++y) {
        for (int x = 0; x < g.w; ++x) {
            if (g.at(x, y)) {
                ++ink;
                const bool inner = g.at(x - 1, y) && g.at(x + 1, y) && g.at(x, y - 1) && g.at(x, y + 1);
                edge += inner ? 0 : 1;
            }
        }
    }
    return edge == 0 ? 0.0 : 2.0 * ink / edge;
}

// White that the box's edge cannot reach, in pixels.
int enclosed_white(const Grid& g) {
    std::vector<char> out(g.ink.size(), 0);
    std::vector<int> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= g.w || y >= g.h) {
            return;
        }
        const std::size_t i = static_cast<std::size_t>(y) * g.w + x;
        if (out[i] == 0 && g.ink[i] == 0) {
            out[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    };
    for (int x = 0; x < g.w; ++x) {
        push(x, 0);
        push(x, g.h - 1);
    }
    for (int y = 0; y < g.h; ++y) {
        push(0, y);
        push(g.w - 1, y);
    }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % g.w, y = i / g.w;
        push(x + 1, y);
        push(x - 1, y);
        push(x, y + 1);
        push(x, y - 1);
    }
    int white = 0;
    for (std::size_t i = 0; i < g.ink.size(); ++i) {
        white += g.ink[i] == 0 && out[i] == 0 ? 1 : 0;
    }
    return white;
}

// One row of the piece: where its ink begins and ends, in how many strokes.
struct Row {
    int left = -1, right = -1, strokes = 0;
    int span() const { return left < 0 ? 0 : right - left + 1; }
    double middle() const { return (left + right) / 2.0; }
};

std::vector<Row> grid_rows(const Grid& g) {
    std::vector<Row> rows(static_cast<std::size_t>(g.h));
    for (int y = 0; y < g.h; ++y) {
        Row& r = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < g.w; ++x) {
            if (!g.at(x, y)) {
                continue;
            }
            if (r.left < 0) {
                r.left = x;
            }
            r.right = x;
            r.strokes +=
                g.at(x - 1, y) || g.at(x - 2, y) ? 0 : 1; // a pixel's gap (a raster's speckle) splits none
        }
    }
    return rows;
}

bool arrow_grid(const Grid& g) {
    if (g.h < 8 || g.w < 3 || g.w > MAX_WIDTH * g.h || g.w < MIN_WIDTH * g.h) {
        return false;
    }
    if (enclosed_white(g) > std::max(2.0, HOLE_SHARE * g.h * g.h)) {
        return false; // a ring, a loop: Ø, φ, 0, 8, A
    }
    const std::vector<Row> rows = grid_rows(g);
    // The strokes' width, or less where the rows of one stroke show it (a filled
    // head has much ink for its edge).
    std::vector<int> single;
    for (const Row& r : rows) {
        if (r.strokes == 1) {
            single.push_back(r.span());
        }
    }
    double stroke = grid_stroke(g);
    if (!single.empty()) {
        std::sort(single.begin(), single.end());
        stroke = std::min(stroke, static_cast<double>(single[single.size() * 3 / 10]));
    }
    stroke = std::max(1.0, stroke);
    const double narrow = std::max(NARROW * stroke, stroke + 3.0);
    auto wide = [&](int y) { return rows[static_cast<std::size_t>(y)].span() > narrow; };
    const int bar_rows = static_cast<int>(std::max(3.0 * stroke, BAR_ROWS * g.h));
    // A flat bar at the top or at the bottom: a few rows deep, some of them wide (a
    // tilted bar starts narrow at its end), ending on a narrow row (the stem below
    // it, the tip above it).
    auto bar_end = [&](int from, int step) {
        int last_wide = -1;
        int wide_rows = 0;
        for (int k = 0; k <= bar_rows && k < g.h; ++k) {
            const int y = from + step * k;
            // Its rows may cross the stem and speckle: only their number counts.
            if (last_wide >= 0 && !wide(y)) {
                break;
            }
            if (wide(y)) {
                last_wide = y;
                ++wide_rows;
            }
        }
        if (wide_rows > std::max(2.0 * stroke + 2.0, BAR_WIDE_ROWS * g.h)) {
            return from; // as deep as an arrowhead: no bar
        }
        const int next = last_wide + step;
        return last_wide >= 0 && next >= 0 && next < g.h && !wide(next) &&
                       rows[static_cast<std::size_t>(next)].span() > 0
                   ? next
                   : from;
    };
    const int top = bar_end(0, 1);
    const int bottom = bar_end(g.h - 1, -1);
    const int height = bottom - top + 1;
    if (height < 8 || wide(top) || wide(bottom)) {
        return false; // no stem at the top or no tip at the bottom (Y, V, T over nothing)
    }
    // The stem: narrow rows of one stroke from the top, on a line.
    int stem_end = top;
    while (stem_end <= bottom && !wide(stem_end) && rows[static_cast<std::size_t>(stem_end)].strokes == 1) {
        ++stem_end;
    }
    const int stem = stem_end - top;
    const int head = bottom - stem_end + 1;
    if (stem < MIN_STEM * height || head < std::max(3.0, MIN_HEAD * height)) {
        return false;
    }
    double sy = 0.0, sx = 0.0, syy = 0.0, sxy = 0.0;
    for (int y = top; y < stem_end; ++y) {
        const double m = rows[static_cast<std::size_t>(y)].middle();
        sy += y;
        sx += m;
        syy += static_cast<double>(y) * y;
        sxy += y * m;
    }
    const double n = stem;
    const double var = syy - sy * sy / n;
    const double lean = var > 0.0 ? (sxy - sy * sx / n) / var : 0.0;
    if (std::abs(lean) > MAX_LEAN) {
        return false;
    }
    auto axis = [&](int y) { return sx / n + lean * (y - sy / n); };
    // The head: widest near its top, narrowing down to the tip, balanced about the
    // stem's line.
    int widest = stem_end;
    for (int y = stem_end; y <= bottom; ++y) {
        if (rows[static_cast<std::size_t>(y)].span() > rows[static_cast<std::size_t>(widest)].span()) {
            widest = y;
        }
    }
    const Row& w = rows[static_cast<std::size_t>(widest)];
    const double span = w.span();
    if (span < std::max(3.0 * stroke, stroke + 5.0) || span < HEAD_WIDTH * head ||
        widest - stem_end > WIDEST_TOP * head) {
        return false;
    }
    const double tolerance = std::max(2.0, stroke);
    int narrow_rows = 0;
    for (int y = widest; y <= bottom; ++y) {
        const Row& r = rows[static_cast<std::size_t>(y)];
        if (y > widest && r.span() > rows[static_cast<std::size_t>(y - 1)].span() + tolerance) {
            return false; // widening again below the widest row: a loop, a second bar
        }
        if (std::abs(r.middle() - axis(y)) > BALANCE * span + stroke) {
            return false;
        }
        narrow_rows += r.span() <= narrow ? 1 : 0;
    }
    // Narrowing all the way down, not a block that ends at once.
    const int halfway = (widest + bottom) / 2;
    if (rows[static_cast<std::size_t>(halfway)].span() > HALFWAY_SPAN * span ||
        rows[static_cast<std::size_t>(bottom)].span() > TIP_SPAN * span) {
        return false;
    }
    if (narrow_rows > NARROW_ROWS * (bottom - widest + 1) + 1) {
        return false; // a cross bar over a stem going on: +, t
    }
    const double at = axis(widest);
    return at - w.left >= BALANCE * span && w.right - at >= BALANCE * span;
}

bool sized_as_sign(const InkBlob& b, double letter_px) {
    return b.height() >= MIN_HEIGHT * letter_px && b.height() <= MAX_HEIGHT * letter_px;
}

// The sign in the blob, whole or in the columns on one side of a glued neighbour;
// its ink, or nothing.
std::optional<Piece> arrow_in(const pdf::GrayImage& image, const InkBlob& blob, double letter_px) {
    if (!sized_as_sign(blob, letter_px)) {
        return std::nullopt;
    }
    Piece whole = largest_piece(image, blob);
    if (arrow_grid(piece_grid(whole))) {
        return whole;
    }
    if (blob.width() <= GLUED_WIDTH * blob.height() || blob.width() > GLUED_MAX_WIDTH * blob.height() ||
        blob.height() > GLUED_HEIGHT * letter_px) {
        return std::nullopt; // no sign and one glyph side by side (an ideograph is taller)
    }
    // Cut through a column of little ink (where the two touch): the sign on the
    // right of the glyph before it, or on the left of the one after it.
    const int min_part = static_cast<int>(MIN_WIDTH * blob.height());
    for (int c = blob.x0 + min_part; c <= blob.x1 - min_part; ++c) {
        int column = 0;
        for (const auto& [x, y] : whole.pixels) {
            column += x == c ? 1 : 0;
        }
        if (column > TOUCH_INK * blob.height()) {
            continue;
        }
        for (const InkBlob side :
             {InkBlob{c, blob.y0, blob.x1, blob.y1, 0}, InkBlob{blob.x0, blob.y0, c, blob.y1, 0}}) {
            Piece part = largest_piece(image, side);
            if (!part.pixels.empty() && sized_as_sign(part.box, letter_px) && arrow_grid(piece_grid(part))) {
                return part;
            }
        }
    }
    return std::nullopt;
}

InkBlob ink_box_in(const pdf::GrayImage& image, const InkBlob& box) {
    InkBlob out{box.x1, box.y1, box.x0, box.y0, 0};
    for (int y = std::max(0, box.y0); y < std::min(image.height, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(image.width, box.x1); ++x) {
            if (image.at(x, y) < INK_LEVEL) {
                out = {std::min(out.x0, x), std::min(out.y0, y), std::max(out.x1, x + 1),
                       std::max(out.y1, y + 1), out.pixels + 1};
            }
        }
    }
    return out;
}

// A blob of the sign drawn apart: a flat one right above or beneath it and about as
// wide (its bar), or a small one over its box (a piece of a stroke broken in a
// raster).
bool part_of_sign(const InkBlob& b, const InkBlob& sign) {
    const int overlap = std::min(b.x1, sign.x1) - std::max(b.x0, sign.x0);
    const double reach = BAR_BESIDE * sign.height();
    const bool beside =
        (b.y1 <= sign.y0 + 1 && b.y1 >= sign.y0 - reach) || (b.y0 >= sign.y1 - 1 && b.y0 <= sign.y1 + reach);
    const bool bar = beside && b.height() <= BAR_DEPTH * sign.height() &&
                     b.width() >= BAR_SPAN * sign.width() && overlap >= 0.6 * b.width();
    const bool piece = b.height() <= PIECE_HEIGHT * sign.height() &&
                       b.width() <= PIECE_HEIGHT * sign.height() && b.cx() >= sign.x0 && b.cx() <= sign.x1 &&
                       b.cy() >= sign.y0 - reach && b.cy() <= sign.y1;
    return bar || piece;
}

TextRun run_of(const std::vector<InkBlob>& blobs, double letter_px) {
    TextRun r;
    r.blobs = blobs;
    r.box = blob_hull(blobs);
    r.letter_px = letter_px;
    return r;
}

} // namespace

bool is_depth_arrow(const pdf::GrayImage& image, const InkBlob& glyph) {
    return arrow_grid(piece_grid(largest_piece(image, glyph)));
}

DepthCut take_out_depth_signs(pdf::GrayImage& image, const std::vector<TextRun>& runs) {
    DepthCut out;
    for (const TextRun& run : runs) {
        std::vector<InkBlob> kept;
        std::vector<InkBlob> signs;
        for (const InkBlob& b : run.blobs) {
            // A sign stands alone in its columns but for a bar of its own: a blob
            // with another over or under it is a piece of a glyph of many (an
            // ideograph, i, %).
            const bool shared = std::any_of(run.blobs.begin(), run.blobs.end(), [&](const InkBlob& o) {
                const int overlap = std::min(o.x1, b.x1) - std::max(o.x0, b.x0);
                return &o != &b && overlap > SHARED_COLUMNS * std::min(o.width(), b.width()) &&
                       !part_of_sign(o, b);
            });
            std::optional<Piece> arrow = shared ? std::nullopt : arrow_in(image, b, run.letter_px);
            if (!arrow) {
                kept.push_back(b);
                continue;
            }
            for (const auto& [x, y] : arrow->pixels) {
                image.at(x, y) = 255;
            }
            signs.push_back(arrow->box);
            const InkBlob rest = ink_box_in(image, b); // a glued neighbour's ink
            if (rest.pixels > 0) {
                kept.push_back(rest);
            }
        }
        if (signs.empty()) {
            out.runs.push_back(run);
            continue;
        }
        TextRun left = run;
        left.blobs.clear();
        for (const InkBlob& b : kept) {
            const auto sign = std::find_if(signs.begin(), signs.end(),
                                           [&](const InkBlob& s) { return part_of_sign(b, s); });
            if (sign == signs.end()) {
                left.blobs.push_back(b);
                continue;
            }
            // A bar or a piece drawn apart goes with its sign.
            for (int y = b.y0; y < b.y1; ++y) {
                for (int x = b.x0; x < b.x1; ++x) {
                    image.at(x, y) = 255;
                }
            }
            *sign = blob_hull({*sign, b});
        }
        if (!left.blobs.empty()) {
            out.runs.push_back(std::move(left));
        }
        for (const InkBlob& s : signs) {
            out.signs.push_back(run_of({s}, run.letter_px));
        }
    }
    return out;
}

pdf::GrayImage without_white_columns(const pdf::GrayImage& image, const std::vector<int>& columns, int gap,
                                     std::vector<ColumnShift>& shifts) {
    std::vector<char> white(static_cast<std::size_t>(std::max(0, image.width)), 1);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) < INK_LEVEL) {
                white[static_cast<std::size_t>(x)] = 0;
            }
        }
    }
    std::vector<char> drop(white.size(), 0);
    for (int c : columns) {
        if (c < 0 || c >= image.width || white[static_cast<std::size_t>(c)] == 0) {
            continue;
        }
        int a = c, b = c + 1;
        while (a > 0 && white[static_cast<std::size_t>(a - 1)] != 0) {
            --a;
        }
        while (b < image.width && white[static_cast<std::size_t>(b)] != 0) {
            ++b;
        }
        if (a == 0 || b == image.width || b - a <= gap) {
            continue; // white to the edge: nothing beyond it to bring closer
        }
        for (int x = a + gap / 2; x < b - (gap - gap / 2); ++x) {
            drop[static_cast<std::size_t>(x)] = 1;
        }
    }
    shifts.clear();
    std::vector<int> keep;
    int dropped = 0;
    for (int x = 0; x < image.width; ++x) {
        if (drop[static_cast<std::size_t>(x)] != 0) {
            ++dropped;
            continue;
        }
        if (x > 0 && drop[static_cast<std::size_t>(x - 1)] != 0) {
            shifts.push_back({static_cast<int>(keep.size()), dropped});
        }
        keep.push_back(x);
    }
    if (dropped == 0) {
        return image;
    }
    pdf::GrayImage out = image;
    out.width = static_cast<int>(keep.size());
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 255);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.at(x, y) = image.at(keep[static_cast<std::size_t>(x)], y);
        }
    }
    return out;
}

int unshifted(int x, const std::vector<ColumnShift>& shifts) {
    int shift = 0;
    for (const ColumnShift& s : shifts) {
        if (x >= s.at) {
            shift = s.shift; // the shifts add up from left to right
        }
    }
    return x + shift;
}

int shifted(int x, const std::vector<ColumnShift>& shifts) {
    int shift = 0;
    for (const ColumnShift& s : shifts) {
        if (x >= s.at + s.shift) {
            shift = s.shift;
        }
    }
    return x - shift;
}

bool put_depth_sign(std::string& text, std::vector<OcrChar>& chars, const InkBlob& sign) {
    std::size_t p = 0;
    std::size_t at = std::string::npos;
    std::size_t index = chars.size();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        while (p < text.size() && text[p] == ' ') {
            ++p;
        }
        const OcrChar& c = chars[i];
        if (c.text.empty() || text.compare(p, c.text.size(), c.text) != 0) {
            return false;
        }
        if (at == std::string::npos && (c.x0 + c.x1) / 2.0 > sign.cx()) {
            at = p;
            index = i;
        }
        p += c.text.size();
    }
    if (text.find_first_not_of(' ', p) != std::string::npos) {
        return false;
    }
    if (at == std::string::npos) {
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        at = text.size();
    }
    // A space before the sign (where a character is), none after it.
    std::size_t before = at;
    while (before > 0 && text[before - 1] == ' ') {
        --before;
    }
    std::string with = before > 0 ? " ↧" : "↧";
    text.replace(before, at - before, with);
    OcrChar c;
    static_cast<PixelBox&>(c) = {sign.x0, sign.y0, sign.x1, sign.y1};
    c.text = "↧";
    c.confidence = 90.0F;
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(index), c);
    return true;
}

} // namespace kestrona::ocr
