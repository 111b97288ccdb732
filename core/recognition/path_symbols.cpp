// Finding diameter, degree and parenthesis signs drawn as segment chains.
#include "core/recognition/path_symbols.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_shapes.h"
#include "core/recognition/drawn_sign_atoms.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Recognises signs drawn as short strokes by joining segment ends into chains, fitting a circle to
// each chain and comparing the shape with the text beside it. The entry point builds the chains
// once, then looks for closed circles (diameter and degree), paired arcs (parentheses) and, last,
// stems with a bar and arrowhead (depth). The set of consumed line ids and the flags for used
// chains tell later steps what earlier ones took. Size limits scale with the neighbouring text, so
// a shape without text beside it gives no sign.
constexpr double PI = 3.14159265358979323846;

using Chain = DrawnChain;

// Segments of a drawn sign are short against the text beside it.
constexpr double MAX_PIECE_TEXT_RATIO = 0.3;
// Diameter sign, in text sizes and circle diameters.
constexpr double DIAMETER_MIN_SIZE = 0.4;
constexpr double DIAMETER_MAX_SIZE = 1.2;
constexpr double SLASH_MIN_LENGTH = 1.1;
constexpr double SLASH_MAX_LENGTH = 1.9;
constexpr double SLASH_CENTRE_OFFSET = 0.25; // radii
constexpr double SLASH_MIN_LEAN_DEG = 50.0;
// Other CAD styles (diameter_styles): a slash that ends at the ring, or leans further.
constexpr double STYLES_SLASH_MIN_LENGTH = 0.9;
constexpr double STYLES_SLASH_MIN_LEAN_DEG = 40.0;
constexpr double SLASH_MAX_LEAN_DEG = 85.0;
constexpr double DIAMETER_MAX_GAP = 1.0;
constexpr double ROW_CENTRE_TOLERANCE = 0.4;

// Degree sign, in text sizes.
constexpr double DEGREE_MIN_SIZE = 0.15;
constexpr double DEGREE_MAX_SIZE = 0.45;
// A negative gap is an overlap: at text size 10 the circle may start up to 1.5 points before the
// number's right edge and at most 5 points after it.
constexpr double DEGREE_MIN_GAP = -0.15;
constexpr double DEGREE_MAX_GAP = 0.5;

// Depth sign: stem length in text sizes; bar and arrowhead strokes in stem lengths.
constexpr double DEPTH_MIN_SIZE = 0.4;
constexpr double DEPTH_MAX_SIZE = 1.1;
constexpr double DEPTH_AXIS_TOLERANCE_DEG = 10.0;
constexpr double DEPTH_JOIN_RATIO = 0.08;
constexpr double DEPTH_BAR_MIN = 0.5;
constexpr double DEPTH_BAR_MAX = 1.5;
constexpr double DEPTH_HEAD_MIN = 0.3;
constexpr double DEPTH_HEAD_MAX = 1.0;
constexpr double DEPTH_MAX_GAP = 1.0;
// More segment ends near a stem's tip (or middles near its top) than this: a hatch.
constexpr int DEPTH_MAX_CROWD = 32;

// Parentheses, in text sizes.
constexpr double PAREN_MIN_SPAN = 0.8;
constexpr double PAREN_MAX_SPAN = 1.8;
constexpr double PAREN_MAX_DEPTH = 0.5; // horizontal extent over vertical span
constexpr double PAREN_MIN_GAP = -0.1;
constexpr double PAREN_MAX_GAP = 0.6;

