// Modifier letters inside drawn circles, read as the circled letters.
#include "core/recognition/drawn_modifiers.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/grid_index.h"
#include "core/recognition/drawn_shapes.h"

namespace kestrona {
namespace {

constexpr double MAX_PIECE = 0.3;    // circle pieces, in sizes of the largest text
constexpr double MIN_DIAMETER = 1.1; // in sizes of the letter
constexpr double MAX_DIAMETER = 2.4;
constexpr double CENTRED = 0.35;      // letter centre from the circle's, in radii
constexpr double MAX_GAP = 1.0;       // to the value beside it, in its sizes
constexpr double ROW_TOLERANCE = 0.5; // centres this many sizes apart at most

// The circled form of a modifier letter; none for other characters.
const char* circled(char32_t c) {
    switch (c) {
    case U'M':
        return "Ⓜ";
    case U'L':
        return "Ⓛ";
    case U'P':
        return "Ⓟ";
    case U'E':
        return "Ⓔ";
    case U'F':
        return "Ⓕ";
    case U'S':
        return "Ⓢ";
    case U'T':
        return "Ⓣ";
    case U'U':
        return "Ⓤ";
    default:
        return nullptr;
    }
}

} // namespace

CoveringSigns detect_drawn_modifiers(const std::vector<LineSegment>& lines,
                                     const std::vector<Atom>& text_atoms, int page_index,
                                     LineIdSet& consumed) {
    CoveringSigns out;
    const double max_size = largest_text_size(text_atoms);
    if (!(max_size > 0.0) || lines.empty()) {
        return out;
    }
    // The texts filed by their boxes, so that each circle looks only at those near it.
    const GridIndex text_grid = atom_box_grid(text_atoms);
    for (const DrawnChain& c : short_chains(lines, consumed, MAX_PIECE * max_size)) {
        if (!c.closed_circle()) {
            continue;
        }
        const double d = 2.0 * c.radius;
        const double reach = (MAX_GAP + ROW_TOLERANCE + 1.0) * max_size;
        std::vector<const Atom*> near;
        for (const int id :
             text_grid.query({c.box.x0 - reach, c.box.y0 - reach, c.box.x1 + reach, c.box.y1 + reach})) {
            near.push_back(&text_atoms[static_cast<std::size_t>(id)]);
        }
        // The one text inside: a single modifier letter, centred.
        std::size_t letter = text_atoms.size();
        bool other_inside = false;
        for (const Atom* a : near) {
            const Atom& t = *a;
            const auto i = static_cast<std::size_t>(a - text_atoms.data());
            if (!t.is_text() || std::hypot(t.cx() - c.centre.x, t.cy() - c.centre.y) > c.radius) {
                continue;
            }
            const std::u32string v = trimmed_value(t);
            const double size = typo_size(t);
            if (letter == text_atoms.size() && v.size() == 1 && circled(v[0]) &&
                std::hypot(t.cx() - c.centre.x, t.cy() - c.centre.y) <= CENTRED * c.radius &&
                d >= MIN_DIAMETER * size && d <= MAX_DIAMETER * size) {
                letter = i;
            } else if (!v.empty()) {
                other_inside = true;
            }
        }
        if (letter == text_atoms.size() || other_inside) {
            continue;
        }
        const Atom& l = text_atoms[letter];
        // The value it modifies, right after or right before it on its row.
        const bool beside = std::any_of(near.begin(), near.end(), [&](const Atom* a) {
            const Atom& t = *a;
            const double size = typo_size(t);
            const double after = t.x0() - c.box.x1, before = c.box.x0 - t.x1();
            return &t != &l && t.is_text() && std::abs(t.cy() - c.centre.y) <= ROW_TOLERANCE * size &&
                   ((after >= -0.2 * size && after <= MAX_GAP * size) ||
                    (before >= -0.2 * size && before <= MAX_GAP * size));
        });
        if (!beside) {
            continue;
        }
        out.atoms.push_back(
            sign_atom_before(circled(trimmed_value(l)[0]), c.box.x0, c.box.x1, l, page_index));
        out.covered_text.push_back(letter);
        for (int m : c.members) {
            consumed.insert(*lines[static_cast<std::size_t>(m)].lid);
        }
    }
    std::sort(out.covered_text.begin(), out.covered_text.end());
    out.covered_text.erase(std::unique(out.covered_text.begin(), out.covered_text.end()),
                           out.covered_text.end());
    return out;
}

} // namespace kestrona
