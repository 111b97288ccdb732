// Characteristic signs drawn in the first cell of a tolerance frame, read by shape.
#include "core/recognition/drawn_characteristics.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_shapes.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;

// All lengths in frame heights H.
constexpr double MAX_CHAIN_PIECE = 0.25; // pieces of a drawn circle or arc
constexpr double MIN_STROKE = 0.04;      // shorter ink is dust (outline caps, dots)
constexpr double LONG_STROKE = 0.15;     // shorter strokes are only arrowhead parts
constexpr double SAME_LINE = 0.12;       // the two edges of a thick stroke lie this close
constexpr double MEET = 0.1;             // stroke ends that meet
constexpr double LEVEL_DEG = 8.0;        // level or upright within this many degrees
constexpr double PARALLEL_DEG = 5.0;
// A circle inside another is a second ring of ◎ up to this radius ratio; above it
// the two are the edges of one thick ring.
constexpr double MAX_INNER_RATIO = 0.85;
constexpr double MIN_INNER_RATIO = 0.3;
constexpr double RING_EDGES = 0.08;
// The cell: at most this many frame heights left of the first divider.
constexpr double MAX_CELL_WIDTH = 2.0;
constexpr double MIN_SIGN_EXTENT = 0.3;
constexpr double ROW_TOLERANCE = 0.05;
// A sign is a few strokes (a circle may take a few hundred pieces): a cell holding
// more is lettering or hatching, not read.
constexpr std::size_t MAX_CELL_SEGMENTS = 600;
constexpr std::size_t MAX_STROKES = 24;

struct Stroke {
    Pt a, b; // a: the end with the smaller x (the lower one when upright)
    double length = 0.0;
    double lean = 0.0; // degrees in [0, 180), y up: 0 level, 90 upright, below 90 rising
    std::vector<int> members;
};

struct Circle {
    Pt centre;
    double radius = 0.0;
};

double lean_of(Pt a, Pt b) {
    double dx = b.x - a.x, dy = a.y - b.y; // y up
    if (dy < 0.0 || (dy == 0.0 && dx < 0.0)) {
        dx = -dx;
        dy = -dy;
    }
    const double deg = std::atan2(dy, dx) * 180.0 / PI;
    return deg >= 180.0 ? 0.0 : deg;
}

double lean_gap(double a, double b) {
    const double d = std::abs(a - b);
    return std::min(d, 180.0 - d);
}

bool level(const Stroke& s) {
    return lean_gap(s.lean, 0.0) <= LEVEL_DEG;
}

bool upright(const Stroke& s) {
    return std::abs(s.lean - 90.0) <= LEVEL_DEG;
}

bool rising(const Stroke& s, double min_deg, double max_deg) {
    return s.lean >= min_deg && s.lean <= max_deg;
}

