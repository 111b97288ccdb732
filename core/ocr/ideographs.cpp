// Ideographs told from other lettering by their strokes and shape.
#include "core/ocr/ideographs.h"

#include "core/ocr/diameter_glyphs.h"
#include "core/ocr/sign_shapes.h"

#include <algorithm>

namespace kestrona::ocr {
namespace {

constexpr int INK = 128;

bool ink(const pdf::GrayImage& image, int x, int y) {
    return image.at(x, y) < INK;
}

// The strokes crossed along `steps` pixels from (x, y) in steps of (dx, dy).
int strokes_along(const pdf::GrayImage& image, int x, int y, int dx, int dy, int steps) {
    int n = 0;
    bool in = false;
    for (int k = 0; k < steps; ++k, x += dx, y += dy) {
        const bool now = ink(image, x, y);
        n += now && !in ? 1 : 0;
        in = now;
    }
    return n;
}

} // namespace

std::vector<GlyphCell> glyph_cells(const TextRun& run, const pdf::GrayImage& image) {
    std::vector<InkBlob> blobs = run.blobs;
    std::sort(blobs.begin(), blobs.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    std::vector<GlyphCell> cells;
    for (const InkBlob& b : blobs) {
        if (!cells.empty() && b.x0 < cells.back().box.x1 - 1) {
            GlyphCell& c = cells.back();
            c.box = blob_hull({c.box, b});
            ++c.blobs;
            continue;
        }
        cells.push_back({b, 1, 0, 0});
    }
    for (GlyphCell& c : cells) {
        const int x0 = std::max(0, c.box.x0), x1 = std::min(image.width, c.box.x1);
        const int y0 = std::max(0, c.box.y0), y1 = std::min(image.height, c.box.y1);
        for (int x = x0; x < x1; ++x) {
            c.column_strokes = std::max(c.column_strokes, strokes_along(image, x, y0, 0, 1, y1 - y0));
        }
        for (int y = y0; y < y1; ++y) {
            c.row_strokes = std::max(c.row_strokes, strokes_along(image, x0, y, 1, 0, x1 - x0));
        }
    }
    return cells;
}

namespace {

constexpr int MIN_COLUMN_STROKES = 4; // an ideograph's column crosses at least this many strokes
constexpr int MIN_ROW_STROKES = 3;    // and its row this many
constexpr double MIN_SQUARE = 0.6;    // its width at least this share of its height
constexpr double MAX_SQUARE = 1.6;    // and at most this many times it
constexpr double MIN_HEIGHT = 0.8;    // its height at least this share of the run's letters
constexpr double PART_HEIGHT = 0.8;   // a glyph beside ideographs this tall (of theirs) is one of them
constexpr double CLOSE_GAP = 0.25;    // when this close to them (their heights)
constexpr int MIN_IDEOGRAPHS = 2;
constexpr double THIN_PART = 0.3; // a stroke this narrow (of their height) beside ideographs is theirs
constexpr double INSIDE = 0.6;    // a run this much inside a part of ideographs is a piece of it
constexpr double TALL = 1.2;      // a glyph this many digit heights tall
constexpr int TALL_STROKES = 7;   // crossing this many strokes along a column and a row together
constexpr int TALL_MIN_STROKES = 3;
constexpr double TALL_WIDTH = 0.4; // and at least this share of its height wide

// A glyph of many strokes in a square, or a part of one (a radical of a glyph
// made of two side by side) standing clearly taller than the lettering's digits.
bool ideograph_like(const GlyphCell& c, double run_px, double digit_px) {
    const double w = c.box.width(), h = c.box.height();
    const bool square = c.column_strokes >= MIN_COLUMN_STROKES && c.row_strokes >= MIN_ROW_STROKES &&
                        w >= MIN_SQUARE * h && w <= MAX_SQUARE * h && h >= MIN_HEIGHT * run_px;
    const bool tall = h >= TALL * digit_px && c.column_strokes + c.row_strokes >= TALL_STROKES &&
                      c.column_strokes >= TALL_MIN_STROKES && c.row_strokes >= TALL_MIN_STROKES &&
                      w >= TALL_WIDTH * h && w <= MAX_SQUARE * h;
    return square || tall;
}

// The run's blobs whose centres lie in [from, to) along x; nothing when none does.
std::vector<ScriptRun> part_of(const TextRun& run, double from, double to, bool ideographs,
                               std::vector<ScriptRun> out) {
    TextRun part;
    std::vector<int> heights;
    for (const InkBlob& b : run.blobs) {
        if (b.cx() >= from && b.cx() < to) {
            part.blobs.push_back(b);
            heights.push_back(b.height());
        }
    }
    if (part.blobs.empty()) {
        return out;
    }
    part.box = blob_hull(part.blobs);
    std::sort(heights.begin(), heights.end());
    part.letter_px = ideographs ? part.box.height() : heights[(heights.size() * 2) / 3];
    out.push_back({std::move(part), ideographs, {}});
    return out;
}

} // namespace

std::vector<ScriptRun> split_by_script(const TextRun& run, const pdf::GrayImage& image, double digit_px) {
    const std::vector<GlyphCell> cells = glyph_cells(run, image);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The signs of a dimension drawn large (a diameter's split ring, a plus over a
        // bar) cross as many strokes as an ideograph but are none.
        if (ideograph_like(cells[i], run.letter_px, digit_px) && !is_split_ring(image, cells[i].box) &&
            !is_plus_over_bar(image, cells[i].box)) {
            found.push_back(i);
        }
    }
    if (found.size() < static_cast<std::size_t>(MIN_IDEOGRAPHS)) {
        return {{run, false, {}}};
    }
    // The ideographs' span, grown over the glyphs of their size close beside it (the
    // parts of an ideograph made of several side by side, one of few strokes).
    std::vector<int> heights;
    for (std::size_t i : found) {
        heights.push_back(cells[i].box.height());
    }
    std::sort(heights.begin(), heights.end());
    const double height = heights[heights.size() / 2];
    std::size_t first = found.front(), last = found.back();
    // A glyph their size, or a thin stroke (the upright of 亻 or 刂) within their band.
    const double top = cells[found.front()].box.y0, bottom = cells[found.front()].box.y1;
    auto joins = [&](const GlyphCell& c, double gap) {
        const bool stroke =
            c.box.width() <= THIN_PART * height && c.box.y0 >= top - 1 && c.box.y1 <= bottom + 1;
        return (c.box.height() >= PART_HEIGHT * height || stroke) && gap <= CLOSE_GAP * height;
    };
    while (first > 0 && joins(cells[first - 1], cells[first].box.x0 - cells[first - 1].box.x1)) {
        --first;
    }
    while (last + 1 < cells.size() && joins(cells[last + 1], cells[last + 1].box.x0 - cells[last].box.x1)) {
        ++last;
    }
    const double from = cells[first].box.x0;
    const double to = cells[last].box.x1;
    std::vector<ScriptRun> out;
    out = part_of(run, run.box.x0 - 1.0, from, false, std::move(out));
    out = part_of(run, from, to, true, std::move(out));
    out = part_of(run, to, run.box.x1 + 1.0, false, std::move(out));
    return out;
}

int count_ideographs(std::string_view utf8) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < utf8.size() + 0; ++i) {
        const auto b = [&](std::size_t k) {
            return static_cast<unsigned>(static_cast<unsigned char>(utf8[k]));
        };
        if ((b(i) & 0xF0U) != 0xE0U || (b(i + 1) & 0xC0U) != 0x80U || (b(i + 2) & 0xC0U) != 0x80U) {
            continue;
        }
        const unsigned u = ((b(i) & 0x0FU) << 12U) | ((b(i + 1) & 0x3FU) << 6U) | (b(i + 2) & 0x3FU);
        n += (u >= 0x4E00U && u <= 0x9FFFU) || (u >= 0x3400U && u <= 0x4DBFU) ? 1 : 0;
        i += 2;
    }
    return n;
}

