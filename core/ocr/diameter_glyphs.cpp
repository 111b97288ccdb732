// The diameter sign told from the holes of a run's glyphs and put into its text.
#include "core/ocr/diameter_glyphs.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <string_view>

namespace kestrona::ocr {
namespace {

constexpr double SPECK_SHARE = 1.0 / 250.0; // a hole smaller than this share of h² is a speck
constexpr double LIKE_SIZE = 0.3;           // the smaller hole of a split ring is at least this share
constexpr double ACROSS = 0.6;              // their centres apart across at least this share of up and down
constexpr double MIN_REACH = 3.0;           // pixels a stroke reaches past a ring at least
constexpr double LEVEL = 0.5;               // their heights shared at least this much
constexpr double LEVEL_PAST = 0.3;          // or this, with a stroke reaching past the ring
constexpr double FILL = 0.45;               // and fill at least this share of the box round them
constexpr double HOLE_SIZE = 0.03;          // each at least this share of the glyph's height squared
constexpr double ROUND = 0.65;              // the holes together at least this wide for their height
constexpr double ONE_STROKE = 1.15;         // ink between them at most this many ring strokes thick
constexpr double RING_HEIGHT = 0.6;         // a ring at least this share of the letter height
constexpr double BOWL_HOLE = 0.5;     // the hole of a 6's or 9's bowl spans at most this share of its height
constexpr double BOWL_END = 0.62;     // and ends within this share of it from its top (9) or bottom (6)
constexpr double O_HOLE = 0.15;       // the hole of a plain ring at least this share of its box
constexpr int MANY_SPECKS = 3;        // a glyph broken into this many pieces or more
constexpr int CLOSE_PX = 2;           // gaps this many pixels wide closed in a broken ring
constexpr std::size_t MAX_PIECES = 5; // a broken ring of at most this many blobs
constexpr double BROKEN_WIDTH = 1.3;  // letter heights wide at most
constexpr double BROKEN_HEIGHT = 0.8; // and at least this tall
constexpr double BROKEN_NARROW = 0.4; // and this wide
constexpr double BEYOND = 0.5;        // a character's box past a ring by this share of its width reads more
constexpr double RING_END =
    0.25; // a character over a ring alone ends at most this share of its width past it

struct Mask {
    int w = 0, h = 0;
    std::vector<unsigned char> ink; // the blob's own ink
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && ink[static_cast<std::size_t>(y) * w + x] != 0;
    }
};

// The largest 8-connected piece of ink inside the blob's box: the blob itself,
// without a neighbour's ink that reaches into its box.
Mask blob_mask(const pdf::GrayImage& image, const InkBlob& g) {
    Mask m;
    m.w = g.width();
    m.h = g.height();
    const std::size_t n =
        static_cast<std::size_t>(std::max(0, m.w)) * static_cast<std::size_t>(std::max(0, m.h));
    m.ink.assign(n, 0);
    std::vector<int> label(n, 0);
    auto inked = [&](int x, int y) {
        const int ix = g.x0 + x, iy = g.y0 + y;
        return ix >= 0 && iy >= 0 && ix < image.width && iy < image.height && image.at(ix, iy) < INK_LEVEL;
    };
    int best = 0, best_size = 0, next = 0;
    std::vector<int> stack;
    for (int start = 0; start < static_cast<int>(n); ++start) {
        if (label[start] != 0 || !inked(start % m.w, start / m.w)) {
            continue;
        }
        ++next;
        int size = 0;
        label[start] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++size;
            const int x = i % m.w, y = i / m.w;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= m.w || ny >= m.h) {
                        continue;
                    }
                    const int j = ny * m.w + nx;
                    if (label[j] == 0 && inked(nx, ny)) {
                        label[j] = next;
                        stack.push_back(j);
                    }
                }
            }
        }
        if (size > best_size) {
            best_size = size;
            best = next;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        m.ink[i] = label[i] == best && best != 0 ? 1 : 0;
    }
    return m;
}

// A hole of a glyph (white that cannot reach its box's edge) and its box.
struct Hole {
    int area = 0;
    double cx = 0.0, cy = 0.0; // centre of its pixels
};