double dist(Pt p, Pt q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

Pt mid(const Stroke& s) {
    return {(s.a.x + s.b.x) / 2.0, (s.a.y + s.b.y) / 2.0};
}

// The end with the smaller y (the upper one on the page).
Pt upper(const Stroke& s) {
    return s.a.y <= s.b.y ? s.a : s.b;
}

Pt lower(const Stroke& s) {
    return s.a.y <= s.b.y ? s.b : s.a;
}

Stroke make_stroke(Pt p, Pt q, std::vector<int> members) {
    Stroke s;
    const bool swap = q.x < p.x || (q.x == p.x && q.y > p.y);
    s.a = swap ? q : p;
    s.b = swap ? p : q;
    s.length = dist(p, q);
    s.lean = lean_of(p, q);
    s.members = std::move(members);
    return s;
}

// Distance of p from the infinite line through s.
double off_line(const Stroke& s, Pt p) {
    const double ux = (s.b.x - s.a.x) / s.length, uy = (s.b.y - s.a.y) / s.length;
    return std::abs((p.x - s.a.x) * uy - (p.y - s.a.y) * ux);
}

// Parallel strokes close enough to be the two edges of one thick stroke (or one
// stroke drawn twice, or drawn in two pieces) become their centre line.
std::optional<Stroke> merged(const Stroke& s, const Stroke& t, double h) {
    if (lean_gap(s.lean, t.lean) > PARALLEL_DEG) {
        return std::nullopt;
    }
    const Stroke& base = s.length >= t.length ? s : t;
    const Stroke& other = s.length >= t.length ? t : s;
    const double off = std::max(off_line(base, other.a), off_line(base, other.b));
    if (off > SAME_LINE * h) {
        return std::nullopt;
    }
    const double ux = (base.b.x - base.a.x) / base.length, uy = (base.b.y - base.a.y) / base.length;
    const auto along = [&](Pt p) { return (p.x - base.a.x) * ux + (p.y - base.a.y) * uy; };
    const double o0 = std::min(along(other.a), along(other.b));
    const double o1 = std::max(along(other.a), along(other.b));
    const double overlap = std::min(o1, base.length) - std::max(o0, 0.0);
    const bool edges = overlap >= 0.5 * other.length;
    const bool pieces = off <= 0.3 * SAME_LINE * h && overlap >= -MEET * h;
    if (!edges && !pieces) {
        return std::nullopt;
    }
    const double t0 = std::min(0.0, o0), t1 = std::max(base.length, o1);
    // The centre line: halfway between the two lines.
    const Pt om = mid(other);
    const double side = (om.x - base.a.x) * uy - (om.y - base.a.y) * ux;
    const double shift = edges ? side / 2.0 : 0.0;
    const double nx = uy, ny = -ux; // unit normal with (p - a)·n = side
    const Pt p{base.a.x + ux * t0 + nx * shift, base.a.y + uy * t0 + ny * shift};
    const Pt q{base.a.x + ux * t1 + nx * shift, base.a.y + uy * t1 + ny * shift};
    std::vector<int> members = s.members;
    members.insert(members.end(), t.members.begin(), t.members.end());
    return make_stroke(p, q, std::move(members));
}

std::vector<Stroke> merge_strokes(std::vector<Stroke> strokes, double h) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < strokes.size() && !changed; ++i) {
            for (std::size_t j = i + 1; j < strokes.size() && !changed; ++j) {
                if (auto m = merged(strokes[i], strokes[j], h)) {
                    strokes[i] = std::move(*m);
                    strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                }
            }
        }
    }
    return strokes;
}

// Two concentric rings this close (in radius ratio, or in frame heights apart) are
// the two edges of one thick ring.
bool ring_edges(Pt outer_centre, double outer_radius, Pt centre, double radius, double h) {
    return dist(outer_centre, centre) <= 0.15 * outer_radius &&
           (radius > MAX_INNER_RATIO * outer_radius || outer_radius - radius <= RING_EDGES * h);
}

// Circles: a thick ring drawn as its two edges counts as one circle.
std::vector<Circle> merge_circles(std::vector<Circle> circles, double h) {
    std::sort(circles.begin(), circles.end(),
              [](const Circle& a, const Circle& b) { return a.radius > b.radius; });
    std::vector<Circle> out;
    for (const Circle& c : circles) {
        const bool edge = std::any_of(out.begin(), out.end(), [&](const Circle& o) {
            return ring_edges(o.centre, o.radius, c.centre, c.radius, h);
        });
        if (!edge) {
            out.push_back(c);
        }
    }
    return out;
}

// Arcs: of a thick arc drawn as its two edges, the outer one.
std::vector<DrawnChain> merge_arcs(std::vector<DrawnChain> arcs, double h) {
    std::sort(arcs.begin(), arcs.end(),
              [](const DrawnChain& a, const DrawnChain& b) { return a.radius > b.radius; });
    std::vector<DrawnChain> out;
    for (DrawnChain& c : arcs) {
        const bool edge = std::any_of(out.begin(), out.end(), [&](const DrawnChain& o) {
            return ring_edges(o.centre, o.radius, c.centre, c.radius, h);
        });
        if (!edge) {
            out.push_back(std::move(c));
        }
    }
    return out;
}

