// Diameter and plus-minus signs told from the ink of a glyph read in their place.
#include "core/ocr/drawn_signs.h"

#include <algorithm>
#include <string_view>

namespace kestrona::ocr {
namespace {

// Characters a reader puts where a slashed ring stands.
constexpr std::string_view RING_READINGS[] = {"0", "O", "o", "G", "g", "@", "(", "Q", "D", "©", "®",
                                              "ø", "Ø", "φ", "Φ", "6", "9", "8", "e", "c", "C", "a"};

// Counts the pixels darker than INK_LEVEL in the half-open box and divides by the box's area after
// clipping to the image. A box from x = -2 to 8, one row high, with 4 ink pixels gives 4/8, not
// 4/10. An empty or wholly outside box gives 0, which passes the tests below for little ink and
// fails those for enough ink.
double ink_share(const pdf::GrayImage& image, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width);
    y1 = std::min(y1, image.height);
    if (x1 <= x0 || y1 <= y0) {
        return 0.0;
    }
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += image.at(x, y) < INK_LEVEL ? 1 : 0;
        }
    }
    return static_cast<double>(count) / ((x1 - x0) * (y1 - y0));
}

// Characters a reader puts where a plus over a bar stands.
constexpr std::string_view PLUS_MINUS_READINGS[] = {"+", "t", "f", "4", "‡", "†",
                                                    "±", "¥", "$", "F", "x", "X"};

// Compares the whole string, since signs such as ‡ or ± take several bytes in UTF-8; a text of two
// characters never matches.
bool reads_as_plus_minus(const std::string& text) {
    return std::find(std::begin(PLUS_MINUS_READINGS), std::end(PLUS_MINUS_READINGS), text) !=
           std::end(PLUS_MINUS_READINGS);
}

// The share of ink along row y of the glyph box.
double row_ink(const pdf::GrayImage& image, const InkBlob& g, int y) {
    // The share is taken over the glyph's full width, so a bar reaching across 12 of 20 columns
    // gives 0.6.
    return ink_share(image, g.x0, y, g.x1, y + 1);
}

bool reads_as_ring(const std::string& text) {
    return std::find(std::begin(RING_READINGS), std::end(RING_READINGS), text) != std::end(RING_READINGS);
}

} // namespace

InkBlob glyph_ink(const std::vector<InkBlob>& blobs, const OcrChar& c) {
    std::vector<InkBlob> inside;
    for (const InkBlob& b : blobs) {
        const int ix = std::min(b.x1, c.x1) - std::max(b.x0, c.x0);
        const int iy = std::min(b.y1, c.y1) - std::max(b.y0, c.y0);
        // At least half of the blob's own box must lie in the character's box: a 10 by 10 blob
        // needs 50 pixels of overlap. A neighbour that merely reaches in is left out, while a blob
        // reaching a little past the character's box counts whole.
        if (ix > 0 && iy > 0 && 2 * ix * iy >= b.width() * b.height()) {
            inside.push_back(b);
        }
    }
    return inside.empty() ? InkBlob{} : blob_hull(inside);
}

bool is_slashed_ring(const pdf::GrayImage& image, const InkBlob& g) {
    const int w = g.width();
    const int h = g.height();
    if (w < 6 || h < 8 || w > 2 * h) {
        return false;
    }
    // The corner patches are a fifth of each side. In a 20 by 30 box they are 4 by 6, so 24
    // pixels: two ink pixels pass the 0.05 limit, and a single one (0.042) already breaks the 0.02
    // limit of the corners that must be empty.
    const int cw = std::max(1, w / 5);
    const int ch = std::max(1, h / 5);
    const double tr = ink_share(image, g.x1 - cw, g.y0, g.x1, g.y0 + ch);
    const double bl = ink_share(image, g.x0, g.y1 - ch, g.x0 + cw, g.y1);
    const double tl = ink_share(image, g.x0, g.y0, g.x0 + cw, g.y0 + ch);
    const double br = ink_share(image, g.x1 - cw, g.y1 - ch, g.x1, g.y1);
    // The middle of a ring is empty apart from the slash: the left-of-centre and
    // right-of-centre quarters each hold little ink.
    const double left = ink_share(image, g.x0 + w / 4, g.y0 + h / 4, g.x0 + w / 2 - w / 10, g.y0 + h / 2);
    // The two patches lie diagonally, above the centre on the left and below it on the right,
    // because a slash rising to the right passes between them. The tenth of the width left free on
    // either side of the centre makes room for its thickness.
    const double right = ink_share(image, g.x0 + w / 2 + w / 10, g.y0 + h / 2, g.x1 - w / 4, g.y1 - h / 4);
    return tr > 0.05 && bl > 0.05 && tl < 0.02 && br < 0.02 && left < 0.35 && right < 0.35;
}

bool has_bar_beneath(const std::vector<InkBlob>& blobs, const InkBlob& plus) {
    const int w = plus.width();
    const int h = plus.height();
    if (w <= 0 || h <= 0) {
        return false;
    }
    // For a plus 20 wide and 20 high, a bar must be 12 or more wide, at most a third as high as
    // wide, and share 12 columns with it. Its top may lie from 2 rows above the plus's bottom to
    // 12 below. `inside` covers a box that already includes the bar, and the last condition keeps
    // a blob with the box's own top-left corner from counting as its bar.
    for (const InkBlob& b : blobs) {
        const int overlap = std::min(b.x1, plus.x1) - std::max(b.x0, plus.x0);
        const bool flat = b.height() * 3 <= b.width() && b.width() * 10 >= w * 6;
        const bool beneath = b.y0 >= plus.y1 - h / 10 && b.y0 <= plus.y1 + h * 6 / 10;
        const bool inside = b.y0 >= plus.y0 + h * 3 / 4 && b.y1 <= plus.y1 + 1;
        if (flat && overlap * 10 >= w * 6 && (beneath || inside) && !(b.x0 == plus.x0 && b.y0 == plus.y0)) {
            return true;
        }
    }
    return false;
}