bool mostly_ideographs(const OcrResult& result) {
    int ideographs = 0, chars = 0;
    for (const OcrWord& w : result.words) {
        for (const OcrChar& c : w.chars) {
            ++chars;
            ideographs += count_ideographs(c.text);
        }
    }
    return ideographs >= MIN_IDEOGRAPHS && 2 * ideographs >= chars;
}

namespace {

constexpr double STACK_OVERLAP = 0.6;  // runs one over another share this much of the narrower's width
constexpr double STACK_HEIGHT = 1.15;  // and together are at most this many of the tallest letters tall
constexpr double BESIDE_OVERLAP = 0.6; // runs side by side share this much of the lower one's height
// Lines of ideographs alone this close (of the tallest letters) are parts of one
// word: its glyphs stand at most their open sides apart (刂 before 冂), while a word
// space is about a whole glyph.
constexpr double WORD_GAP = 0.6;

double overlap(int a0, int a1, int b0, int b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}

// Two runs that may be pieces of one line of ideographs: one over the other within a
// glyph's height (the top and the bottom of 贯), side by side at one height within
// `beside_gap` of the tallest letters (a glyph the letter rows left apart for its
// size), or one inside the other.
bool pieces_of_a_line(const InkBlob& a, const InkBlob& b, double tallest, double beside_gap = CLOSE_GAP) {
    const double ix = overlap(a.x0, a.x1, b.x0, b.x1);
    const double iy = overlap(a.y0, a.y1, b.y0, b.y1);
    const double union_h = std::max(a.y1, b.y1) - std::min(a.y0, b.y0);
    const bool stacked =
        ix >= STACK_OVERLAP * std::min(a.width(), b.width()) && union_h <= STACK_HEIGHT * tallest;
    const double gap = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
    const bool beside =
        iy >= BESIDE_OVERLAP * std::min(a.height(), b.height()) && gap <= beside_gap * tallest;
    const bool inside =
        ix > 0 && iy > 0 &&
        ix * iy >= INSIDE * std::min(double(a.width()) * a.height(), double(b.width()) * b.height());
    return stacked || beside || inside;
}

bool has_ideographs(const std::vector<ScriptRun>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](const ScriptRun& p) { return p.ideographs; });
}

} // namespace