struct HoleBox {
    Hole hole;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The holes of the mask, larger than a speck, largest first.
std::vector<HoleBox> mask_holes(const Mask& m) {
    const int w = m.w, h = m.h;
    std::vector<unsigned char> seen(static_cast<std::size_t>(std::max(0, w * h)), 0);
    std::vector<int> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return;
        }
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (!seen[i] && !m.at(x, y)) {
            seen[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    };
    auto flood = [&](HoleBox* box) {
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            if (box != nullptr) {
                ++box->hole.area;
                box->hole.cx += x + 0.5;
                box->hole.cy += y + 0.5;
                box->x0 = std::min(box->x0, x);
                box->y0 = std::min(box->y0, y);
                box->x1 = std::max(box->x1, x + 1);
                box->y1 = std::max(box->y1, y + 1);
            }
            push(x + 1, y);
            push(x - 1, y);
            push(x, y + 1);
            push(x, y - 1);
        }
    };
    // White reached from the box's edge is no hole.
    for (int i = 0; i < w * h; ++i) {
        const int x = i % w, y = i / w;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
            push(x, y);
        }
    }
    flood(nullptr);
    const int speck = std::max(2, static_cast<int>(SPECK_SHARE * h * h));
    std::vector<HoleBox> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (seen[i] || m.at(x, y)) {
                continue;
            }
            HoleBox b;
            b.x0 = x;
            b.y0 = y;
            push(x, y);
            flood(&b);
            if (b.hole.area >= speck) {
                b.hole.cx /= b.hole.area;
                b.hole.cy /= b.hole.area;
                out.push_back(b);
            }
        }
    }
    std::sort(out.begin(), out.end(),
              [](const HoleBox& a, const HoleBox& b) { return a.hole.area > b.hole.area; });
    return out;
}

// The ink met along the line from (x0, y0) to (x1, y1), in pixels of its length.
double ink_along(const Mask& m, double x0, double y0, double x1, double y1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0)));
    int inked = 0;
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        inked += m.at(static_cast<int>(std::floor(x0 + t * (x1 - x0))),
                      static_cast<int>(std::floor(y0 + t * (y1 - y0))))
                     ? 1
                     : 0;
    }
    return inked * length / (steps + 1);
}

// The typical stroke width of the mask: twice its ink over its edge pixels (a
// stroke w wide and L long has about 2L of them).
double mask_stroke(const Mask& m) {
    int ink = 0, edge = 0;
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            if (!m.at(x, y)) {
                continue;
            }
            ++ink;
            edge += !m.at(x + 1, y) || !m.at(x - 1, y) || !m.at(x, y + 1) || !m.at(x, y - 1) ? 1 : 0;
        }
    }
    return edge == 0 ? 0.0 : 2.0 * ink / edge;
}

// True when ink reaches out past the ring round the two holes: the glyph is wider
// or taller than their box and the ring's own strokes beside them by at least
// such a stroke (the slash of Ø, the stem of φ; a slashed
// zero's slash stays inside).
bool reaches_past_ring(const Mask& m, const HoleBox& a, const HoleBox& b) {
    const int x0 = std::min(a.x0, b.x0), y0 = std::min(a.y0, b.y0);
    const int w = std::max(a.x1, b.x1) - x0, h = std::max(a.y1, b.y1) - y0;
    auto row_ink = [&](int y, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x) {
            n += m.at(x, y) ? 1 : 0;
        }
        return n;
    };
    auto column_ink = [&](int x, int from, int to) {
        int n = 0;
        for (int y = from; y < to; ++y) {
            n += m.at(x, y) ? 1 : 0;
        }
        return n;
    };
    // The ring's strokes on the rows and columns through the holes' centres.
    int left = 0, right = 0, top = 0, bottom = 0;
    for (const HoleBox* hole : {&a, &b}) {
        const int cx = static_cast<int>(hole->hole.cx), cy = static_cast<int>(hole->hole.cy);
        left = std::max(left, row_ink(cy, 0, x0));
        right = std::max(right, row_ink(cy, x0 + w, m.w));
        top = std::max(top, column_ink(cx, 0, y0));
        bottom = std::max(bottom, column_ink(cx, y0 + h, m.h));
    }
    const double reach = std::max(MIN_REACH, static_cast<double>(std::max({left, right, top, bottom})));
    return m.w - w - left - right >= reach || m.h - h - top - bottom >= reach;
}

