// Plus-minus, multiplication and degree signs told by the strokes of their ink.
#include "core/ocr/sign_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/ocr/drawn_signs.h"

namespace kestrona::ocr {
namespace {

constexpr double CROSS_BAR = 0.75;      // the plus's cross stroke spans this much of its width
constexpr double ARM_END = 0.2;         // and starts and ends this near its sides
constexpr double STEM_NARROW = 0.45;    // its stem is at most this wide
constexpr double STEM_OFF_CENTRE = 0.3; // and stands this near its middle (slanted stems lean)
constexpr double END_ROWS = 0.2;        // share of the height looked at above and below
constexpr double ROWS_AGREEING = 0.7;   // share of those rows that must show the shape
constexpr double MAX_ASPECT = 1.8;      // a plus is about as wide as tall
constexpr double BAR_WIDTH_MIN = 0.6;   // the bar of ± against the plus's width
constexpr double BAR_WIDTH_MAX = 1.6;
constexpr double BAR_SHIFT = 0.35;     // its middle this near the plus's (slanted ±)
constexpr double BAR_GAP = 0.5;        // its top at most this far beneath the plus (plus heights)
constexpr double BAR_THICK = 0.3;      // and at most this thick (of the sign's height)
constexpr double MAX_PM_TALL = 2.2;    // a plus-minus is this much taller than wide at most
constexpr double MIN_PM_TALL = 0.7;    // and at least
constexpr double SIGN_TALL_MAX = 1.3;  // plus and bar together at most this many letter heights
constexpr double SIGN_TALL_MIN = 0.35; // and at least this many
constexpr double CROSS_REACH = 0.3;    // crossing strokes reach this near the sides at top and bottom
constexpr double MEET_NARROW = 0.6;    // where they meet, the ink is at most this wide
constexpr double MEET_OFF_CENTRE = 0.25;
constexpr double RING_SIZE = 0.55;       // a degree ring is at most this many letter heights tall
constexpr double RING_HOLE = 0.05;       // and holds a hole of this share of its box
constexpr double RING_LETTER = 0.7;      // the letter it follows is at least this tall
constexpr double RING_GAP = 0.6;         // and at most this far before it (of its height)
constexpr double RING_TOP = 0.25;        // the ring's top at most this far below the letter's
constexpr double RING_ABOVE = 0.4;       // or this far above it
constexpr double RING_LOW = 0.65;        // and its bottom above this share of the letter's height
constexpr std::size_t SHORT_NUMBER = 3;  // the row of at most this many letters besides rings is mended
constexpr double ROW_LETTER_MIN = 0.5;   // letters that give the row: this share of the letter height
constexpr double ROW_LETTER_MAX = 1.4;   // up to this many letter heights tall and wide
constexpr double SIGN_CONFIDENCE = 90.0; // a reading of signs alone, told by their shape

struct Span {
    int start = 0;
    int end = 0; // exclusive
    int width() const { return end - start; }
    double centre() const { return (start + end) / 2.0; }
};

bool ink_at(const pdf::GrayImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && image.at(x, y) < INK_LEVEL;
}

// The runs of ink along row y between x0 and x1.
std::vector<Span> row_spans(const pdf::GrayImage& image, int x0, int x1, int y) {
    std::vector<Span> out;
    int start = -1;
    for (int x = x0; x <= x1; ++x) {
        const bool on = x < x1 && ink_at(image, x, y);
        if (on && start < 0) {
            start = x;
        } else if (!on && start >= 0) {
            out.push_back({start, x});
            start = -1;
        }
    }
    return out;
}

// True when at least ROWS_AGREEING of the rows [y0, y1) of the box's width meet `test`.
template <class Test>
bool rows_agree(const pdf::GrayImage& image, const InkBlob& g, int y0, int y1, Test&& test) {
    int rows = 0, agreeing = 0;
    for (int y = std::max(y0, g.y0); y < std::min(y1, g.y1); ++y) {
        ++rows;
        agreeing += test(row_spans(image, g.x0, g.x1, y)) ? 1 : 0;
    }
    return rows > 0 && agreeing >= ROWS_AGREEING * rows;
}

int end_rows(const InkBlob& g) {
    return std::max(1, static_cast<int>(std::lround(END_ROWS * g.height())));
}

bool is_bar_beneath(const InkBlob& bar, const InkBlob& plus) {
    const int w = plus.width();
    const int h = plus.height();
    const int overlap = std::min(bar.x1, plus.x1) - std::max(bar.x0, plus.x0);
    return bar.height() * 3 <= bar.width() && bar.width() >= BAR_WIDTH_MIN * w &&
           bar.width() <= BAR_WIDTH_MAX * w && overlap >= BAR_WIDTH_MIN * w &&
           std::abs(bar.cx() - plus.cx()) <= BAR_SHIFT * w && bar.y0 >= plus.y1 - 1 &&
           bar.y0 - plus.y1 <= BAR_GAP * h;
}

bool reads_as_crossing(const std::string& text) {
    return text == "±" || text == "+" || text == "x" || text == "X" || text == "×";
}

} // namespace

namespace {

// The rows of the glyph from the top, as letters: E no ink, N one narrow stroke
// near the middle, W one stroke across, O anything else.
std::string stroke_profile(const pdf::GrayImage& image, const InkBlob& g) {
    const int w = g.width();
    std::string classes;
    for (int y = g.y0; y < g.y1; ++y) {
        const std::vector<Span> spans = row_spans(image, g.x0, g.x1, y);
        char c = 'O';
        if (spans.empty()) {
            c = 'E';
        } else if (spans.size() == 1 && spans[0].width() >= CROSS_BAR * w) {
            c = 'W';
        } else if (spans.size() == 1 && spans[0].width() <= STEM_NARROW * w &&
                   std::abs(spans[0].centre() - g.cx()) <= STEM_OFF_CENTRE * w) {
            c = 'N';
        }
        classes += c;
    }
    // Rows of one class in a row become one letter; a short stretch of other rows
    // (the soft edge where a stroke begins) is passed over.
    const std::size_t noise = std::max<std::size_t>(1, classes.size() / 12);
    std::string out;
    for (std::size_t i = 0; i < classes.size();) {
        std::size_t j = i;
        while (j < classes.size() && classes[j] == classes[i]) {
            ++j;
        }
        if (!(classes[i] == 'O' && j - i <= noise) && (out.empty() || out.back() != classes[i])) {
            out += classes[i];
        }
        i = j;
    }
    const std::size_t first = out.find_first_not_of('E');
    const std::size_t last = out.find_last_not_of('E');
    return first == std::string::npos ? std::string{} : out.substr(first, last - first + 1);
}

} // namespace

bool is_plus_shape(const pdf::GrayImage& image, const InkBlob& p) {
    const int w = p.width();
    const int h = p.height();
    return w >= 5 && h >= 5 && w <= MAX_ASPECT * h && h <= MAX_ASPECT * w &&
           stroke_profile(image, p) == "NWN";
}

bool is_plus_over_bar(const pdf::GrayImage& image, const InkBlob& g) {
    const int w = g.width();
    const int h = g.height();
    if (w < 5 || h < 6 || h > MAX_PM_TALL * w || h < MIN_PM_TALL * w) {
        return false;
    }
    const std::string p = stroke_profile(image, g);
    const bool between =
        p.size() >= 4 && std::all_of(p.begin() + 2, p.end() - 1, [](char c) { return c == 'N' || c == 'E'; });
    if (!between || p[0] != 'N' || p[1] != 'W' || p.back() != 'W') {
        return false;
    }
    // The bar is a stroke at the bottom, not the lower half of the glyph.
    int bar = 0;
    for (int y = g.y1 - 1; y >= g.y0; --y) {
        const std::vector<Span> spans = row_spans(image, g.x0, g.x1, y);
        if (spans.size() == 1 && spans[0].width() >= CROSS_BAR * w) {
            ++bar;
        } else if (bar > 0) {
            break;
        }
    }
    return bar <= BAR_THICK * h;
}

bool is_crossed_diagonals(const pdf::GrayImage& image, const InkBlob& g) {
    const int w = g.width();
    const int h = g.height();
    if (w < 5 || h < 5 || w > 2 * h || h > 3 * w) {
        return false;
    }
    auto apart = [&](const std::vector<Span>& spans) {
        return spans.size() >= 2 && spans.front().start <= g.x0 + CROSS_REACH * w &&
               spans.back().end >= g.x1 - CROSS_REACH * w;
    };
    const int ends = end_rows(g);
    if (!rows_agree(image, g, g.y0, g.y0 + ends, apart) || !rows_agree(image, g, g.y1 - ends, g.y1, apart)) {
        return false;
    }
    bool meet = false;
    for (int y = g.y0 + h * 2 / 5; y < g.y1 - h * 2 / 5 + 1; ++y) {
        const std::vector<Span> spans = row_spans(image, g.x0, g.x1, y);
        if (spans.size() == 1 && spans[0].width() > CROSS_BAR * w) {
            return false; // a stroke across: a plus, a star, not a cross of diagonals
        }
        meet = meet || (spans.size() == 1 && spans[0].width() <= MEET_NARROW * w &&
                        std::abs(spans[0].centre() - g.cx()) <= MEET_OFF_CENTRE * w);
    }
    return meet;
}

std::vector<InkBlob> plus_minus_signs(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                                      double letter_px) {
    auto sized = [&](const InkBlob& sign) {
        return !(letter_px > 0.0) ||
               (sign.height() <= SIGN_TALL_MAX * letter_px && sign.height() >= SIGN_TALL_MIN * letter_px);
    };
    std::vector<InkBlob> out;
    for (const InkBlob& b : blobs) {
        if (is_plus_over_bar(image, b) && sized(b)) {
            out.push_back(b); // the plus joined to its bar
            continue;
        }
        if (!is_plus_shape(image, b)) {
            continue;
        }
        for (const InkBlob& bar : blobs) {
            const InkBlob sign = blob_hull({b, bar});
            if (is_bar_beneath(bar, b) && sized(sign) && is_plus_over_bar(image, sign)) {
                out.push_back(sign);
                break;
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    return out;
}

namespace {

// True when the blob holds white that no path of white from its box's edge reaches,
// at least `share` of its box.
bool holds_hole(const pdf::GrayImage& image, const InkBlob& b, double share) {
    const int w = b.width();
    const int h = b.height();
    std::vector<unsigned char> outside(static_cast<std::size_t>(w) * h, 0);
    std::vector<int> todo;
    auto visit = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (x >= 0 && y >= 0 && x < w && y < h && outside[i] == 0 && !ink_at(image, b.x0 + x, b.y0 + y)) {
            outside[i] = 1;
            todo.push_back(static_cast<int>(i));
        }
    };
    for (int k = 0; k < std::max(w, h); ++k) {
        visit(k, 0);
        visit(k, h - 1);
        visit(0, k);
        visit(w - 1, k);
    }
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        visit(i % w + 1, i / w);
        visit(i % w - 1, i / w);
        visit(i % w, i / w + 1);
        visit(i % w, i / w - 1);
    }
    int hole = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            hole += outside[static_cast<std::size_t>(y) * w + x] == 0 && !ink_at(image, b.x0 + x, b.y0 + y)
                        ? 1
                        : 0;
        }
    }
    return hole >= share * w * h;
}

} // namespace