// A stroke passing within 0.15 radii of the circle's centre and reaching past its rim.
bool through_centre(const Stroke& s, const Circle& c) {
    return off_line(s, c.centre) <= 0.15 * c.radius && s.length >= 2.2 * c.radius &&
           dist(mid(s), c.centre) <= 0.3 * c.radius;
}

// A rising stroke with an arrowhead at its upper end: the head's strokes (two sides
// meeting at the tip, or the three edges of a filled triangle) lie near the tip.
struct Arrow {
    std::size_t shaft;
    std::vector<std::size_t> head;
};

std::vector<Arrow> find_arrows(const std::vector<Stroke>& strokes, double h) {
    std::vector<Arrow> out;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& s = strokes[i];
        if (s.length < 0.45 * h || !rising(s, 25.0, 75.0)) {
            continue;
        }
        const Pt tip = upper(s);
        Arrow arrow{i, {}};
        int at_tip = 0;
        for (std::size_t j = 0; j < strokes.size(); ++j) {
            const Stroke& t = strokes[j];
            if (j == i || t.length > 0.5 * s.length) {
                continue;
            }
            const bool touches = dist(t.a, tip) <= MEET * h || dist(t.b, tip) <= MEET * h;
            const bool near_tip = dist(t.a, tip) <= 0.4 * s.length && dist(t.b, tip) <= 0.4 * s.length;
            if (touches && near_tip) {
                ++at_tip;
                arrow.head.push_back(j);
            } else if (near_tip) {
                arrow.head.push_back(j);
            }
        }
        if (at_tip >= 2) {
            out.push_back(std::move(arrow));
        }
    }
    return out;
}

std::string strokes_only_sign(const std::vector<Stroke>& t, double h) {
    if (t.size() == 1) {
        return level(t[0]) && t[0].length >= 0.4 * h ? "—" : "";
    }
    if (t.size() == 2) {
        const Stroke& s = t[0];
        const Stroke& u = t[1];
        // ∥: parallel, one length, side by side.
        if (lean_gap(s.lean, u.lean) <= PARALLEL_DEG && rising(s, 45.0, 95.0) &&
            std::abs(s.length - u.length) <= 0.2 * std::max(s.length, u.length) && s.length >= 0.4 * h) {
            const double apart = off_line(s, mid(u));
            if (apart >= 0.1 * s.length && apart <= 0.8 * s.length &&
                dist(mid(s), mid(u)) <= 0.8 * s.length) {
                return "∥";
            }
        }
        for (const auto& [v, l] : {std::pair{&s, &u}, std::pair{&u, &s}}) {
            // ⊥: the upright stands on the middle of the level stroke.
            if (upright(*v) && level(*l) && v->length >= 0.4 * h && l->length >= 0.4 * h &&
                std::abs(lower(*v).y - l->a.y) <= MEET * h &&
                std::abs(lower(*v).x - mid(*l).x) <= 0.15 * l->length && upper(*v).y < l->a.y) {
                return "⊥";
            }
            // ∠: a rising stroke from the level stroke's left end.
            if (level(*l) && rising(*v, 15.0, 65.0) && l->length >= 0.4 * h && v->length >= 0.4 * h &&
                dist(v->a, l->a) <= MEET * h) {
                return "∠";
            }
        }
        return "";
    }
    if (t.size() == 3 && std::all_of(t.begin(), t.end(), level)) {
        std::vector<const Stroke*> rows = {&t[0], &t[1], &t[2]};
        std::sort(rows.begin(), rows.end(), [](const Stroke* a, const Stroke* b) { return a->a.y < b->a.y; });
        const double gap1 = rows[1]->a.y - rows[0]->a.y, gap2 = rows[2]->a.y - rows[1]->a.y;
        const double c0 = mid(*rows[0]).x, c1 = mid(*rows[1]).x, c2 = mid(*rows[2]).x;
        if (gap1 >= 0.1 * h && std::abs(gap1 - gap2) <= 0.25 * std::max(gap1, gap2) &&
            rows[1]->length >= 1.2 * std::max(rows[0]->length, rows[2]->length) &&
            std::abs(c0 - c1) <= 0.15 * rows[1]->length && std::abs(c2 - c1) <= 0.15 * rows[1]->length) {
            return "⌯";
        }
        return "";
    }
    if (t.size() == 4) {
        std::vector<const Stroke*> flat, slant;
        for (const Stroke& s : t) {
            (level(s) ? flat : slant).push_back(&s);
        }
        if (flat.size() != 2 || slant.size() != 2 ||
            lean_gap(slant[0]->lean, slant[1]->lean) > PARALLEL_DEG || !rising(*slant[0], 30.0, 80.0)) {
            return "";
        }
        // Every corner of the parallelogram is an end of a level and a slanted stroke.
        int corners = 0;
        for (const Stroke* f : flat) {
            for (const Pt& e : {f->a, f->b}) {
                const bool met = std::any_of(slant.begin(), slant.end(), [&](const Stroke* s) {
                    return dist(s->a, e) <= MEET * h || dist(s->b, e) <= MEET * h;
                });
                corners += met ? 1 : 0;
            }
        }
        return corners == 4 ? "⏥" : "";
    }
    return "";
}

} // namespace

