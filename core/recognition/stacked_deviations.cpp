// Joining a nominal with the deviations stacked at its right.
#include "core/recognition/stacked_deviations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geometry/grid_index.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// How far right of the nominal the deviations may start, and how far back over it,
// in nominal heights.
constexpr double MAX_GAP_RATIO = 1.2;
constexpr double MAX_OVERLAP_RATIO = 0.3;
// The deviations may reach this far above and below the nominal, in its heights.
constexpr double MAX_REACH_RATIO = 1.2;
// A lone sign joins a number that starts within this many of its heights.
constexpr double SIGN_GAP_RATIO = 0.6;

bool has_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double centre_y(const Atom& a) {
    return a.y + a.h / 2.0;
}

std::string compact(std::string_view text) {
    std::string out;
    for (char32_t c : utf8_to_u32(text)) {
        if (!is_unicode_white_space(c)) {
            append_utf8(out, c);
        }
    }
    return out;
}

bool is_sign(std::string_view text) {
    const std::string s = compact(text);
    return s == "+" || s == "-" || s == "±" || s == "\u2212";
}

Atom united(const Atom& a, const Atom& b, std::string value) {
    Atom out = a;
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    out.x = x0;
    out.y = y0;
    out.w = x1 - x0;
    out.h = y1 - y0;
    out.value = std::move(value);
    return out;
}

bool starts_with_digit(std::string_view compacted) {
    return !compacted.empty() && compacted[0] >= '0' && compacted[0] <= '9';
}

// Lone signs joined to the number after them on the same line.
std::vector<std::optional<Atom>> join_signs(const std::vector<Atom>& atoms) {
    std::vector<std::optional<Atom>> out(atoms.begin(), atoms.end());
    // The numbers a sign may join, filed by the start of their line (x, centre y); a
    // number's value never changes here, it is only taken.
    std::vector<std::string> numbers(atoms.size());
    std::vector<std::size_t> filed; // grid id -> atom position
    std::vector<BBox> places;
    double tallest = 0.0;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const Atom& n = atoms[k];
        if (!n.is_text()) {
            continue;
        }
        std::string v = compact(n.value);
        if (!starts_with_digit(v)) {
            continue;
        }
        numbers[k] = std::move(v);
        filed.push_back(k);
        places.push_back(regular_atom(n) ? point_box(n.x, centre_y(n)) : everywhere_box());
        if (regular_atom(n)) {
            tallest = std::max(tallest, n.h);
        }
    }
    const GridIndex grid(std::move(places), 4.0 * tallest);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i] || !out[i]->is_text() || !is_sign(out[i]->value)) {
            continue;
        }
        const Atom& sign = *out[i];
        // Every number the limits let through starts in this area (heights at most
        // `reach`).
        const double reach = std::max(sign.h, tallest);
        const double edge = sign.x + sign.w;
        const BBox area = regular_atom(sign)
                              ? BBox{edge - 0.5 * reach, centre_y(sign) - 0.3 * reach,
                                     edge + SIGN_GAP_RATIO * reach, centre_y(sign) + 0.3 * reach}
                              : everywhere_box();
        std::optional<std::size_t> best;
        for (int id : grid.query(area)) {
            const std::size_t k = filed[static_cast<std::size_t>(id)];
            if (k == i || !out[k]) {
                continue;
            }
            const Atom& n = *out[k];
            const double gap = n.x - (sign.x + sign.w);
            const double h = std::max(sign.h, n.h);
            if (gap < -0.5 * h || gap > SIGN_GAP_RATIO * h ||
                std::abs(centre_y(n) - centre_y(sign)) > 0.3 * h) {
                continue;
            }
            if (!best || n.x < out[*best]->x) {
                best = k;
            }
        }
        if (best) {
            out[i] = united(sign, *out[*best], compact(sign.value) + numbers[*best]);
            out[i]->font_size = out[*best]->font_size;
            out[*best].reset();
        }
    }
    return out;
}

} // namespace