// `grown`: pixels the mask's strokes were made thicker by (closed_mask); the holes
// and strokes are measured as they were before.
bool split_ring_mask(const Mask& m, int grown = 0) {
    std::vector<HoleBox> holes = mask_holes(m);
    for (HoleBox& h : holes) {
        const double w = h.x1 - h.x0, hh = h.y1 - h.y0;
        h.hole.area = static_cast<int>(h.hole.area * (w + 2.0 * grown) * (hh + 2.0 * grown) / (w * hh));
        h.x0 -= grown;
        h.y0 -= grown;
        h.x1 += grown;
        h.y1 += grown;
    }
    if (holes.size() < 2) {
        return false;
    }
    const HoleBox& a = holes[0];
    const HoleBox& b = holes[1];
    if (holes.size() > 2 && holes[2].hole.area > LIKE_SIZE * b.hole.area) {
        return false; // a third hole of like size: ⊕, a letter pair
    }
    if (b.hole.area < LIKE_SIZE * a.hole.area) {
        return false;
    }
    const int uw = std::max(a.x1, b.x1) - std::min(a.x0, b.x0);
    const int uh = std::max(a.y1, b.y1) - std::min(a.y0, b.y0);
    const double stroke = std::max(1.0, mask_stroke(m) - 2.0 * grown);
    const bool past = reaches_past_ring(m, a, b);
    const double dx = b.hole.cx - a.hole.cx;
    const double dy = b.hole.cy - a.hole.cy;
    // One above the other: 8, B, g; a slash across a narrow ring leaves its halves
    // more up and down than across, but its stroke reaches past the ring.
    if (!past && std::abs(dx) < ACROSS * std::abs(dy)) {
        return false;
    }
    const int overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    if (overlap < (past ? LEVEL_PAST : LEVEL) * std::min(a.y1 - a.y0, b.y1 - b.y0)) {
        return false; // the halves of a ring stand level: holes at different heights are two glyphs' (26)
    }
    if (uw < ROUND * uh && !past) {
        return false; // a narrow oval: a slashed zero
    }
    const double fill = static_cast<double>(a.hole.area + b.hole.area) / (uw * uh);
    const int least = static_cast<int>(HOLE_SIZE * m.h * m.h);
    if (fill < FILL || b.hole.area < least) {
        return false; // pockets, not the halves of a disc
    }
    const double between = ink_along(m, a.hole.cx, a.hole.cy, b.hole.cx, b.hole.cy) - 2.0 * grown;
    const double ring = stroke;
    return ring > 0.0 && between <= ONE_STROKE * ring + 0.3; // one stroke between, not two rings' (%, 00)
}

const char* const DIAMETER_READINGS[] = {"Ø", "ø", "φ", "Φ", "⌀"};

bool reads_as_diameter(const std::string& t) {
    return std::find(std::begin(DIAMETER_READINGS), std::end(DIAMETER_READINGS), t) !=
           std::end(DIAMETER_READINGS);
}

// True when ink smaller than a letter (specks, not the run's marks) stands between
// x0 and x1.
bool specks_between(const TextRun& run, int x0, int x1) {
    int specks = 0;
    for (const InkBlob& b : run.blobs) {
        if (b.cx() > x0 && b.cx() < x1 && b.height() < RING_HEIGHT * run.letter_px) {
            ++specks;
        }
    }
    return specks >= MANY_SPECKS;
}

// All the ink inside the box, every stroke made CLOSE_PX thicker: the gaps of a
// pixel or two that thin strokes of a raster leave in a ring filled.
Mask closed_mask(const pdf::GrayImage& image, const InkBlob& g) {
    Mask m;
    m.w = g.width();
    m.h = g.height();
    m.ink.assign(static_cast<std::size_t>(m.w) * static_cast<std::size_t>(m.h), 0);
    auto inked = [&](int ix, int iy) {
        return ix >= g.x0 && iy >= g.y0 && ix < g.x1 && iy < g.y1 && ix < image.width && iy < image.height &&
               image.at(ix, iy) < INK_LEVEL;
    };
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            bool any = false;
            for (int dy = -CLOSE_PX; dy <= CLOSE_PX && !any; ++dy) {
                for (int dx = -CLOSE_PX; dx <= CLOSE_PX && !any; ++dx) {
                    any = inked(g.x0 + x + dx, g.y0 + y + dy);
                }
            }
            m.ink[static_cast<std::size_t>(y) * m.w + x] = any ? 1 : 0;
        }
    }
    return m;
}

