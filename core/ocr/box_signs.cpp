// The square sign, the circled modifier letters and the decimal separator of an
// image reading, told by the ink's geometry.
#include "core/ocr/box_signs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/ocr/sign_shapes.h"

namespace kestrona::ocr {
namespace {

constexpr double SIDE_BAND = 0.05;        // rows and columns this far past the other sides are tested
constexpr double STRAIGHT_SLACK = 0.08;   // a straight side's ink stays this close to the box's edge
constexpr double CORNER_SHARE = 0.1;      // the corner boxes of a ring, of its smaller side
constexpr double MAX_SIDE_STROKE = 0.3;   // a side is at most this share of the box thick
constexpr double MIN_SIGN_LETTERS = 0.55; // a sign is at least this many letter heights tall
constexpr double MAX_SIGN_LETTERS = 1.8;  // and at most this many
constexpr double INNER_MIN = 0.35;        // a circled letter is this share of the ring's height at least
constexpr double INNER_MAX = 0.8;         // and at most this share
constexpr double INNER_OFF_CENTRE = 0.2;  // its middle this near the ring's, of the ring's size
constexpr double READ_LETTER_PX = 40.0;   // a circled letter is read at this height
constexpr double READ_STROKE = 0.12;      // with strokes this share of its height
constexpr double COMMA_LETTERS = 0.22;    // a comma is at least this many letter heights tall
constexpr double PERIOD_LETTERS = 0.19;   // a small dot at most this many
constexpr const char* MODIFIER_LETTERS = "MLPEF";
constexpr const char* BOWL_READINGS = "DBOQR0"; // what the reader makes of a P at times
constexpr double STEM_ROWS = 0.3;   // the lowest rows of a P hold only its stem: this share of its height
constexpr double STEM_SHARE = 0.45; // and its ink stays within this share of its width from the left

bool ink(const pdf::GrayImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && image.at(x, y) < INK_LEVEL;
}

// The runs of ink along row y (or column x, `column`) inside the glyph's box.
std::vector<std::pair<int, int>> runs_across(const pdf::GrayImage& image, const InkBlob& g, int at,
                                             bool column) {
    std::vector<std::pair<int, int>> out;
    const int from = column ? g.y0 : g.x0;
    const int to = column ? g.y1 : g.x1;
    int start = -1;
    for (int k = from; k <= to; ++k) {
        const bool on = k < to && (column ? ink(image, at, k) : ink(image, k, at));
        if (on && start < 0) {
            start = k;
        } else if (!on && start >= 0) {
            out.emplace_back(start, k);
            start = -1;
        }
    }
    return out;
}

double ink_share(const pdf::GrayImage& image, int x0, int y0, int x1, int y1) {
    int on = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            on += ink(image, x, y) ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : double(on) / all;
}

// The shares of ink in the four corner boxes of the glyph, the least of them.
double least_corner_ink(const pdf::GrayImage& image, const InkBlob& g, bool most = false) {
    const int s = std::max(2, static_cast<int>(std::lround(CORNER_SHARE * std::min(g.width(), g.height()))));
    const double shares[] = {
        ink_share(image, g.x0, g.y0, g.x0 + s, g.y0 + s), ink_share(image, g.x1 - s, g.y0, g.x1, g.y0 + s),
        ink_share(image, g.x0, g.y1 - s, g.x0 + s, g.y1), ink_share(image, g.x1 - s, g.y1 - s, g.x1, g.y1)};
    return most ? *std::max_element(shares, shares + 4) : *std::min_element(shares, shares + 4);
}

// Every row (or column) of the middle band crosses two strokes, each at its edge of
// the box and thin: the two straight sides of a square.
bool straight_sides(const pdf::GrayImage& image, const InkBlob& g, bool columns) {
    const int length = columns ? g.width() : g.height();
    const int across = columns ? g.height() : g.width();
    const int lo = columns ? g.x0 : g.y0;
    const int edge0 = columns ? g.y0 : g.x0;
    const int edge1 = columns ? g.y1 : g.x1;
    const int slack = std::max(1, static_cast<int>(std::lround(STRAIGHT_SLACK * across)));
    // The rows (columns) tested stay clear of the two other sides, measured across
    // the middle.
    const auto ends = runs_across(image, g, columns ? g.y0 + g.height() / 2 : g.x0 + g.width() / 2, !columns);
    if (ends.size() != 2) {
        return false;
    }
    const int thick_end = std::max(ends[0].second - ends[0].first, ends[1].second - ends[1].first);
    const int band = thick_end + std::max(1, static_cast<int>(std::lround(SIDE_BAND * length)));
    for (int at = lo + band; at < lo + length - band; ++at) {
        const auto runs = runs_across(image, g, at, columns);
        if (runs.size() != 2) {
            return false;
        }
        if (runs[0].first > edge0 + slack || runs[1].second < edge1 - slack) {
            return false;
        }
        const double thick = MAX_SIDE_STROKE * across;
        if (runs[0].second - runs[0].first > thick || runs[1].second - runs[1].first > thick) {
            return false;
        }
    }
    return true;
}

bool about_square(const InkBlob& g, double low, double high) {
    const double aspect = double(g.width()) / std::max(1, g.height());
    return aspect >= low && aspect <= high;
}

constexpr const char* DIAMETER = "\u00D8"; // Ø
constexpr char GONE = '\x01';              // a byte of the text given up

bool digit_char(const std::string& t) {
    return t.size() == 1 &&
           (std::isdigit(static_cast<unsigned char>(t[0])) != 0 || t[0] == 'O' || t[0] == 'o');
}

} // namespace

bool is_square_ring(const pdf::GrayImage& image, const InkBlob& glyph) {
    if (glyph.width() < 6 || glyph.height() < 6 || !about_square(glyph, 0.75, 1.33)) {
        return false;
    }
    // Right corners: each corner box of the outline is inked (a round or a D-shaped
    // glyph leaves its corners, or two of them, white).
    return least_corner_ink(image, glyph) >= 0.35 && straight_sides(image, glyph, false) &&
           straight_sides(image, glyph, true);
}

bool is_ring_round_letter(const pdf::GrayImage& image, const InkBlob& ring, const std::vector<InkBlob>& blobs,
                          InkBlob& inner) {
    if (ring.width() < 10 || ring.height() < 10 || !about_square(ring, 0.8, 1.25)) {
        return false;
    }
    if (least_corner_ink(image, ring, true) > 0.1) {
        return false; // a corner inked: not round
    }
    const InkBlob* found = nullptr;
    for (const InkBlob& b : blobs) {
        const bool inside = b.x0 > ring.x0 && b.y0 > ring.y0 && b.x1 < ring.x1 && b.y1 < ring.y1;
        if (!inside || b.height() < INNER_MIN * ring.height() || b.height() > INNER_MAX * ring.height() ||
            std::abs(b.cx() - ring.cx()) > INNER_OFF_CENTRE * ring.width() ||
            std::abs(b.cy() - ring.cy()) > INNER_OFF_CENTRE * ring.height()) {
            continue;
        }
        if (found != nullptr) {
            return false; // more than one glyph inside
        }
        found = &b;
    }
    if (found == nullptr) {
        return false;
    }
    // The ring itself: on the middle row and column, its stroke at each end, white
    // between it and the letter.
    const int row = static_cast<int>(ring.cy());
    const int col = static_cast<int>(ring.cx());
    const auto across = runs_across(image, ring, row, false);
    const auto down = runs_across(image, ring, col, true);
    if (across.size() < 3 || down.size() < 3) {
        return false;
    }
    const int slack = std::max(1, static_cast<int>(std::lround(STRAIGHT_SLACK * ring.width())));
    if (across.front().first > ring.x0 + slack || across.back().second < ring.x1 - slack ||
        across.front().second >= found->x0 || across.back().first < found->x1) {
        return false;
    }
    // A ring round a ring is the concentric sign, not a letter.
    const int inner_row = static_cast<int>(found->cy());
    const auto inside = runs_across(image, *found, inner_row, false);
    const auto inside_down = runs_across(image, *found, static_cast<int>(found->cx()), true);
    if (inside.size() == 2 && inside_down.size() == 2 && about_square(*found, 0.8, 1.25) &&
        least_corner_ink(image, *found, true) < 0.1) {
        return false;
    }
    inner = *found;
    return true;
}

bool stem_alone_below(const pdf::GrayImage& image, const InkBlob& glyph) {
    const int from = glyph.y1 - std::max(1, static_cast<int>(std::lround(STEM_ROWS * glyph.height())));
    const double right = glyph.x0 + STEM_SHARE * glyph.width();
    bool any = false;
    for (int y = from; y < glyph.y1; ++y) {
        for (int x = glyph.x0; x < glyph.x1; ++x) {
            if (ink(image, x, y)) {
                if (x >= right) {
                    return false;
                }
                any = true;
            }
        }
    }
    return any;
}

std::string circled_letter(const pdf::GrayImage& image, const InkBlob& inner) {
    const int margin = std::max(4, inner.height() / 2);
    pdf::GrayImage glyph;
    glyph.scale = image.scale;
    glyph.box = image.box;
    glyph.width = inner.width() + 2 * margin;
    glyph.height = inner.height() + 2 * margin;
    glyph.pixels.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), 255);
    for (int y = inner.y0; y < inner.y1; ++y) {
        for (int x = inner.x0; x < inner.x1; ++x) {
            if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
                glyph.at(x - inner.x0 + margin, y - inner.y0 + margin) = image.at(x, y);
            }
        }
    }
    const double factor = READ_LETTER_PX / std::max(1, inner.height());
    pdf::GrayImage seen = scaled_image(glyph, factor);
    const double stroke = stroke_width_px(seen);
    thicken_strokes(seen, static_cast<int>(std::lround(READ_STROKE * READ_LETTER_PX - stroke)));
    OcrRequest request;
    request.layout = OcrLayout::SingleChar;
    const OcrResult read = read_image_text(seen, request);
    std::string text;
    for (const OcrWord& w : read.words) {
        text += w.text;
    }
    // The reader may give one glyph twice over, in both cases ("Pp").
    if (text.empty() || text.size() > 2) {
        return {};
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (static_cast<char>(std::toupper(static_cast<unsigned char>(text.back()))) != letter) {
        return {};
    }
    // A letter with a bowl whose lowest rows are a stem alone is a P.
    if (std::string_view(BOWL_READINGS).find(letter) != std::string_view::npos &&
        stem_alone_below(image, inner)) {
        letter = 'P';
    }
    if (std::string_view(MODIFIER_LETTERS).find(letter) == std::string_view::npos) {
        return {};
    }
    // Ⓐ is U+24B6; the circled capitals follow in the order of the alphabet.
    const unsigned code = 0x24B6u + static_cast<unsigned>(letter - 'A');
    std::string out;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

std::vector<BoxSign> box_signs(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                               double letter_px) {
    std::vector<BoxSign> out;
    for (const InkBlob& b : blobs) {
        if (b.height() < MIN_SIGN_LETTERS * letter_px || b.height() > MAX_SIGN_LETTERS * letter_px) {
            continue;
        }
        if (is_square_ring(image, b)) {
            out.push_back({b, "□"});
            continue;
        }
        InkBlob inner;
        if (is_ring_round_letter(image, b, blobs, inner)) {
            std::string letter = circled_letter(image, inner);
            if (!letter.empty()) {
                out.push_back({b, std::move(letter), false});
            }
        }
    }
    return out;
}

void replace_over_sign(OcrResult& result, const InkBlob& sign, const std::string& text) {
    bool placed = false;
    for (OcrWord& w : result.words) {
        std::vector<OcrChar> kept;
        for (const OcrChar& c : w.chars) {
            const double cx = (c.x0 + c.x1) / 2.0;
            const double cy = (c.y0 + c.y1) / 2.0;
            if (!(cx >= sign.x0 && cx <= sign.x1 && cy >= sign.y0 && cy <= sign.y1)) {
                kept.push_back(c);
            } else if (!placed) {
                OcrChar s = c;
                static_cast<PixelBox&>(s) = {sign.x0, sign.y0, sign.x1, sign.y1};
                s.text = text;
                kept.push_back(s);
                placed = true;
            }
        }
        if (kept.size() != w.chars.size() || placed) {
            w.chars = std::move(kept);
            w.text.clear();
            for (const OcrChar& c : w.chars) {
                w.text += c.text;
            }
        }
    }
    if (!placed) {
        put_back_signs(result, {sign}, text);
    }
}

void put_back_apart(OcrResult& result, const InkBlob& sign, const std::string& text, double gap_px) {
    auto before = result.words.end();
    for (auto it = result.words.begin(); it != result.words.end(); ++it) {
        if (it->y0 < sign.y1 && it->y1 > sign.y0 && it->x1 <= sign.x0 &&
            (before == result.words.end() || it->x1 > before->x1)) {
            before = it;
        }
    }
    const bool last = before != result.words.end() &&
                      std::none_of(result.words.begin(), result.words.end(), [&](const OcrWord& w) {
                          return w.y0 < sign.y1 && w.y1 > sign.y0 && w.x1 > sign.x0;
                      });
    if (!last || sign.x0 - before->x1 < gap_px) {
        put_back_signs(result, {sign}, text);
        return;
    }
    OcrWord alone;
    static_cast<PixelBox&>(alone) = {sign.x0, sign.y0, sign.x1, sign.y1};
    alone.confidence = before->confidence;
    alone.line = before->line;
    alone.text = text;
    OcrChar c;
    static_cast<PixelBox&>(c) = alone;
    c.text = text;
    alone.chars.push_back(c);
    result.words.insert(before + 1, std::move(alone));
}

bool starts_with_box_sign(const std::string& text) {
    if (text.rfind("□", 0) == 0) {
        return true;
    }
    // The circled capitals U+24B6–U+24CF: E2 92 B6 – E2 93 8F.
    if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xE2) {
        return false;
    }
    const auto b1 = static_cast<unsigned char>(text[1]);
    const auto b2 = static_cast<unsigned char>(text[2]);
    return (b1 == 0x92 && b2 >= 0xB6) || (b1 == 0x93 && b2 <= 0x8F);
}