bool is_digit_char(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool starts_with_digit(const Atom& a) {
    const std::u32string s = trimmed_value(a);
    return !s.empty() && is_digit_char(s.front());
}

bool ends_with_digit(const Atom& a) {
    const std::u32string s = trimmed_value(a);
    return !s.empty() && is_digit_char(s.back());
}

// A raised degree circle gets the full height of its number instead of its own small box. A
// reversed extent gives width 0 rather than a negative one.
Atom sign_atom(const char* value, double x0, double x1, const Atom& beside, int page_index) {
    Atom a;
    a.kind = AtomKind::Symbol;
    a.value = value;
    a.x = x0;
    a.w = std::max(x1 - x0, 0.0);
    a.y = beside.y;
    a.h = beside.h;
    a.angle = 0.0;
    a.page = page_index;
    a.font_size = typo_size(beside);
    return a;
}

bool on_row(const Atom& text, double cy) {
    return std::abs(cy - text.cy()) <= ROW_CENTRE_TOLERANCE * typo_size(text);
}

// The text atoms of a pass filed by their boxes; ids are positions in `atoms`.
struct TextIndex {
    const std::vector<Atom>& atoms;
    std::vector<int> text_ids; // grid id -> atom position
    GridIndex grid;
    double max_size = 0.0;

    TextIndex(const std::vector<Atom>& all, double largest) : atoms(all), max_size(largest) {
        std::vector<BBox> boxes;
        for (int i = 0; i < static_cast<int>(all.size()); ++i) {
            if (all[i].is_text()) {
                text_ids.push_back(i);
                boxes.push_back(ordered_bbox(all[i].bbox()));
            }
        }
        grid = GridIndex(std::move(boxes), 2.0 * largest);
    }

    // The text atoms whose boxes meet `area`, in list order.
    std::vector<const Atom*> near(const BBox& area) const {
        std::vector<const Atom*> out;
        for (int id : grid.query(area)) {
            out.push_back(&atoms[static_cast<std::size_t>(text_ids[static_cast<std::size_t>(id)])]);
        }
        return out;
    }
};

// The segments of a pass filed by their boxes.
GridIndex segment_index(const std::vector<LineSegment>& lines, double cell) {
    std::vector<BBox> boxes;
    boxes.reserve(lines.size());
    for (const LineSegment& l : lines) {
        boxes.push_back(ordered_bbox({l.p1.x, l.p1.y, l.p2.x, l.p2.y}));
    }
    return GridIndex(std::move(boxes), cell);
}

// Free straight strokes through the chain's centre, at least `min_length` long,
// lines parallel to one already counted (drawn twice) counted once.
std::vector<int> strokes_through(const Chain& c, const std::vector<LineSegment>& lines,
                                 const GridIndex& segments, const LineIdSet& consumed,
                                 const std::vector<bool>& in_chain, double min_length) {
    std::vector<int> out;
    std::vector<double> directions;
    // A stroke passing within SLASH_CENTRE_OFFSET radii of the centre meets the square
    // of that half-width around it.
    const double reach = SLASH_CENTRE_OFFSET * c.radius;
    const BBox around{c.centre.x - reach, c.centre.y - reach, c.centre.x + reach, c.centre.y + reach};
    for (int i : segments.query(around)) {
        const LineSegment& l = lines[i];
        if (in_chain[i] || !l.lid || consumed.count(*l.lid) != 0) {
            continue;
        }
        const double len = seg_length(l);
        if (len < min_length) {
            continue;
        }
        const double ux = (l.p2.x - l.p1.x) / len, uy = (l.p2.y - l.p1.y) / len;
        const double t = (c.centre.x - l.p1.x) * ux + (c.centre.y - l.p1.y) * uy;
        const double off = std::abs((c.centre.x - l.p1.x) * uy - (c.centre.y - l.p1.y) * ux);
        const double past = std::min(0.9 * c.radius, 0.45 * min_length); // from the centre to an end
        if (off > SLASH_CENTRE_OFFSET * c.radius || t < past || t > len - past) {
            continue;
        }
        double dir = std::atan2(uy, ux);
        if (dir < 0.0) {
            dir += PI;
        }
        const bool repeat = std::any_of(directions.begin(), directions.end(), [&](double d) {
            const double diff = std::abs(d - dir);
            return std::min(diff, PI - diff) < 5.0 * PI / 180.0;
        });
        if (!repeat) {
            directions.push_back(dir);
            out.push_back(i);
        }
    }
    return out;
}

// Lean of a stroke from the reading direction, degrees in [0, 180): 90 upright,
// below 90 leaning forward like "/".
double lean_deg(const LineSegment& l) {
    double dx = l.p2.x - l.p1.x, dy = l.p1.y - l.p2.y; // y up
    // Turning the stroke to point upwards, or right if level, makes the result the same for either
    // drawing order. From (0, 10) to (5, 0) dx is 5 and dy 10, about 63 degrees; drawn in reverse
    // they are -5 and -10, are flipped and give the same angle.
    if (dy < 0.0 || (dy == 0.0 && dx < 0.0)) {
        dx = -dx;
        dy = -dy;
    }
    return std::atan2(dy, dx) * 180.0 / PI;
}

// Reads the ids unchecked, which holds because short_chains admits only lines that have one.
void consume(const Chain& c, const std::vector<LineSegment>& lines, LineIdSet& consumed) {
    for (int i : c.members) {
        consumed.insert(*lines[i].lid);
    }
}

// The text right after (or before) the shape: on its row, starting within the gap
// limits of the shape's edge, the nearest first.
const Atom* text_beside(const TextIndex& texts, double edge, double cy, bool after, double min_gap,
                        double max_gap, bool (*accept)(const Atom&)) {
    const Atom* best = nullptr;
    double best_gap = 0.0;
    // Every text the limits let through lies in this strip (sizes at most max_size).
    const double m = texts.max_size;
    const double lo = std::min(min_gap, 0.0) * m, hi = std::max(max_gap, 0.0) * m;
    const BBox strip =
        after ? BBox{edge + lo, cy - ROW_CENTRE_TOLERANCE * m, edge + hi, cy + ROW_CENTRE_TOLERANCE * m}
              : BBox{edge - hi, cy - ROW_CENTRE_TOLERANCE * m, edge - lo, cy + ROW_CENTRE_TOLERANCE * m};
    for (const Atom* candidate : texts.near(strip)) {
        const Atom& t = *candidate;
        if (!t.is_text() || !accept(t) || !on_row(t, cy)) {
            continue;
        }
        const double size = typo_size(t);
        const double gap = after ? t.x0() - edge : edge - t.x1();
        if (gap < min_gap * size || gap > max_gap * size) {
            continue;
        }
        if (!best || gap < best_gap) {
            best = &t;
            best_gap = gap;
        }
    }
    return best;
}

bool any_text(const Atom&) {
    return true;
}

bool near(const SegmentPoint& a, const SegmentPoint& b, double eps) {
    return std::hypot(a.x - b.x, a.y - b.y) <= eps;
}

// Depth signs: a stem across the reading direction, a bar centred on its upper end
// and an open arrowhead of two strokes meeting at its lower end.
void find_depth_signs(const std::vector<LineSegment>& lines, const TextIndex& text_atoms, int page_index,
                      double max_size, LineIdSet& consumed, std::vector<Atom>& out) {
    auto free_line = [&](int i) { return lines[i].lid && consumed.count(*lines[i].lid) == 0; };
    const int n = static_cast<int>(lines.size());
    // A bar has its middle near the stem's top, a head stroke an end near its tip.
    std::vector<BBox> ends;
    std::vector<BBox> middles;
    ends.reserve(2 * lines.size());
    middles.reserve(lines.size());
    for (const LineSegment& l : lines) {
        ends.push_back(point_box(l.p1.x, l.p1.y));
        ends.push_back(point_box(l.p2.x, l.p2.y));
        middles.push_back(point_box((l.p1.x + l.p2.x) / 2.0, (l.p1.y + l.p2.y) / 2.0));
    }
    const double cell = DEPTH_MAX_SIZE * max_size * DEPTH_JOIN_RATIO * 4.0;
    const GridIndex end_grid(std::move(ends), cell);
    const GridIndex middle_grid(std::move(middles), cell);
    std::vector<int> seen(lines.size(), -1); // the stem that last looked at a segment
    for (int s = 0; s < n; ++s) {
        if (!free_line(s)) {
            continue;
        }
        const LineSegment& stem = lines[s];
        const double len = seg_length(stem);
        const double lean = lean_deg(stem);
        if (!(len > 0.0) || len > DEPTH_MAX_SIZE * max_size || lean < 90.0 - DEPTH_AXIS_TOLERANCE_DEG ||
            lean > 90.0 + DEPTH_AXIS_TOLERANCE_DEG) {
            continue;
        }
        const SegmentPoint top = stem.p1.y <= stem.p2.y ? stem.p1 : stem.p2;
        const SegmentPoint tip = stem.p1.y <= stem.p2.y ? stem.p2 : stem.p1;
        const double eps = DEPTH_JOIN_RATIO * len;
        // The bar is the first segment (in list order) that fits as one; every other
        // fitting head stroke is one.
        int bar = -1;
        std::vector<int> head;
        int crowd = 0;
        const auto bar_fits = [&](int k) {
            const LineSegment& l = lines[k];
            const double kl = seg_length(l);
            const double kl_lean = lean_deg(l);
            const SegmentPoint mid{(l.p1.x + l.p2.x) / 2.0, (l.p1.y + l.p2.y) / 2.0};
            return (kl_lean <= DEPTH_AXIS_TOLERANCE_DEG || kl_lean >= 180.0 - DEPTH_AXIS_TOLERANCE_DEG) &&
                   kl >= DEPTH_BAR_MIN * len && kl <= DEPTH_BAR_MAX * len && near(mid, top, 2.0 * eps);
        };
        const auto head_fits = [&](int k) {
            const LineSegment& l = lines[k];
            const double kl = seg_length(l);
            const bool at_tip = near(l.p1, tip, eps) || near(l.p2, tip, eps);
            const SegmentPoint other = near(l.p1, tip, eps) ? l.p2 : l.p1;
            return at_tip && kl >= DEPTH_HEAD_MIN * len && kl <= DEPTH_HEAD_MAX * len &&
                   other.y < tip.y - 0.2 * kl;
        };
        // A point where many segments end or have their middle is a hatch or a star,
        // not a depth sign.
        const auto look = [&](int k) {
            if (++crowd > DEPTH_MAX_CROWD) {
                return false;
            }
            if (k == s || seen[k] == s || !free_line(k)) {
                return true;
            }
            seen[k] = s;
            if (bar_fits(k) && (bar < 0 || k < bar)) {
                if (bar >= 0 && head_fits(bar)) {
                    head.push_back(bar);
                }
                bar = k;
            } else if (head_fits(k)) {
                head.push_back(k);
            }
            return true;
        };
        const double r = 2.0 * eps;
        if (!middle_grid.visit({top.x - r, top.y - r, top.x + r, top.y + r}, look) ||
            !end_grid.visit({tip.x - eps, tip.y - eps, tip.x + eps, tip.y + eps},
                            [&](int e) { return look(e / 2); })) {
            continue;
        }
        std::sort(head.begin(), head.end());
        if (bar < 0 || head.size() != 2) {
            continue;
        }
        const auto side = [&](int k) {
            const LineSegment& l = lines[k];
            const SegmentPoint other = near(l.p1, tip, eps) ? l.p2 : l.p1;
            return other.x - tip.x;
        };
        if (side(head[0]) * side(head[1]) >= 0.0) {
            continue;
        }
        BBox box{tip.x, std::min(top.y, tip.y), tip.x, std::max(top.y, tip.y)};
        for (int k : {s, bar, head[0], head[1]}) {
            for (const SegmentPoint& p : {lines[k].p1, lines[k].p2}) {
                box = BBox{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                           std::max(box.y1, p.y)};
            }
        }
        const double cy = (box.y0 + box.y1) / 2.0;
        const Atom* beside = text_beside(text_atoms, box.x1, cy, true, -0.2, DEPTH_MAX_GAP, any_text);
        if (!beside) {
            beside = text_beside(text_atoms, box.x0, cy, false, -0.2, DEPTH_MAX_GAP, any_text);
        }
        if (!beside || len < DEPTH_MIN_SIZE * typo_size(*beside) ||
            len > DEPTH_MAX_SIZE * typo_size(*beside)) {
            continue;
        }
        out.push_back(sign_atom("↧", box.x0, box.x1, *beside, page_index));
        for (int k : {s, bar, head[0], head[1]}) {
            consumed.insert(*lines[k].lid);
        }
    }
}

} // namespace