// Rings broken into pieces (thin strokes of a raster): neighbouring blobs of the
// run, none a split ring itself, whose box together is letter-sized and whose ink,
// its gaps closed, is a split ring.
std::vector<InkBlob> broken_rings(const TextRun& run, const pdf::GrayImage& image) {
    std::vector<InkBlob> blobs = run.blobs;
    std::sort(blobs.begin(), blobs.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    std::vector<InkBlob> out;
    const double lp = run.letter_px;
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (!out.empty() && blobs[i].x0 < out.back().x1) {
            continue; // a piece of the ring found
        }
        InkBlob box = blobs[i];
        for (std::size_t j = i + 1; j < blobs.size() && j < i + MAX_PIECES; ++j) {
            const InkBlob& b = blobs[j];
            if (b.x0 > box.x1 + 2) {
                break; // pieces at most the gap closing closes apart
            }
            box = blob_hull({box, b});
            if (box.width() > BROKEN_WIDTH * lp) {
                break;
            }
            const bool sized = box.height() >= BROKEN_HEIGHT * lp && box.width() >= BROKEN_NARROW * lp;
            if (sized && !is_split_ring(image, blobs[i]) && !is_split_ring(image, b) &&
                split_ring_mask(closed_mask(image, box), CLOSE_PX)) {
                out.push_back(box);
                break;
            }
        }
    }
    return out;
}

struct Edit {
    std::size_t from = 0, to = 0; // bytes of the text replaced
    std::string with;
    bool first = false; // the text's first character
    InkBlob glyph;
};

// Characters that need not stand for a glyph of letter height: separators, dashes,
// ticks, and signs whose ink is smaller or in pieces (a ± of a plus over a bar).
// Left out of the matching, they cannot shift the glyphs after them onto the wrong
// characters.
bool is_mark(const std::string& t) {
    static const std::string_view MARKS[] = {".",  ",", "-", "_", "'", "`", "~", "°", ":", ";",
                                             "\"", "=", "^", "—", "·", "±", "+", "*", "×"};
    return std::find(std::begin(MARKS), std::end(MARKS), t) != std::end(MARKS);
}

// Characters a reader puts where a ring crossed by a stroke stands.
bool reads_as_ring(const std::string& t) {
    static const std::string_view READINGS[] = {"0", "O", "o", "D", "G", "Q", "B", "8", "9", "2", "6",
                                                "(", ")", "@", "%", "&", "a", "e", "c", "C", "g", "q"};
    return std::find(std::begin(READINGS), std::end(READINGS), t) != std::end(READINGS);
}

constexpr double SKIP = 1.0;        // a letter or a glyph left without its match
constexpr double SKIP_RING = 0.6;   // a ring the reader gave no character (it often does)
constexpr double PLACE = 0.2;       // per letter height between a character and its glyph
constexpr double FAR = 2.0;         // letter heights after which the distance counts no more
constexpr double UNLIKE_RING = 0.3; // a ring matched to a character it does not look like

// The glyph each letter stands for (-1: none), in order: the characters' boxes
// are only a hint (the reader's boxes drift by a glyph where it left one out).
std::vector<int> align(const std::vector<OcrChar>& chars, const std::vector<std::size_t>& letters,
                       const std::vector<InkBlob>& glyphs, const std::vector<bool>& ring, double letter_px) {
    const std::size_t n = letters.size(), m = glyphs.size();
    const double inf = 1e18;
    std::vector<double> cost((n + 1) * (m + 1), inf);
    std::vector<unsigned char> step((n + 1) * (m + 1), 0); // 1 match, 2 letter skipped, 3 glyph skipped
    auto cell = [&](std::size_t i, std::size_t j) -> std::size_t { return i * (m + 1) + j; };
    cost[cell(0, 0)] = 0.0;
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = 0; j <= m; ++j) {
            const double here = cost[cell(i, j)];
            if (here >= inf) {
                continue;
            }
            if (i < n && j < m) {
                const OcrChar& c = chars[letters[i]];
                const double d = std::abs((c.x0 + c.x1) / 2.0 - glyphs[j].cx()) / std::max(1.0, letter_px);
                double v = here + PLACE * std::min(d, FAR);
                if (ring[j] && !reads_as_ring(c.text) && !reads_as_diameter(c.text)) {
                    v += UNLIKE_RING;
                }
                if (v < cost[cell(i + 1, j + 1)]) {
                    cost[cell(i + 1, j + 1)] = v;
                    step[cell(i + 1, j + 1)] = 1;
                }
            }
            if (i < n && here + SKIP < cost[cell(i + 1, j)]) {
                cost[cell(i + 1, j)] = here + SKIP;
                step[cell(i + 1, j)] = 2;
            }
            if (j < m) {
                const double v = here + (ring[j] ? SKIP_RING : SKIP);
                if (v < cost[cell(i, j + 1)]) {
                    cost[cell(i, j + 1)] = v;
                    step[cell(i, j + 1)] = 3;
                }
            }
        }
    }
    std::vector<int> match(n, -1);
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        const unsigned char s = step[cell(i, j)];
        if (s == 1) {
            match[--i] = static_cast<int>(--j);
        } else if (s == 2) {
            --i;
        } else {
            --j;
        }
    }
    return match;
}

} // namespace