std::vector<InkBlob> degree_rings(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                                  double letter_px, bool upright) {
    std::vector<InkBlob> out;
    if (!(letter_px > 0.0)) {
        return out;
    }
    for (const InkBlob& r : blobs) {
        const int w = r.width();
        const int h = r.height();
        if (h > RING_SIZE * letter_px || h < 3 || w < 3 || w * 5 < h * 3 || h * 5 < w * 3 ||
            !holds_hole(image, r, RING_HOLE)) {
            continue;
        }
        // A letter before it, the ring at its top: beside the top of the letter, clear
        // of its middle.
        const bool after_letter = std::any_of(blobs.begin(), blobs.end(), [&](const InkBlob& l) {
            const double lh = std::max(l.height(), l.width());
            if (!upright) { // beside a letter, on any side
                const int gap_x = std::max({0, r.x0 - l.x1, l.x0 - r.x1});
                const int gap_y = std::max({0, r.y0 - l.y1, l.y0 - r.y1});
                return lh >= RING_LETTER * letter_px && !(l.x0 == r.x0 && l.y0 == r.y0) &&
                       std::max(gap_x, gap_y) <= RING_GAP * lh;
            }
            return l.height() >= RING_LETTER * letter_px && l.cx() < r.x0 && r.x0 - l.x1 <= RING_GAP * lh &&
                   r.y0 >= l.y0 - RING_ABOVE * lh && r.y0 <= l.y0 + RING_TOP * lh &&
                   r.y1 <= l.y0 + RING_LOW * lh;
        });
        if (after_letter) {
            out.push_back(r);
        }
    }
    return out;
}