std::string characteristic_sign(const std::vector<LineSegment>& lines, const std::vector<int>& members,
                                double frame_height) {
    const double h = frame_height;
    if (members.empty() || members.size() > MAX_CELL_SEGMENTS || !(h > 0.0)) {
        return "";
    }
    std::vector<LineSegment> cell;
    for (int i : members) {
        LineSegment l = lines[static_cast<std::size_t>(i)];
        l.lid = static_cast<int>(cell.size());
        cell.push_back(l);
    }
    BBox ink{cell[0].p1.x, cell[0].p1.y, cell[0].p1.x, cell[0].p1.y};
    for (const LineSegment& l : cell) {
        for (const SegmentPoint& p : {l.p1, l.p2}) {
            ink = BBox{std::min(ink.x0, p.x), std::min(ink.y0, p.y), std::max(ink.x1, p.x),
                       std::max(ink.y1, p.y)};
        }
    }
    if (std::max(ink.width(), ink.height()) < MIN_SIGN_EXTENT * h || ink.height() > 1.05 * h) {
        return "";
    }
    std::vector<bool> in_chain(cell.size(), false);
    std::vector<Circle> circles;
    std::vector<DrawnChain> arcs;
    for (DrawnChain& c : short_chains(cell, {}, MAX_CHAIN_PIECE * h)) {
        if (c.closed_circle()) {
            circles.push_back({c.centre, c.radius});
        } else if (c.round && c.coverage_deg >= 100.0 && c.coverage_deg <= 220.0) {
            arcs.push_back(c);
        } else if (std::max(c.box.width(), c.box.height()) < LONG_STROKE * h) {
            // dust
        } else {
            // A bent chain that is no circle: straight runs of it count as strokes below.
            continue;
        }
        for (int m : c.members) {
            in_chain[static_cast<std::size_t>(m)] = true;
        }
    }
    std::vector<Stroke> strokes;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (!in_chain[i] && seg_length(cell[i]) >= MIN_STROKE * h) {
            strokes.push_back(make_stroke({cell[i].p1.x, cell[i].p1.y}, {cell[i].p2.x, cell[i].p2.y},
                                          {static_cast<int>(i)}));
        }
    }
    if (strokes.size() > 2 * MAX_STROKES) {
        return "";
    }
    strokes = merge_strokes(std::move(strokes), h);
    if (strokes.size() > MAX_STROKES) {
        return "";
    }
    circles = merge_circles(std::move(circles), h);
    arcs = merge_arcs(std::move(arcs), h);

    // Arrows first: their heads are short strokes that would count as ink otherwise.
    const std::vector<Arrow> arrows = find_arrows(strokes, h);
    std::vector<bool> in_arrow(strokes.size(), false);
    for (const Arrow& a : arrows) {
        in_arrow[a.shaft] = true;
        for (std::size_t k : a.head) {
            in_arrow[k] = true;
        }
    }
    std::vector<Stroke> rest;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (!in_arrow[i] && strokes[i].length >= LONG_STROKE * h) {
            rest.push_back(strokes[i]);
        }
    }
    if (!arrows.empty()) {
        if (!circles.empty() || !arcs.empty()) {
            return "";
        }
        if (arrows.size() == 1 && rest.empty()) {
            return "↗";
        }
        if (arrows.size() == 2 && rest.size() == 1 && level(rest[0])) {
            const Stroke& a0 = strokes[arrows[0].shaft];
            const Stroke& a1 = strokes[arrows[1].shaft];
            const bool on_base =
                dist(lower(a0), rest[0].a) <= MEET * h || dist(lower(a0), rest[0].b) <= MEET * h ||
                dist(lower(a1), rest[0].a) <= MEET * h || dist(lower(a1), rest[0].b) <= MEET * h;
            return on_base && lean_gap(a0.lean, a1.lean) <= PARALLEL_DEG ? "⌰" : "";
        }
        return "";
    }
    if (circles.size() == 2 && arcs.empty() && rest.empty()) {
        const Circle& outer = circles[0];
        const Circle& inner = circles[1];
        const double ratio = inner.radius / outer.radius;
        return dist(outer.centre, inner.centre) <= 0.15 * outer.radius && ratio >= MIN_INNER_RATIO &&
                       ratio <= MAX_INNER_RATIO
                   ? "◎"
                   : "";
    }
    if (circles.size() == 1 && arcs.empty()) {
        const Circle& c = circles[0];
        if (2.0 * c.radius < MIN_SIGN_EXTENT * h) {
            return "";
        }
        if (rest.empty()) {
            return "○";
        }
        if (rest.size() == 2) {
            const Stroke& s = rest[0];
            const Stroke& u = rest[1];
            if (through_centre(s, c) && through_centre(u, c) &&
                ((level(s) && upright(u)) || (upright(s) && level(u)))) {
                return "⌖";
            }
            const auto tangent = [&](const Stroke& t) {
                return std::abs(off_line(t, c.centre) - c.radius) <= 0.25 * c.radius &&
                       t.length >= 1.5 * c.radius;
            };
            if (lean_gap(s.lean, u.lean) <= PARALLEL_DEG && rising(s, 45.0, 80.0) && tangent(s) &&
                tangent(u) && off_line(s, mid(u)) >= 1.5 * c.radius) {
                return "⌭";
            }
        }
        return "";
    }
    if (circles.empty() && arcs.size() == 1) {
        const DrawnChain& arc = arcs[0];
        // Opening downwards: the arc's points lie above its centre.
        if (arc.box.y1 > arc.centre.y + 0.25 * arc.radius || arc.box.width() < MIN_SIGN_EXTENT * h) {
            return "";
        }
        if (rest.empty()) {
            return "⌒";
        }
        if (rest.size() == 1 && level(rest[0]) && std::abs(rest[0].a.x - arc.box.x0) <= MEET * h &&
            std::abs(rest[0].b.x - arc.box.x1) <= MEET * h &&
            std::abs(rest[0].a.y - arc.box.y1) <= MEET * h) {
            return "⌓";
        }
        return "";
    }
    if (circles.empty() && arcs.empty()) {
        return strokes_only_sign(rest, h);
    }
    return "";
}