bool is_split_ring(const pdf::GrayImage& image, const InkBlob& glyph) {
    if (glyph.width() < 5 || glyph.height() < 6) {
        return false;
    }
    return split_ring_mask(blob_mask(image, glyph));
}

bool is_plain_ring(const pdf::GrayImage& image, const InkBlob& glyph) {
    const Mask m = blob_mask(image, glyph);
    const std::vector<HoleBox> holes = mask_holes(m);
    return holes.size() == 1 && holes[0].hole.area >= O_HOLE * glyph.width() * glyph.height() &&
           !reaches_past_ring(m, holes[0], holes[0]);
}

std::optional<char> tailed_ring_digit(const pdf::GrayImage& image, const InkBlob& glyph) {
    const Mask m = blob_mask(image, glyph);
    const std::vector<HoleBox> holes = mask_holes(m);
    if (holes.size() != 1 || m.h <= 0) {
        return std::nullopt;
    }
    const HoleBox& h = holes.front();
    const double top = static_cast<double>(h.y0) / m.h;
    const double bottom = static_cast<double>(h.y1) / m.h;
    if (bottom - top > BOWL_HOLE) {
        return std::nullopt; // a ring's hole, top to bottom
    }
    if (bottom <= BOWL_END) {
        return '9';
    }
    if (top >= 1.0 - BOWL_END) {
        return '6';
    }
    return std::nullopt;
}

// True when the reader gave every piece of ink a character: at least as many
// characters as blobs, a blob under or over another one counted with it (the bar
// of ±, the dots of a colon).
bool every_blob_read(const std::vector<OcrChar>& chars, const TextRun& run) {
    std::size_t pieces = 0;
    for (std::size_t k = 0; k < run.blobs.size(); ++k) {
        const InkBlob& b = run.blobs[k];
        const bool with_earlier = std::any_of(
            run.blobs.begin(), run.blobs.begin() + static_cast<std::ptrdiff_t>(k), [&](const InkBlob& o) {
                const int overlap = std::min(b.x1, o.x1) - std::max(b.x0, o.x0);
                return overlap * 2 >= std::min(b.width(), o.width()) && (o.y1 <= b.y0 || o.y0 >= b.y1);
            });
        pieces += with_earlier ? 0 : 1;
    }
    return chars.size() >= pieces;
}