double row_angle_of_letters(const pdf::GrayImage& image, const std::vector<InkBlob>& letters,
                            double letter_px) {
    const std::vector<InkBlob> rings = degree_rings(image, letters, letter_px, false);
    if (rings.empty() || letters.size() > rings.size() + SHORT_NUMBER) {
        return letter_row_angle(letters);
    }
    std::vector<InkBlob> kept;
    for (const InkBlob& b : letters) {
        const bool ring = std::any_of(rings.begin(), rings.end(),
                                      [&](const InkBlob& r) { return r.x0 == b.x0 && r.y0 == b.y0; });
        // Not yet turned: a letter's size is its longer side.
        const int longer = std::max(b.width(), b.height());
        if (!ring && longer >= ROW_LETTER_MIN * letter_px && longer <= ROW_LETTER_MAX * letter_px) {
            kept.push_back(b);
        }
    }
    if (kept.size() >= 2) {
        return letter_row_angle(kept);
    }
    if (kept.size() == 1 && rings.size() == 1) {
        const double towards = std::atan2(rings[0].cy() - kept[0].cy(), rings[0].cx() - kept[0].cx());
        double angle = towards * 180.0 / 3.14159265358979323846 + RING_RISE;
        angle = std::fmod(angle + 360.0, 180.0);
        return angle;
    }
    return letter_row_angle(letters);
}

