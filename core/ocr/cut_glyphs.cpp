// Cut glyphs whitened: a flood of ink from each border pixel, kept or whitened by
// the size of what it reached.
#include "core/ocr/cut_glyphs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {

namespace {

// Whitens the pieces of erase_cut_glyphs; their boxes.
// Whether the piece lies within one of `kept` (glyphs the edge cuts that lie mostly
// inside the box).
bool within_kept(const InkBlob& piece, const std::vector<InkBlob>& kept) {
    return std::any_of(kept.begin(), kept.end(), [&](const InkBlob& k) {
        return piece.x0 >= k.x0 - 1 && piece.y0 >= k.y0 - 1 && piece.x1 <= k.x1 + 1 && piece.y1 <= k.y1 + 1;
    });
}

std::vector<InkBlob> whiten_cut_pieces(pdf::GrayImage& image, int max_size,
                                       const std::vector<InkBlob>& kept = {}) {
    std::vector<InkBlob> erased;
    const int w = image.width;
    const int h = image.height;
    if (w <= 0 || h <= 0) {
        return erased;
    }
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    auto ink = [&](int x, int y) { return image.at(x, y) < INK_LEVEL; };
    std::vector<std::size_t> piece;
    std::vector<std::pair<int, int>> stack;
    auto flood = [&](int sx, int sy) {
        if (!ink(sx, sy) || seen[index(sx, sy)] != 0) {
            return;
        }
        piece.clear();
        stack.assign(1, {sx, sy});
        seen[index(sx, sy)] = 1;
        int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            piece.push_back(index(x, y));
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && seen[index(nx, ny)] == 0 && ink(nx, ny)) {
                        seen[index(nx, ny)] = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
        }
        const InkBlob box{x0, y0, x1 + 1, y1 + 1, static_cast<int>(piece.size())};
        if (x1 - x0 + 1 <= max_size && y1 - y0 + 1 <= max_size && !within_kept(box, kept)) {
            for (std::size_t i : piece) {
                image.pixels[i] = 255;
            }
            erased.push_back({x0, y0, x1 + 1, y1 + 1, static_cast<int>(piece.size())});
        }
    };
    for (int x = 0; x < w; ++x) {
        flood(x, 0);
        flood(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        flood(0, y);
        flood(w - 1, y);
    }
    return erased;
}

// The extent of a box along the row and across it.
struct Span {
    int from = 0;
    int to = 0;
};
Span along(const InkBlob& b, bool along_x) {
    return along_x ? Span{b.x0, b.x1} : Span{b.y0, b.y1};
}
Span across(const InkBlob& b, bool along_x) {
    return along_x ? Span{b.y0, b.y1} : Span{b.x0, b.x1};
}

void whiten(pdf::GrayImage& image, const InkBlob& b) {
    for (int y = std::max(0, b.y0); y < std::min(image.height, b.y1); ++y) {
        for (int x = std::max(0, b.x0); x < std::min(image.width, b.x1); ++x) {
            if (image.at(x, y) < INK_LEVEL) {
                image.at(x, y) = 255;
            }
        }
    }
}

// The letter-sized blob next to `from` along the row on the side `sense` (+1: on
// past its end, -1: before its start), level with it across the row, within `gap`
// pixels; none: -1.
int next_letter(const std::vector<InkBlob>& letters, const InkBlob& from, int sense, bool along_x,
                double gap) {
    const Span a = along(from, along_x);
    const Span c = across(from, along_x);
    int best = -1;
    double nearest = gap;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Span la = along(letters[i], along_x);
        const Span lc = across(letters[i], along_x);
        const double space = sense > 0 ? la.from - a.to : a.from - la.to;
        const int shared = std::min(c.to, lc.to) - std::max(c.from, lc.from);
        const int smaller = std::min(c.to - c.from, lc.to - lc.from);
        if (space >= -1.0 && space <= nearest && shared >= CUT_WORD_LEVEL * smaller) {
            nearest = space;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// True when ink of `blobs` lies next to `from` along the row on the side `sense`
// within `space` pixels and across the row beside it.
bool ink_next(const std::vector<InkBlob>& blobs, const InkBlob& from, int sense, bool along_x, double space,
              double speck) {
    const Span a = along(from, along_x);
    const Span c = across(from, along_x);
    return std::any_of(blobs.begin(), blobs.end(), [&](const InkBlob& b) {
        const Span ba = along(b, along_x);
        const Span bc = across(b, along_x);
        const double gap = sense > 0 ? ba.from - a.to : a.from - ba.to;
        const bool beside = std::min(c.to, bc.to) > std::max(c.from, bc.from);
        return std::max(b.width(), b.height()) >= speck && gap >= 0.0 && gap <= space && beside;
    });
}

} // namespace

int erase_cut_glyphs(pdf::GrayImage& image, int max_size) {
    return static_cast<int>(whiten_cut_pieces(image, max_size).size());
}

int erase_cut_words(pdf::GrayImage& image, int max_size, double letter_px, bool along_x,
                    const std::vector<InkBlob>& beyond, const std::vector<InkBlob>& mostly_inside) {
    std::vector<InkBlob> cut = whiten_cut_pieces(image, max_size, mostly_inside);
    int erased = static_cast<int>(cut.size());
    cut.insert(cut.end(), beyond.begin(), beyond.end());
    if (cut.empty() || !(letter_px > 0.0)) {
        return erased;
    }
    std::vector<InkBlob> letters;
    const std::vector<InkBlob> all = ink_blobs(image);
    for (const InkBlob& b : all) {
        const int size = std::max(b.width(), b.height());
        if (size <= CUT_WORD_MAX * letter_px && size >= CUT_WORD_MIN * letter_px) {
            letters.push_back(b);
        }
    }
    const double gap = CUT_WORD_GAP * letter_px;
    const int end = along_x ? image.width : image.height;
    for (const InkBlob& piece : cut) {
        const Span a = along(piece, along_x);
        // The word runs on from the edge that cut it, into the box.
        int sense = 0;
        if (a.from <= 0 && a.to < end) {
            sense = 1;
        } else if (a.to >= end && a.from > 0) {
            sense = -1;
        }
        if (a.to <= 0 || a.from >= end) {
            sense = a.to <= 0 ? 1 : -1; // a glyph beyond the edge
        }
        if (sense == 0) {
            continue; // cut across the row: no word of this row runs on from it
        }
        std::vector<int> word;
        InkBlob at = piece;
        int next = next_letter(letters, at, sense, along_x, gap);
        while (next >= 0 && static_cast<int>(word.size()) <= CUT_WORD_GLYPHS) {
            word.push_back(next);
            at = letters[static_cast<std::size_t>(next)];
            next = next_letter(letters, at, sense, along_x, gap);
        }
        if (word.empty() || static_cast<int>(word.size()) > CUT_WORD_GLYPHS ||
            ink_next(all, at, sense, along_x, CUT_WORD_SPACE * letter_px, CUT_WORD_SPECK * letter_px)) {
            continue;
        }
        for (int i : word) {
            whiten(image, letters[static_cast<std::size_t>(i)]);
            ++erased;
        }
    }
    return erased;
}

} // namespace kestrona::ocr