std::string diameter_signs_in_run(const std::string& text, const std::vector<OcrChar>& chars,
                                  const TextRun& run, const pdf::GrayImage& image, OcrChar* first) {
    // Where each character stands in the text (spaces between words; an O the
    // reading made 0 still matches).
    std::vector<std::size_t> at;
    std::size_t p = 0;
    for (const OcrChar& c : chars) {
        while (p < text.size() && text[p] == ' ') {
            ++p;
        }
        const bool same = text.compare(p, c.text.size(), c.text) == 0 ||
                          ((c.text == "O" || c.text == "o") && p < text.size() && text[p] == '0');
        if (c.text.empty() || !same) {
            return text;
        }
        at.push_back(p);
        p += c.text.size();
    }
    if (text.find_first_not_of(' ', p) != std::string::npos) {
        return text;
    }
    std::vector<InkBlob> glyphs;
    const std::vector<InkBlob> broken = broken_rings(run, image);
    for (const InkBlob& b : run.blobs) {
        const bool piece = std::any_of(broken.begin(), broken.end(), [&](const InkBlob& r) {
            return b.x0 >= r.x0 && b.x1 <= r.x1 && b.y0 >= r.y0 && b.y1 <= r.y1;
        });
        if (b.height() >= RING_HEIGHT * run.letter_px && !piece) {
            glyphs.push_back(b);
        }
    }
    glyphs.insert(glyphs.end(), broken.begin(), broken.end());
    std::sort(glyphs.begin(), glyphs.end(),
              [](const InkBlob& a, const InkBlob& b) { return a.cx() < b.cx(); });
    std::vector<std::size_t> letters; // the characters that stand for a glyph of letter height
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (!is_mark(chars[i].text)) {
            letters.push_back(i);
        }
    }
    std::vector<bool> ring(glyphs.size());
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        ring[k] = is_split_ring(image, glyphs[k]) ||
                  std::any_of(broken.begin(), broken.end(), [&](const InkBlob& r) {
                      return r.x0 == glyphs[k].x0 && r.y0 == glyphs[k].y0 && r.x1 == glyphs[k].x1 &&
                             r.y1 == glyphs[k].y1;
                  });
    }
    if (std::find(ring.begin(), ring.end(), true) == ring.end() &&
        std::none_of(chars.begin(), chars.end(),
                     [](const OcrChar& c) { return reads_as_diameter(c.text); })) {
        return text;
    }
    const std::vector<int> match = align(chars, letters, glyphs, ring, run.letter_px);
    std::vector<Edit> edits;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const InkBlob& g = glyphs[k];
        int mine = -1;
        std::size_t next = letters.size(); // the first letter after the glyph
        for (std::size_t n = 0; n < letters.size(); ++n) {
            if (match[n] == static_cast<int>(k)) {
                mine = static_cast<int>(letters[n]);
            }
            if (match[n] > static_cast<int>(k) && next == letters.size()) {
                next = n;
            }
        }
        if (ring[k]) {
            // Letters matched to no glyph whose centre stands on the ring are pieces of
            // the sign read as characters of their own ("a)" for Ø).
            std::vector<std::size_t> pieces;
            for (std::size_t n = 0; n < letters.size(); ++n) {
                const OcrChar& c = chars[letters[n]];
                const double cx = (c.x0 + c.x1) / 2.0;
                if (match[n] < 0 && cx >= g.x0 && cx < g.x1) {
                    pieces.push_back(letters[n]);
                }
            }
            if (mine >= 0) {
                const OcrChar& c = chars[static_cast<std::size_t>(mine)];
                const bool sign = reads_as_diameter(c.text);
                const std::size_t i = static_cast<std::size_t>(mine);
                if (!sign && reads_as_ring(c.text)) {
                    // A character whose box reaches well past the ring over ink of no
                    // glyph of its own (one broken into specks) read that ink: the sign
                    // goes before it.
                    const bool beyond = c.x1 - g.x1 > BEYOND * g.width() && specks_between(run, g.x1, c.x1);
                    edits.push_back({at[i], beyond ? at[i] : at[i] + c.text.size(), "Ø", i == 0, g});
                }
                if (sign || reads_as_ring(c.text)) {
                    for (std::size_t piece : pieces) {
                        edits.push_back({at[piece], at[piece] + chars[piece].text.size(), "", false, g});
                    }
                }
                continue;
            }
            // The reader gave the sign no character: it goes before the next letter,
            // unless the reader put its own sign beside it.
            if (next == letters.size()) {
                continue;
            }
            const std::size_t i = letters[next];
            const bool beside =
                reads_as_diameter(chars[i].text) || (i > 0 && reads_as_diameter(chars[i - 1].text));
            // A character over the ring alone (its middle on it, its box ending with
            // it) where the reader gave every piece of ink a character is its guess at
            // the sign, not the next glyph's reading (a box that drifted over the ring).
            const OcrChar& c = chars[i];
            const double cx = (c.x0 + c.x1) / 2.0;
            const bool over =
                cx >= g.x0 && cx < g.x1 && c.x1 - g.x1 <= RING_END * g.width() && every_blob_read(chars, run);
            if (!beside) {
                edits.push_back({at[i], over ? at[i] + c.text.size() : at[i], "Ø", i == 0, g});
            }
            continue;
        }
        if (mine >= 0 && reads_as_diameter(chars[static_cast<std::size_t>(mine)].text) &&
            is_plain_ring(image, g)) {
            const std::size_t i = static_cast<std::size_t>(mine);
            edits.push_back({at[i], at[i] + chars[i].text.size(), "0", false, g});
        }
    }
    if (edits.empty()) {
        return text;
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
    std::string out = text;
    for (const Edit& e : edits) {
        out.replace(e.from, e.to - e.from, e.with);
        if (e.first && first != nullptr) {
            static_cast<PixelBox&>(*first) = {e.glyph.x0, e.glyph.y0, e.glyph.x1, e.glyph.y1};
            first->text = e.with;
        }
    }
    return out;
}

} // namespace kestrona::ocr