std::vector<InkBlob> blobs_in_crop(const std::vector<InkBlob>& blobs, const std::vector<InkBlob>& members,
                                   int dx, int dy, double factor) {
    std::vector<InkBlob> out;
    auto at = [&](int v, int d) { return static_cast<int>(std::lround((v + d) * factor)); };
    for (const InkBlob& b : blobs) {
        const bool member = std::any_of(members.begin(), members.end(), [&](const InkBlob& m) {
            return m.x0 == b.x0 && m.y0 == b.y0 && m.x1 == b.x1 && m.y1 == b.y1;
        });
        if (member) {
            out.push_back({at(b.x0, dx), at(b.y0, dy), at(b.x1, dx), at(b.y1, dy), b.pixels});
        }
    }
    return out;
}

pdf::GrayImage without_signs(const pdf::GrayImage& image, const std::vector<InkBlob>& signs) {
    pdf::GrayImage out = image;
    for (const InkBlob& s : signs) {
        for (int y = std::max(0, s.y0); y < std::min(out.height, s.y1); ++y) {
            for (int x = std::max(0, s.x0); x < std::min(out.width, s.x1); ++x) {
                out.at(x, y) = 255;
            }
        }
    }
    return out;
}

namespace {

bool capital_height(const std::string& t) {
    return t.size() == 1 && ((t[0] >= '0' && t[0] <= '9') || (t[0] >= 'A' && t[0] <= 'Z' && t[0] != 'X'));
}

void rebuild(OcrWord& word) {
    word.text.clear();
    for (const OcrChar& c : word.chars) {
        word.text += c.text;
    }
}

// The median ink height of the digits and capitals read (0 without any).
double capital_px(const OcrResult& result, const std::vector<InkBlob>& blobs) {
    std::vector<int> heights;
    for (const OcrWord& w : result.words) {
        for (const OcrChar& c : w.chars) {
            const InkBlob ink = capital_height(c.text) ? glyph_ink(blobs, c) : InkBlob{};
            if (ink.pixels > 0) {
                heights.push_back(ink.height());
            }
        }
    }
    if (heights.empty()) {
        return 0.0;
    }
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

} // namespace

void settle_sign_shapes(OcrResult& result, const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                        const std::vector<InkBlob>& whitened, double letter_px) {
    auto on_white = [&](const OcrChar& c) {
        const double cx = (c.x0 + c.x1) / 2.0;
        const double cy = (c.y0 + c.y1) / 2.0;
        return std::any_of(whitened.begin(), whitened.end(), [&](const InkBlob& s) {
            return cx >= s.x0 && cx <= s.x1 && cy >= s.y0 - s.height() / 2.0 && cy <= s.y1 + s.height() / 2.0;
        });
    };
    const double read_px = capital_px(result, blobs);
    const double capital = read_px > 0.0 ? read_px : letter_px;
    for (OcrWord& word : result.words) {
        std::vector<OcrChar> kept;
        for (OcrChar& c : word.chars) {
            const InkBlob ink = glyph_ink(blobs, c);
            if (ink.pixels == 0 && on_white(c)) {
                continue; // read where the signs were whitened: nothing is there
            }
            if (reads_as_crossing(c.text) && ink.pixels > 0 && is_crossed_diagonals(image, ink)) {
                const double tall = capital > 0.0 ? ink.height() / capital : 1.0;
                c.text.assign(1, tall >= CAPITAL_SHARE ? 'X' : 'x');
            }
            kept.push_back(std::move(c));
        }
        word.chars = std::move(kept);
        rebuild(word);
    }
    if (std::erase_if(result.words, [](const OcrWord& w) { return w.chars.empty(); }) > 0) {
        double sum = 0.0;
        for (const OcrWord& w : result.words) {
            sum += w.confidence;
        }
        result.mean_confidence = result.words.empty() ? 0.0 : sum / static_cast<double>(result.words.size());
    }
}

namespace {

// The middle of the character's own ink (the reader's boxes reach over white and
// into their neighbours), or of its box without ink or blobs.
void char_middle(const OcrChar& c, const std::vector<InkBlob>& blobs, double& cx, double& cy) {
    const InkBlob ink = blobs.empty() ? InkBlob{} : glyph_ink(blobs, c);
    cx = ink.pixels > 0 ? ink.cx() : (c.x0 + c.x1) / 2.0;
    cy = ink.pixels > 0 ? ink.cy() : (c.y0 + c.y1) / 2.0;
}

} // namespace

void mark_signs(OcrWord& word, const std::vector<InkBlob>& signs, const std::string& sign,
                const std::vector<InkBlob>& blobs) {
    static const std::string_view PLUS_MINUS[] = {"+", "4", "t", "f", "F", "£", "#", "‡", "†", "¥", "$"};
    static const std::string_view RING[] = {"o", "O", "0", "º", "*", "'", "\""};
    const bool ring = sign == "°";
    bool changed = false;
    for (OcrChar& c : word.chars) {
        double cx = 0.0, cy = 0.0;
        char_middle(c, blobs, cx, cy);
        const bool over = std::any_of(signs.begin(), signs.end(), [&](const InkBlob& s) {
            return cx >= s.x0 && cx <= s.x1 && cy >= s.y0 - (ring ? s.height() : 0) &&
                   cy <= s.y1 + (ring ? s.height() : 0);
        });
        const bool like =
            ring ? std::find(std::begin(RING), std::end(RING), c.text) != std::end(RING)
                 : std::find(std::begin(PLUS_MINUS), std::end(PLUS_MINUS), c.text) != std::end(PLUS_MINUS);
        if (over && like) {
            c.text = sign;
            changed = true;
        }
    }
    if (changed) {
        rebuild(word);
    }
}

bool signs_read(const OcrResult& result, const std::vector<InkBlob>& signs, const std::string& sign) {
    std::size_t read = 0;
    std::size_t near = 0;
    for (const OcrWord& w : result.words) {
        for (const OcrChar& c : w.chars) {
            if (c.text != sign) {
                continue;
            }
            ++read;
            const double cx = (c.x0 + c.x1) / 2.0;
            near += std::any_of(signs.begin(), signs.end(),
                                [&](const InkBlob& s) { return std::abs(cx - s.cx()) <= s.width(); })
                        ? 1
                        : 0;
        }
    }
    return read == signs.size() && near == read;
}

void put_back_signs(OcrResult& result, const std::vector<InkBlob>& signs, const std::string& text,
                    const std::vector<InkBlob>& blobs) {
    const bool read_nothing = result.words.empty();
    for (const InkBlob& s : signs) {
        OcrChar sign;
        static_cast<PixelBox&>(sign) = {s.x0, s.y0, s.x1, s.y1};
        sign.text = text;
        auto on_row = [&](const OcrWord& w) { return w.y0 < s.y1 && w.y1 > s.y0; };
        OcrWord* into = nullptr;
        std::size_t at = 0;
        for (OcrWord& w : result.words) {
            if (!on_row(w)) {
                continue;
            }
            if (w.x0 < s.cx() && w.x1 > s.cx()) {
                into = &w; // the word reaches over the sign
                at = 0;
                double cx = 0.0, cy = 0.0;
                while (at < w.chars.size() && (char_middle(w.chars[at], blobs, cx, cy), cx < s.cx())) {
                    ++at;
                }
                break;
            }
            if (w.x1 <= s.cx()) {
                into = &w; // the last word before it, so far
                at = w.chars.size();
            } else if (into == nullptr) {
                into = &w; // the first word, after it
                at = 0;
                break;
            }
        }
        if (into == nullptr) {
            OcrWord alone;
            static_cast<PixelBox&>(alone) = sign;
            alone.confidence = static_cast<float>(SIGN_CONFIDENCE);
            alone.text = sign.text;
            alone.chars.push_back(sign);
            auto after = std::find_if(result.words.begin(), result.words.end(),
                                      [&](const OcrWord& w) { return w.y0 >= s.y1; });
            alone.line = after == result.words.end() ? (result.words.empty() ? 0 : result.words.back().line)
                                                     : after->line;
            result.words.insert(after, std::move(alone));
            continue;
        }
        into->chars.insert(into->chars.begin() + static_cast<std::ptrdiff_t>(at), sign);
        rebuild(*into);
        into->x0 = std::min(into->x0, s.x0);
        into->y0 = std::min(into->y0, s.y0);
        into->x1 = std::max(into->x1, s.x1);
        into->y1 = std::max(into->y1, s.y1);
    }
    if (read_nothing && !result.words.empty()) {
        result.mean_confidence = SIGN_CONFIDENCE;
    }
}

} // namespace kestrona::ocr