bool is_plus_minus(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs, const InkBlob& glyph) {
    InkBlob g = glyph;
    // Only the bottom edge grows, so the shares below stay relative to the glyph's own width. Each
    // later blob is measured against the box as grown so far.
    for (const InkBlob& b : blobs) {
        const int overlap = std::min(b.x1, g.x1) - std::max(b.x0, g.x0);
        if (b.height() * 3 <= b.width() && overlap * 10 >= g.width() * 6 && b.y0 >= g.y1 - g.height() / 10 &&
            b.y0 <= g.y1 + g.height() * 6 / 10) {
            g.y1 = std::max(g.y1, b.y1);
        }
    }
    const int w = g.width();
    const int h = g.height();
    if (w < 5 || h < 6) {
        return false;
    }
    auto widest = [&](int from, int to) {
        double best = 0.0;
        for (int y = std::max(from, g.y0); y < std::min(to, g.y1); ++y) {
            best = std::max(best, row_ink(image, g, y));
        }
        return best;
    };
    // An empty range of rows leaves 1.0, so the gap test fails; `widest` leaves 0.0 and fails
    // likewise.
    auto narrowest = [&](int from, int to) {
        double least = 1.0;
        for (int y = std::max(from, g.y0); y < std::min(to, g.y1); ++y) {
            least = std::min(least, row_ink(image, g, y));
        }
        return least;
    };
    // With h = 30 the bar is sought in the last 6 rows, the cross in rows 5 to 19 and the gap in
    // rows 15 to 23. One row is enough for each. The stem is the middle fifth of the columns over
    // the upper half.
    const bool bottom_bar = widest(g.y1 - std::max(2, h / 5), g.y1) >= 0.6;
    const bool cross = widest(g.y0 + h / 6, g.y0 + h * 2 / 3) >= 0.6;
    const bool stem = ink_share(image, g.x0 + w * 2 / 5, g.y0, g.x1 - w * 2 / 5, g.y0 + h / 2) >= 0.5;
    const bool gap = narrowest(g.y0 + h / 2, g.y1 - std::max(2, h / 5)) < 0.4;
    return bottom_bar && cross && stem && gap;
}

bool is_crossed_ring(const pdf::GrayImage& image, const InkBlob& glyph, const InkBlob& band, double reach) {
    const int h = band.height();
    // Rounded down: a band 30 high asks for 2 pixels at each end, and one under 12 high asks for
    // none at the default reach.
    const int past = static_cast<int>(reach * h);
    if (h < 6 || glyph.y0 > band.y0 - past || glyph.y1 < band.y1 + past || glyph.height() > 2 * h ||
        glyph.width() < h / 3) {
        return false;
    }
    // White reached from the box's edge; white left unreached is a hole.
    const int w = glyph.width();
    const int gh = glyph.height();
    std::vector<unsigned char> seen(static_cast<std::size_t>(w) * gh, 0);
    std::vector<int> stack;
    auto white = [&](int x, int y) { return image.at(glyph.x0 + x, glyph.y0 + y) >= INK_LEVEL; };
    auto push = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        // The bounds come before `seen[i]`, as the index means nothing for a point outside the
        // box. Marking a pixel when it is pushed puts it on the stack only once.
        if (x >= 0 && y >= 0 && x < w && y < gh && !seen[i] && white(x, y)) {
            seen[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    };
    for (int x = 0; x < w; ++x) {
        push(x, 0);
        push(x, gh - 1);
    }
    for (int y = 0; y < gh; ++y) {
        push(0, y);
        push(w - 1, y);
    }
    // The fill moves in four directions only, so a thin slanted stroke whose pixels touch just at
    // their corners still closes a ring.
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % w, y = i / w;
        push(x + 1, y);
        push(x - 1, y);
        push(x, y + 1);
        push(x, y - 1);
    }
    int hole = 0;
    for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < w; ++x) {
            hole += !seen[static_cast<std::size_t>(y) * w + x] && white(x, y) ? 1 : 0;
        }
    }
    // White is summed over all holes, so the two halves of a split ring count together. For h = 30
    // the limit is 225, met by 6 pixels (240) but not by 5 (200).
    return hole * 40 >= h * h / 4; // a hole of a ring's size, not a speck
}

void correct_drawn_signs(OcrWord& word, const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                         bool guess_plus_minus) {
    bool changed = false;
    for (std::size_t i = 0; i < word.chars.size(); ++i) {
        OcrChar& c = word.chars[i];
        const InkBlob ink = glyph_ink(blobs, c);
        // No blob lies mostly in this character's box, so there is no shape to judge and its
        // reading stays.
        if (ink.pixels == 0) {
            continue;
        }
        // Both the reading and the ink must agree; a ring reading without the slash's shape falls
        // through to the plus-minus test.
        if (reads_as_ring(c.text) && is_slashed_ring(image, ink)) {
            c.text = "Ø";
            changed = true;
        } else if ((c.text == "+" && has_bar_beneath(blobs, ink)) ||
                   (guess_plus_minus && reads_as_plus_minus(c.text) && c.text != "±" &&
                    is_plus_minus(image, blobs, ink))) {
            c.text = "±";
            changed = true;
        }
    }
    // The text is joined from the characters only after a change, so an untouched word keeps its
    // text even where that differs from its characters joined.
    if (changed) {
        word.text.clear();
        for (const OcrChar& c : word.chars) {
            word.text += c.text;
        }
    }
}

} // namespace kestrona::ocr