std::vector<Atom> detect_drawn_symbols(const std::vector<LineSegment>& lines,
                                       const std::vector<Atom>& text_atoms, int page_index,
                                       LineIdSet& consumed, bool diameter_styles) {
    std::vector<Atom> out;
    const double slash_min_length = diameter_styles ? STYLES_SLASH_MIN_LENGTH : SLASH_MIN_LENGTH;
    const double slash_min_lean = diameter_styles ? STYLES_SLASH_MIN_LEAN_DEG : SLASH_MIN_LEAN_DEG;
    const double max_size = largest_text_size(text_atoms);
    if (!(max_size > 0.0) || lines.empty()) {
        return out;
    }
    const std::vector<Chain> chains = short_chains(lines, consumed, MAX_PIECE_TEXT_RATIO * max_size);
    std::vector<bool> used(chains.size(), false);
    const TextIndex texts(text_atoms, max_size);
    const GridIndex segments = segment_index(lines, max_size);
    std::vector<bool> in_chain(lines.size(), false);

    // Diameter signs and degree signs: closed circles.
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        if (!c.round || c.coverage_deg < CLOSED_COVERAGE_DEG ||
            static_cast<int>(c.members.size()) < MIN_CIRCLE_PIECES) {
            continue;
        }
        const double d = 2.0 * c.radius;
        for (int i : c.members) {
            in_chain[i] = true;
        }
        const std::vector<int> strokes =
            strokes_through(c, lines, segments, consumed, in_chain, slash_min_length * d);
        for (int i : c.members) {
            in_chain[i] = false;
        }
        if (strokes.size() == 1) {
            const LineSegment& slash = lines[strokes.front()];
            const double len = seg_length(slash);
            const double lean = lean_deg(slash);
            if (len > SLASH_MAX_LENGTH * d || lean < slash_min_lean || lean > SLASH_MAX_LEAN_DEG) {
                continue;
            }
            const Atom* next =
                text_beside(texts, c.box.x1, c.centre.y, true, -0.2, DIAMETER_MAX_GAP, starts_with_digit);
            if (!next || d < DIAMETER_MIN_SIZE * typo_size(*next) ||
                d > DIAMETER_MAX_SIZE * typo_size(*next)) {
                continue;
            }
            out.push_back(sign_atom("φ", c.box.x0, c.box.x1, *next, page_index));
            consume(c, lines, consumed);
            consumed.insert(*slash.lid);
            used[k] = true;
        } else if (strokes.empty()) {
            // The number the raised sign follows: it ends with a digit, and the circle's
            // centre lies in its upper half.
            const Atom* before = nullptr;
            // Its right edge lies within the gap limits left of the circle (sizes at
            // most max_size), its box around the circle's centre height.
            const BBox strip{c.box.x0 - DEGREE_MAX_GAP * max_size, c.centre.y,
                             c.box.x0 - DEGREE_MIN_GAP * max_size, c.centre.y};
            for (const Atom* candidate : texts.near(strip)) {
                const Atom& t = *candidate;
                const double size = typo_size(t);
                const double gap = c.box.x0 - t.x1();
                if (t.is_text() && ends_with_digit(t) && gap >= DEGREE_MIN_GAP * size &&
                    gap <= DEGREE_MAX_GAP * size && c.centre.y < t.cy() && c.centre.y > t.y0() &&
                    (!before || gap < c.box.x0 - before->x1())) {
                    before = &t;
                }
            }
            if (!before || c.centre.y >= before->cy() || c.centre.y <= before->y0()) {
                continue;
            }
            const double size = typo_size(*before);
            if (d < DEGREE_MIN_SIZE * size || d > DEGREE_MAX_SIZE * size) {
                continue;
            }
            out.push_back(sign_atom("°", c.box.x0, c.box.x1, *before, page_index));
            consume(c, lines, consumed);
            used[k] = true;
        }
    }

    // Parentheses: shallow arcs in pairs around a run of text on one row.
    struct Arc {
        std::size_t chain;
        const Atom* text;
        bool opening;
    };
    std::vector<Arc> arcs;
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        if (used[k] || !c.round || c.coverage_deg < MIN_ARC_COVERAGE_DEG ||
            c.coverage_deg > MAX_ARC_COVERAGE_DEG) {
            continue;
        }
        const double span = c.box.height();
        if (c.box.width() > PAREN_MAX_DEPTH * span) {
            continue;
        }
        const double mid_y = (c.box.y0 + c.box.y1) / 2.0;
        const bool opening = c.centre.x > c.box.x1; // bulges to the left
        const bool closing = c.centre.x < c.box.x0;
        if (!opening && !closing) {
            continue;
        }
        const Atom* t =
            opening ? text_beside(texts, c.box.x1, mid_y, true, PAREN_MIN_GAP, PAREN_MAX_GAP, any_text)
                    : text_beside(texts, c.box.x0, mid_y, false, PAREN_MIN_GAP, PAREN_MAX_GAP, any_text);
        if (!t || span < PAREN_MIN_SPAN * typo_size(*t) || span > PAREN_MAX_SPAN * typo_size(*t)) {
            continue;
        }
        arcs.push_back({k, t, opening});
    }
    for (const Arc& open : arcs) {
        if (!open.opening || used[open.chain]) {
            continue;
        }
        for (const Arc& close : arcs) {
            if (close.opening || used[close.chain] || used[open.chain]) {
                continue;
            }
            const Chain& a = chains[open.chain];
            const Chain& b = chains[close.chain];
            if (b.box.x0 <= a.box.x1 || !on_row(*open.text, close.text->cy()) ||
                close.text->x1() < open.text->x0()) {
                continue;
            }
            out.push_back(sign_atom("(", a.box.x0, a.box.x1, *open.text, page_index));
            out.push_back(sign_atom(")", b.box.x0, b.box.x1, *close.text, page_index));
            consume(a, lines, consumed);
            consume(b, lines, consumed);
            used[open.chain] = true;
            used[close.chain] = true;
        }
    }
    find_depth_signs(lines, texts, page_index, max_size, consumed, out);
    return out;
}

} // namespace kestrona