std::vector<Atom> detect_drawn_characteristics(const std::vector<LineSegment>& lines,
                                               const std::vector<Atom>& dividers,
                                               const std::vector<Atom>& text_atoms, int page_index,
                                               LineIdSet& consumed) {
    std::vector<Atom> out;
    // The first divider of each frame row: the leftmost of the dividers sharing a band.
    std::vector<const Atom*> firsts;
    for (const Atom& d : dividers) {
        const double h = d.h;
        if (!(h > 0.0)) {
            continue;
        }
        const bool left_most = std::none_of(dividers.begin(), dividers.end(), [&](const Atom& o) {
            return &o != &d && std::abs(o.y - d.y) <= ROW_TOLERANCE * h &&
                   std::abs(o.y1() - d.y1()) <= ROW_TOLERANCE * h && o.cx() < d.cx() &&
                   d.cx() - o.cx() <= 20.0 * h;
        });
        if (left_most) {
            firsts.push_back(&d);
        }
    }
    if (firsts.empty()) {
        return out;
    }
    std::vector<BBox> boxes;
    boxes.reserve(lines.size());
    for (const LineSegment& l : lines) {
        boxes.push_back(ordered_bbox({l.p1.x, l.p1.y, l.p2.x, l.p2.y}));
    }
    const GridIndex line_grid(std::move(boxes));
    for (const Atom* d : firsts) {
        const double h = d->h;
        const double inset = 0.02 * h;
        const BBox cell{d->x0() - MAX_CELL_WIDTH * h, d->y0() + inset, d->x0() - inset, d->y1() - inset};
        // The frame's left side, when it was left free, closes the cell.
        double left = cell.x0;
        std::vector<int> members;
        for (const int i : line_grid.query(cell)) {
            const LineSegment& l = lines[static_cast<std::size_t>(i)];
            if (!l.lid || consumed.count(*l.lid) != 0) {
                continue;
            }
            const bool inside = std::min(l.p1.x, l.p2.x) >= cell.x0 && std::max(l.p1.x, l.p2.x) <= cell.x1 &&
                                std::min(l.p1.y, l.p2.y) >= cell.y0 && std::max(l.p1.y, l.p2.y) <= cell.y1;
            if (!inside) {
                continue;
            }
            if (std::abs(l.p1.x - l.p2.x) <= 0.05 * h && std::abs(l.p1.y - l.p2.y) >= 0.9 * h) {
                left = std::max(left, std::max(l.p1.x, l.p2.x));
            }
            members.push_back(i);
        }
        std::erase_if(members, [&](int i) {
            const LineSegment& l = lines[static_cast<std::size_t>(i)];
            return std::min(l.p1.x, l.p2.x) <= left + inset;
        });
        const std::string sign = characteristic_sign(lines, members, h);
        if (sign.empty()) {
            continue;
        }
        double x0 = cell.x1, x1 = cell.x0;
        for (int i : members) {
            const LineSegment& l = lines[static_cast<std::size_t>(i)];
            x0 = std::min({x0, l.p1.x, l.p2.x});
            x1 = std::max({x1, l.p1.x, l.p2.x});
        }
        // The frame's first text sets the row; without one, the band itself.
        const Atom* first = nullptr;
        for (const Atom& t : text_atoms) {
            if (t.is_text() && t.cx() > d->cx() && t.cy() > d->y0() && t.cy() < d->y1() &&
                (!first || t.x0() < first->x0())) {
                first = &t;
            }
        }
        Atom a;
        a.kind = AtomKind::Symbol;
        a.value = sign;
        a.x = x0;
        a.w = std::max(x1 - x0, 1e-6);
        a.y = first ? first->y : d->y0() + 0.2 * h;
        a.h = first ? first->h : 0.6 * h;
        a.page = page_index;
        a.font_size = first ? typo_size(*first) : 0.6 * h;
        out.push_back(std::move(a));
        for (int i : members) {
            consumed.insert(*lines[static_cast<std::size_t>(i)].lid);
        }
    }
    return out;
}

} // namespace kestrona