std::vector<ScriptRun> script_runs(const std::vector<TextRun>& runs, const pdf::GrayImage& image,
                                   double digit_px, bool words) {
    // Runs grouped while any two are pieces of one line, by the tallest letters.
    double tallest = digit_px;
    for (const TextRun& r : runs) {
        tallest = std::max(tallest, r.letter_px);
    }
    std::vector<std::size_t> group(runs.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        group[i] = i;
    }
    std::vector<InkBlob> boxes;
    for (const TextRun& r : runs) {
        boxes.push_back(r.box);
    }
    // Groups joined while `pieces(a, b)` holds for the groups of two runs.
    const auto join_while = [&](const auto& pieces) {
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                for (std::size_t j = i + 1; j < runs.size(); ++j) {
                    if (group[i] != group[j] && pieces(group[i], group[j])) {
                        const std::size_t from = group[j], to = group[i];
                        boxes[to] = blob_hull({boxes[to], boxes[from]});
                        for (std::size_t& g : group) {
                            g = g == from ? to : g;
                        }
                        changed = true;
                    }
                }
            }
        }
    };
    join_while([&](std::size_t a, std::size_t b) { return pieces_of_a_line(boxes[a], boxes[b], tallest); });
    if (words) {
        // Then groups of ideographs alone side by side within a word's spacing.
        std::vector<char> ideographs_alone(runs.size(), 0);
        for (std::size_t g = 0; g < runs.size(); ++g) {
            TextRun joined;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                if (group[i] == g) {
                    joined.blobs.insert(joined.blobs.end(), runs[i].blobs.begin(), runs[i].blobs.end());
                    joined.letter_px = std::max(joined.letter_px, runs[i].letter_px);
                }
            }
            if (!joined.blobs.empty()) {
                joined.box = blob_hull(joined.blobs);
                const std::vector<ScriptRun> parts = split_by_script(joined, image, digit_px);
                ideographs_alone[g] = parts.size() == 1 && parts.front().ideographs ? 1 : 0;
            }
        }
        join_while([&](std::size_t a, std::size_t b) {
            return ideographs_alone[a] != 0 && ideographs_alone[b] != 0 &&
                   pieces_of_a_line(boxes[a], boxes[b], tallest, WORD_GAP);
        });
    }
    // A group is one run when, joined, it holds ideographs; otherwise its runs stay
    // as they were.
    std::vector<ScriptRun> out;
    for (std::size_t g = 0; g < runs.size(); ++g) {
        std::vector<std::size_t> sources;
        TextRun joined;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (group[i] == g) {
                sources.push_back(i);
                joined.blobs.insert(joined.blobs.end(), runs[i].blobs.begin(), runs[i].blobs.end());
                joined.letter_px = std::max(joined.letter_px, runs[i].letter_px);
            }
        }
        if (sources.empty()) {
            continue;
        }
        if (sources.size() > 1) {
            joined.box = blob_hull(joined.blobs);
            std::vector<ScriptRun> parts = split_by_script(joined, image, digit_px);
            if (has_ideographs(parts)) {
                for (ScriptRun& p : parts) {
                    p.sources = sources;
                    out.push_back(std::move(p));
                }
                continue;
            }
        }
        for (std::size_t i : sources) {
            for (ScriptRun& p : split_by_script(runs[i], image, digit_px)) {
                p.sources = {i};
                out.push_back(std::move(p));
            }
        }
    }
    return out;
}

} // namespace kestrona::ocr
