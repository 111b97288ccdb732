// The atom a drawn sign stands before, and the sign's atom.
#include "core/recognition/drawn_sign_atoms.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/text/unicode_text.h"
#include "core/text/utf8.h"

namespace kestrona {

const Atom* atom_after(const std::vector<Atom>& atoms, double edge, double cy, double stroke,
                       const SignBefore& rule) {
    const Atom* best = nullptr;
    for (const Atom& a : atoms) {
        const double size = typo_size(a);
        const double gap = a.x0() - edge;
        if ((rule.accept && !rule.accept(a)) || std::abs(a.cy() - cy) > rule.row_tol * size ||
            gap < -0.2 * size || gap > rule.max_gap * size || stroke < rule.min_size * size ||
            stroke > rule.max_size * size) {
            continue;
        }
        if (!best || a.x0() < best->x0()) {
            best = &a;
        }
    }
    return best;
}

std::vector<AxisStroke> axis_strokes(const std::vector<LineSegment>& lines, const LineIdSet& consumed) {
    constexpr double STRAIGHT = 0.05;
    std::vector<AxisStroke> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineSegment& l = lines[i];
        if (!l.lid || consumed.count(*l.lid) != 0) {
            continue;
        }
        const double dx = std::abs(l.p2.x - l.p1.x);
        const double dy = std::abs(l.p2.y - l.p1.y);
        const double length = std::hypot(dx, dy);
        if (!(length > 0.0)) {
            continue;
        }
        const bool horizontal = dy <= STRAIGHT * length;
        if (!horizontal && dx > STRAIGHT * length) {
            continue;
        }
        out.push_back({static_cast<int>(i), std::min(l.p1.x, l.p2.x), std::min(l.p1.y, l.p2.y),
                       std::max(l.p1.x, l.p2.x), std::max(l.p1.y, l.p2.y), length, horizontal});
    }
    return out;
}

GridIndex atom_box_grid(const std::vector<Atom>& atoms) {
    std::vector<BBox> boxes;
    boxes.reserve(atoms.size());
    for (const Atom& a : atoms) {
        boxes.push_back(ordered_bbox(a.bbox()));
    }
    return GridIndex(std::move(boxes));
}

double largest_text_size(const std::vector<Atom>& atoms) {
    double size = 0.0;
    for (const Atom& t : atoms) {
        if (t.is_text()) {
            size = std::max(size, typo_size(t));
        }
    }
    return size;
}

bool diameter_or_number(const Atom& a) {
    if (a.value.empty()) {
        return false;
    }
    const char c = a.value.front();
    const std::string_view v = a.value;
    return (c >= '0' && c <= '9') || v.rfind("φ", 0) == 0 || v.rfind("Ø", 0) == 0 || v.rfind("⌀", 0) == 0;
}

std::u32string trimmed_value(const Atom& a) {
    std::u32string s = utf8_to_u32(a.value);
    while (!s.empty() && is_unicode_white_space(s.back())) {
        s.pop_back();
    }
    std::size_t start = 0;
    while (start < s.size() && is_unicode_white_space(s[start])) {
        ++start;
    }
    return s.substr(start);
}

Atom sign_atom_before(const char* value, double x0, double x1, const Atom& next, int page_index) {
    Atom s;
    s.kind = AtomKind::Symbol;
    s.value = value;
    s.x = x0;
    s.w = x1 - x0;
    s.y = next.y;
    s.h = next.h;
    s.page = page_index;
    s.font_size = typo_size(next);
    return s;
}

} // namespace kestrona