SeparatorShape separator_shape(const InkBlob& separator, int baseline, double letter_px) {
    const int h = separator.height();
    const int w = separator.width();
    if (h < 1 || w < 1 || h > 0.5 * letter_px || w > 0.3 * letter_px) {
        return SeparatorShape::Unsure;
    }
    const int below = separator.y1 - baseline;
    // A comma is a stroke reaching below the digits, taller than wide and than a
    // dot of the same lettering; a period is a dot about as wide as tall, small
    // beside the letters, its foot on the baseline.
    if (h >= COMMA_LETTERS * letter_px && h >= 1.2 * w && below >= std::max(1.0, 0.2 * h)) {
        return SeparatorShape::Comma;
    }
    const bool dot = (h <= PERIOD_LETTERS * letter_px || h <= 1.15 * w) && w <= 1.6 * h;
    if (dot && below <= 0.15 * letter_px && below >= -0.15 * letter_px) {
        return SeparatorShape::Period;
    }
    return SeparatorShape::Unsure;
}

std::string separators_by_shape(const std::string& text, const std::vector<OcrChar>& chars,
                                const TextRun& run) {
    // Each character's place in the text.
    std::vector<std::size_t> at;
    std::size_t pos = 0;
    for (const OcrChar& c : chars) {
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
        if (c.text.empty() || text.compare(pos, c.text.size(), c.text) != 0) {
            return text;
        }
        at.push_back(pos);
        pos += c.text.size();
    }
    std::vector<InkBlob> letters, small;
    for (const InkBlob& b : run.blobs) {
        (b.height() >= run.letter_px / 2 ? letters : small).push_back(b);
    }
    if (letters.empty()) {
        return text;
    }
    std::sort(letters.begin(), letters.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    std::vector<int> bottoms;
    for (const InkBlob& b : letters) {
        bottoms.push_back(b.y1);
    }
    std::nth_element(bottoms.begin(), bottoms.begin() + static_cast<std::ptrdiff_t>(bottoms.size() / 2),
                     bottoms.end());
    const int baseline = bottoms[bottoms.size() / 2];
    const double letter_px = run.letter_px;
    auto centre = [](const OcrChar& c) { return (c.x0 + c.x1) / 2.0; };
    // The one small blob between the middles of characters i and j, or none.
    auto blob_between = [&](std::size_t i, std::size_t j) -> const InkBlob* {
        const InkBlob* found = nullptr;
        for (const InkBlob& s : small) {
            if (s.cx() > centre(chars[i]) && s.cx() < centre(chars[j])) {
                if (found != nullptr) {
                    return nullptr;
                }
                found = &s;
            }
        }
        return found;
    };
    auto adjacent = [&](std::size_t i) { return at[i] + chars[i].text.size() == at[i + 1]; };
    std::string out = text;
    std::vector<std::pair<std::size_t, char>> inserts;
    for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
        const std::string& t = chars[i].text;
        // No diameter sign follows a decimal separator: a Ø there is a zero the reader
        // took for one.
        const bool zero_after = chars[i + 1].text == DIAMETER;
        if ((t != "." && t != ",") || !digit_char(chars[i - 1].text) ||
            !(digit_char(chars[i + 1].text) || zero_after) || !adjacent(i - 1) || !adjacent(i)) {
            continue;
        }
        const InkBlob* s = blob_between(i - 1, i + 1);
        if (s == nullptr) {
            continue;
        }
        const SeparatorShape shape = separator_shape(*s, baseline, letter_px);
        if (shape != SeparatorShape::Unsure) {
            out[at[i]] = shape == SeparatorShape::Comma ? ',' : '.';
            if (zero_after) {
                out[at[i + 1]] = '0';
                out[at[i + 1] + 1] = GONE; // Ø is two bytes, 0 one
            }
        }
    }
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        if (!digit_char(chars[i].text) || !digit_char(chars[i + 1].text) || !adjacent(i)) {
            continue;
        }
        // A number has one decimal separator at most: one read already stays alone.
        auto separated = [&](std::size_t from, int step) {
            for (std::size_t k = from; k < chars.size(); k += static_cast<std::size_t>(step)) {
                const std::string& c = chars[k].text;
                if (c == "." || c == ",") {
                    return true;
                }
                if (!digit_char(c)) {
                    return false;
                }
                // The next character, if any, must follow this one without a space.
                const bool last = step < 0 ? k == 0 : k + 1 >= chars.size();
                if (last || (step > 0 ? !adjacent(k) : !adjacent(k - 1))) {
                    return false;
                }
            }
            return false;
        };
        if (separated(i, -1) || separated(i + 1, 1)) {
            continue;
        }
        const InkBlob* s = blob_between(i, i + 1);
        if (s == nullptr) {
            continue;
        }
        // The dot stands clearly apart from the letters on either side of it.
        const auto left = std::find_if(letters.rbegin(), letters.rend(),
                                       [&](const InkBlob& b) { return b.cx() < s->cx(); });
        const auto right =
            std::find_if(letters.begin(), letters.end(), [&](const InkBlob& b) { return b.cx() > s->cx(); });
        const int gap = std::max(1, static_cast<int>(std::lround(0.03 * letter_px)));
        if (left == letters.rend() || right == letters.end() || s->x0 < left->x1 + gap ||
            s->x1 > right->x0 - gap || s->height() < 0.08 * letter_px) {
            continue;
        }
        const SeparatorShape shape = separator_shape(*s, baseline, letter_px);
        if (shape != SeparatorShape::Unsure) {
            inserts.emplace_back(at[i + 1], shape == SeparatorShape::Comma ? ',' : '.');
        }
    }
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(it->first), it->second);
    }
    out.erase(std::remove(out.begin(), out.end(), GONE), out.end());
    return out;
}

} // namespace kestrona::ocr