bool is_deviation_text(std::string_view text) {
    const std::u32string s = utf8_to_u32(compact(text));
    std::size_t i = 0;
    if (i < s.size() && (s[i] == U'+' || s[i] == U'-' || s[i] == U'±' || s[i] == U'\u2212')) {
        ++i;
    }
    bool digits = false;
    bool separator = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= U'0' && s[i] <= U'9') {
            digits = true;
        } else if ((s[i] == U'.' || s[i] == U',') && !separator && digits) {
            separator = true;
        } else if (s[i] == U'°' && i + 1 == s.size() && digits) {
            break;
        } else {
            return false;
        }
    }
    return digits;
}

std::vector<Atom> merge_stacked_deviations(const std::vector<Atom>& input) {
    std::vector<std::optional<Atom>> atoms = join_signs(input);
    // The deviations, filed by their top left corner; one stops being a deviation
    // when it is taken or becomes a nominal with its deviations.
    std::vector<bool> deviation(atoms.size(), false);
    std::vector<std::size_t> filed; // grid id -> atom position
    std::vector<BBox> corners;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k] && atoms[k]->is_text() && is_deviation_text(atoms[k]->value)) {
            deviation[k] = true;
            filed.push_back(k);
            corners.push_back(regular_atom(*atoms[k]) ? point_box(atoms[k]->x, atoms[k]->y)
                                                      : everywhere_box());
        }
    }
    double tallest = 0.0;
    for (const auto& a : atoms) {
        if (a && regular_atom(*a)) {
            tallest = std::max(tallest, a->h);
        }
    }
    const GridIndex grid(std::move(corners), 2.0 * tallest);
    for (std::size_t n = 0; n < atoms.size(); ++n) {
        if (!atoms[n] || !atoms[n]->is_text() || !has_digit(atoms[n]->value)) {
            continue;
        }
        const Atom& nominal = *atoms[n];
        const double h = nominal.h;
        const double right = nominal.x + nominal.w;
        // A deviation's corner lies in this area (its height is not negative).
        const BBox area = regular_atom(nominal)
                              ? BBox{right - MAX_OVERLAP_RATIO * h, nominal.y - MAX_REACH_RATIO * h,
                                     right + MAX_GAP_RATIO * h, nominal.y + nominal.h + MAX_REACH_RATIO * h}
                              : everywhere_box();
        std::vector<std::size_t> beside;
        for (int id : grid.query(area)) {
            const std::size_t k = filed[static_cast<std::size_t>(id)];
            if (k == n || !atoms[k] || !deviation[k]) {
                continue;
            }
            const Atom& d = *atoms[k];
            const bool after = d.x >= right - MAX_OVERLAP_RATIO * h && d.x <= right + MAX_GAP_RATIO * h;
            const bool level = d.y >= nominal.y - MAX_REACH_RATIO * h &&
                               d.y + d.h <= nominal.y + nominal.h + MAX_REACH_RATIO * h;
            if (after && level && d.h <= 1.15 * h) {
                beside.push_back(k);
            }
        }
        if (beside.size() < 2) {
            continue;
        }
        std::stable_sort(beside.begin(), beside.end(), [&](std::size_t a, std::size_t b) {
            return centre_y(*atoms[a]) < centre_y(*atoms[b]);
        });
        const Atom& upper = *atoms[beside.front()];
        const Atom& lower = *atoms[beside.back()];
        // One over the other, the nominal's middle between them.
        const double cy = centre_y(nominal);
        if (centre_y(lower) - centre_y(upper) < 0.35 * std::min(upper.h, lower.h) ||
            cy < centre_y(upper) - 0.25 * h || cy > centre_y(lower) + 0.25 * h) {
            continue;
        }
        // The joint atom stands on the nominal's line (so that a sign or word before the
        // nominal still joins it) and reaches to the deviations' right edge.
        Atom merged = nominal;
        merged.value =
            trim_unicode(nominal.value) + "(" + compact(upper.value) + "," + compact(lower.value) + ")";
        merged.w = std::max({nominal.x + nominal.w, upper.x + upper.w, lower.x + lower.w}) - nominal.x;
        for (std::size_t k : beside) { // deviations between the two are not written
            atoms[k].reset();
        }
        deviation[n] = false; // "(" makes it no deviation
        atoms[n] = std::move(merged);
    }
    std::vector<Atom> out;
    for (auto& a : atoms) {
        if (a) {
            out.push_back(std::move(*a));
        }
    }
    return out;
}

} // namespace kestrona
