// The atom a drawn sign stands before, and the sign's atom.
#include "core/recognition/drawn_sign_atoms.h"

#include <cmath>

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
