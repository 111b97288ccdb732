// Square signs drawn as four strokes (or as a square outline) beside a text.
#include "core/recognition/drawn_square.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_sign_atoms.h"

namespace kestrona {
namespace {

constexpr double CORNER = 0.15;        // corners meet within this many side lengths
constexpr double SQUARE = 0.2;         // sides within 20 % of each other
constexpr double MIN_INNER_SIDE = 0.6; // a square's outline: the inner edge at least this large
constexpr double MIN_SIZE = 0.45;      // side in sizes of the text beside it
constexpr double MAX_SIZE = 1.15;
constexpr double MAX_GAP = 1.0;       // to the text, in its sizes
constexpr double ROW_TOLERANCE = 0.5; // centres this many sizes apart at most
constexpr std::size_t MAX_COVERED_CHARS = 2;

struct Square {
    BBox box;
    std::vector<int> strokes; // positions in the stroke list
    bool inner = false;       // the inner edge of another square's outline
};

bool near_value(double a, double b, double tol) {
    return std::abs(a - b) <= tol;
}

// Squares closed by four strokes: a top, the two sides hanging from its ends and a
// bottom joining their lower ends.
std::vector<Square> find_squares(const std::vector<AxisStroke>& strokes) {
    std::vector<BBox> boxes;
    boxes.reserve(strokes.size());
    for (const AxisStroke& s : strokes) {
        boxes.push_back({s.x0, s.y0, s.x1, s.y1});
    }
    const GridIndex grid(std::move(boxes));
    std::vector<Square> out;
    std::vector<bool> used(strokes.size(), false);
    for (std::size_t t = 0; t < strokes.size(); ++t) {
        const AxisStroke& top = strokes[t];
        if (!top.horizontal || used[t]) {
            continue;
        }
        const double l = top.length;
        const double tol = CORNER * l;
        const double y = (top.y0 + top.y1) / 2.0;
        const auto side_at = [&](double x) {
            for (const int k : grid.query({x - tol, y - tol, x + tol, y + tol})) {
                const AxisStroke& s = strokes[static_cast<std::size_t>(k)];
                if (!s.horizontal && !used[static_cast<std::size_t>(k)] &&
                    near_value((s.x0 + s.x1) / 2.0, x, tol) && near_value(s.y0, y, tol) &&
                    near_value(s.length, l, SQUARE * l)) {
                    return k;
                }
            }
            return -1;
        };
        const int left = side_at(top.x0);
        const int right = side_at(top.x1);
        if (left < 0 || right < 0 || left == right) {
            continue;
        }
        const double bottom_y =
            (strokes[static_cast<std::size_t>(left)].y1 + strokes[static_cast<std::size_t>(right)].y1) / 2.0;
        int bottom = -1;
        for (const int k : grid.query({top.x0 - tol, bottom_y - tol, top.x1 + tol, bottom_y + tol})) {
            const AxisStroke& s = strokes[static_cast<std::size_t>(k)];
            if (static_cast<std::size_t>(k) != t && s.horizontal && !used[static_cast<std::size_t>(k)] &&
                near_value((s.y0 + s.y1) / 2.0, bottom_y, tol) && near_value(s.x0, top.x0, tol) &&
                near_value(s.x1, top.x1, tol)) {
                bottom = k;
                break;
            }
        }
        if (bottom < 0) {
            continue;
        }
        Square sq;
        sq.box = {top.x0, y, top.x1, bottom_y};
        for (const int k : {static_cast<int>(t), left, right, bottom}) {
            for (const double v :
                 {strokes[static_cast<std::size_t>(k)].x0, strokes[static_cast<std::size_t>(k)].x1}) {
                sq.box.x0 = std::min(sq.box.x0, v);
                sq.box.x1 = std::max(sq.box.x1, v);
            }
            for (const double v :
                 {strokes[static_cast<std::size_t>(k)].y0, strokes[static_cast<std::size_t>(k)].y1}) {
                sq.box.y0 = std::min(sq.box.y0, v);
                sq.box.y1 = std::max(sq.box.y1, v);
            }
            used[static_cast<std::size_t>(k)] = true;
            sq.strokes.push_back(k);
        }
        out.push_back(std::move(sq));
    }
    // The inner edge of an outline joins its outer square.
    for (Square& inner : out) {
        for (Square& outer : out) {
            if (&inner == &outer || outer.inner || inner.box.width() >= outer.box.width()) {
                continue;
            }
            const double tol = CORNER * outer.box.width();
            if (inner.box.x0 >= outer.box.x0 - tol && inner.box.x1 <= outer.box.x1 + tol &&
                inner.box.y0 >= outer.box.y0 - tol && inner.box.y1 <= outer.box.y1 + tol &&
                inner.box.width() >= MIN_INNER_SIDE * outer.box.width()) {
                inner.inner = true;
                outer.strokes.insert(outer.strokes.end(), inner.strokes.begin(), inner.strokes.end());
                break;
            }
        }
    }
    return out;
}

bool starts_with_digit(const Atom& a) {
    const std::u32string s = trimmed_value(a);
    return a.is_text() && !s.empty() && s.front() >= U'0' && s.front() <= U'9';
}

bool ends_with_digit_or_letter(const Atom& a) {
    const std::u32string s = trimmed_value(a);
    if (!a.is_text() || s.empty()) {
        return false;
    }
    const char32_t c = s.back();
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool centre_inside(const Atom& a, const BBox& b) {
    return a.cx() >= b.x0 && a.cx() <= b.x1 && a.cy() >= b.y0 && a.cy() <= b.y1;
}

} // namespace

CoveringSigns detect_drawn_squares(const std::vector<LineSegment>& lines, const std::vector<Atom>& text_atoms,
                                   int page_index, LineIdSet& consumed) {
    CoveringSigns out;
    const std::vector<AxisStroke> strokes = axis_strokes(lines, consumed);
    const std::vector<Square> squares = find_squares(strokes);
    if (squares.empty()) {
        return out;
    }
    // The texts filed by their boxes, so that each square looks only at those near it.
    const GridIndex text_grid = atom_box_grid(text_atoms);
    for (const Square& sq : squares) {
        if (sq.inner) {
            continue;
        }
        const double side = std::max(sq.box.width(), sq.box.height());
        const double cy = (sq.box.y0 + sq.box.y1) / 2.0;
        // A text the square may belong to is at most side / MIN_SIZE large, so it
        // meets this area.
        const double reach = side / MIN_SIZE * (MAX_GAP + ROW_TOLERANCE) + 1.0;
        std::vector<const Atom*> near;
        for (const int id : text_grid.query({sq.box.x0 - reach, cy - reach, sq.box.x1 + reach, cy + reach})) {
            near.push_back(&text_atoms[static_cast<std::size_t>(id)]);
        }
        // What lies inside: nothing, or the sign itself as a short text.
        std::vector<std::size_t> covered;
        bool framed_value = false;
        for (const Atom* a : near) {
            const Atom& t = *a;
            const auto i = static_cast<std::size_t>(a - text_atoms.data());
            if (!t.is_text() || !centre_inside(t, sq.box)) {
                continue;
            }
            if (trimmed_value(t).size() <= MAX_COVERED_CHARS && t.w <= 1.5 * side) {
                covered.push_back(i);
            } else {
                framed_value = true;
            }
        }
        if (framed_value) {
            continue;
        }
        const auto outside = [&](const Atom& a) {
            return std::find_if(covered.begin(), covered.end(),
                                [&](std::size_t i) { return &text_atoms[i] == &a; }) == covered.end();
        };
        const Atom* beside = nullptr;
        for (const Atom* a : near) {
            const Atom& t = *a;
            const double size = typo_size(t);
            const double gap = t.x0() - sq.box.x1;
            if (outside(t) && starts_with_digit(t) && std::abs(t.cy() - cy) <= ROW_TOLERANCE * size &&
                gap >= -0.2 * size && gap <= MAX_GAP * size && side >= MIN_SIZE * size &&
                side <= MAX_SIZE * size && (!beside || t.x0() < beside->x0())) {
                beside = &t;
            }
        }
        if (!beside) {
            for (const Atom* a : near) {
                const Atom& t = *a;
                const double size = typo_size(t);
                const double gap = sq.box.x0 - t.x1();
                if (outside(t) && ends_with_digit_or_letter(t) &&
                    std::abs(t.cy() - cy) <= ROW_TOLERANCE * size && gap >= -0.2 * size &&
                    gap <= MAX_GAP * size && side >= MIN_SIZE * size && side <= MAX_SIZE * size &&
                    (!beside || t.x1() > beside->x1())) {
                    beside = &t;
                }
            }
        }
        if (!beside) {
            continue;
        }
        out.atoms.push_back(sign_atom_before("□", sq.box.x0, sq.box.x1, *beside, page_index));
        for (const int k : sq.strokes) {
            consumed.insert(*lines[static_cast<std::size_t>(strokes[static_cast<std::size_t>(k)].index)].lid);
        }
        out.covered_text.insert(out.covered_text.end(), covered.begin(), covered.end());
    }
    std::sort(out.covered_text.begin(), out.covered_text.end());
    out.covered_text.erase(std::unique(out.covered_text.begin(), out.covered_text.end()),
                           out.covered_text.end());
    return out;
}

} // namespace kestrona
