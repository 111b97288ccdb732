// Joining a nominal with the deviations stacked at its right.
#include "core/recognition/stacked_deviations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "core/geometry/grid_index.h"
#include "core/recognition/aggregation.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// How far right of the nominal the deviations may start, and how far back over it,
// in nominal heights.
constexpr double MAX_GAP_RATIO = 1.2;
constexpr double MAX_OVERLAP_RATIO = 0.3;
// The same for what the fit rules join: the lengths of turned lettering are estimates
// from the font size and reach a little further.
constexpr double FIT_OVERLAP_RATIO = 0.5;
// The deviations may reach this far above and below the nominal, in its heights.
constexpr double MAX_REACH_RATIO = 1.2;
// With far lines, a stack line over or under another may start this far right of
// the nominal.
constexpr double FAR_LINE_RATIO = 3.0;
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

namespace {

// A deviation as the fit rules read it: enclosing brackets, or the one bracket of a
// stack written into its first or last line, removed ("(+0,018)", "(+0.018", "0)").
std::string without_brackets(std::string_view text) {
    std::string s = compact(text);
    if (!s.empty() && s.front() == '(') {
        s.erase(0, 1);
    }
    if (!s.empty() && s.back() == ')') {
        s.pop_back();
    }
    return s;
}

// The text a stack line is written with.
std::string stack_value(const Atom& a, bool fits) {
    return fits ? without_brackets(a.value) : compact(a.value);
}

bool is_stack_deviation(const Atom& a, bool fits) {
    return a.is_text() && is_deviation_text(fits ? without_brackets(a.value) : a.value);
}

// A one-sided deviation: a deviation with its sign (a symmetric ± is written on the
// nominal's line, never alone in a stack).
bool is_signed_deviation(const Atom& a) {
    const std::string s = without_brackets(a.value);
    return is_deviation_text(s) && (s[0] == '+' || s[0] == '-' || s.rfind("\u2212", 0) == 0);
}

// A tolerance class of ISO 286: one or two letters and a grade of one or two digits
// (H7, g6, JS9, cd10); a hole's class is written in capitals, a shaft's in small
// letters.
bool is_fit_class(std::string_view text) {
    const std::string s = compact(text);
    std::size_t letters = 0;
    while (letters < s.size() && std::isalpha(static_cast<unsigned char>(s[letters])) != 0) {
        ++letters;
    }
    const std::size_t digits = s.size() - letters;
    return letters >= 1 && letters <= 2 && digits >= 1 && digits <= 2 &&
           std::all_of(s.begin() + static_cast<std::ptrdiff_t>(letters), s.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool is_bracket(const Atom& a, std::string_view which) {
    return a.is_text() && compact(a.value) == which;
}

// The nominal and the stack lines `taken`, merged into one atom on the nominal's line
// reaching to the stack's right edge; brackets drawn around the stack as texts of
// their own (at any size) are taken too.
Atom merge_into_nominal(std::vector<std::optional<Atom>>& atoms, std::size_t n,
                        const std::vector<std::size_t>& taken, std::string value, bool brackets) {
    const Atom& nominal = *atoms[n];
    const double h = nominal.h;
    // The first and the last line of the stack give its extent.
    double left = std::numeric_limits<double>::infinity();
    double right = nominal.x + nominal.w;
    double top = nominal.y;
    double bottom = nominal.y + nominal.h;
    for (const std::size_t k : {taken.front(), taken.back()}) {
        left = std::min(left, atoms[k]->x);
        right = std::max(right, atoms[k]->x + atoms[k]->w);
        top = std::min(top, atoms[k]->y);
        bottom = std::max(bottom, atoms[k]->y + atoms[k]->h);
    }
    const double stack_right = right;
    for (std::size_t k : taken) {
        atoms[k].reset();
    }
    if (brackets) {
        for (auto& a : atoms) {
            if (!a) {
                continue;
            }
            const bool level = a->y < bottom && a->y + a->h > top;
            // Bracket glyph boxes overlap the lines they enclose: their middles decide.
            const double middle = a->x + a->w / 2.0;
            const bool opening = is_bracket(*a, "(") &&
                                 middle >= nominal.x + nominal.w - FIT_OVERLAP_RATIO * h &&
                                 middle <= left + 0.3 * h;
            const bool closing = is_bracket(*a, ")") && middle >= stack_right - 0.3 * h &&
                                 middle <= stack_right + SIGN_GAP_RATIO * h;
            if (level && (opening || closing)) {
                right = std::max(right, a->x + a->w);
                a.reset();
            }
        }
    }
    Atom merged = nominal;
    merged.value = std::move(value);
    merged.w = right - nominal.x;
    return merged;
}

} // namespace

std::vector<Atom> merge_stacked_deviations(const std::vector<Atom>& input, bool fits, bool far_lines) {
    std::vector<std::optional<Atom>> atoms = join_signs(input);
    // The stack lines (deviations; with the fit rules also tolerance classes), filed
    // by their top left corner; one stops being a stack line when it is taken or
    // becomes a nominal with its stack.
    std::vector<bool> line(atoms.size(), false);
    std::vector<std::size_t> filed; // grid id -> atom position
    std::vector<BBox> corners;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k] && (is_stack_deviation(*atoms[k], fits) ||
                         (fits && atoms[k]->is_text() && is_fit_class(atoms[k]->value)))) {
            line[k] = true;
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
    // The stack lines right after nominal n, of the kind `accepts` takes.
    auto beside_nominal = [&](std::size_t n, double overlap, auto accepts) {
        const Atom& nominal = *atoms[n];
        const double h = nominal.h;
        const double right = nominal.x + nominal.w;
        // A stack line's corner lies in this area (its height is not negative).
        const double reach = far_lines ? FAR_LINE_RATIO : MAX_GAP_RATIO;
        const BBox area = regular_atom(nominal)
                              ? BBox{right - overlap * h, nominal.y - MAX_REACH_RATIO * h, right + reach * h,
                                     nominal.y + nominal.h + MAX_REACH_RATIO * h}
                              : everywhere_box();
        std::vector<std::size_t> beside;
        std::vector<std::size_t> further;
        for (int id : grid.query(area)) {
            const std::size_t k = filed[static_cast<std::size_t>(id)];
            if (k == n || !atoms[k] || !line[k] || !accepts(*atoms[k])) {
                continue;
            }
            const Atom& d = *atoms[k];
            const bool after = d.x >= right - overlap * h && d.x <= right + MAX_GAP_RATIO * h;
            const bool beyond = d.x > right + MAX_GAP_RATIO * h && d.x <= right + reach * h;
            const bool level = d.y >= nominal.y - MAX_REACH_RATIO * h &&
                               d.y + d.h <= nominal.y + nominal.h + MAX_REACH_RATIO * h;
            if ((after || beyond) && level && d.h <= 1.15 * h) {
                (after ? beside : further).push_back(k);
            }
        }
        // With far lines: a line starting further right that stands over or under one
        // of them (a short line written above the longer one's digits).
        for (std::size_t k : further) {
            const Atom& d = *atoms[k];
            const bool over_one = std::any_of(beside.begin(), beside.end(), [&](std::size_t b) {
                const Atom& o = *atoms[b];
                return d.x < o.x + o.w && d.x + d.w > o.x &&
                       std::abs(centre_y(d) - centre_y(o)) >= 0.35 * std::min(d.h, o.h);
            });
            if (over_one) {
                beside.push_back(k);
            }
        }
        std::stable_sort(beside.begin(), beside.end(), [&](std::size_t a, std::size_t b) {
            return centre_y(*atoms[a]) < centre_y(*atoms[b]);
        });
        return beside;
    };
    // One over the other, the nominal's middle between them.
    auto stacked_pair = [&](const Atom& nominal, const Atom& upper, const Atom& lower) {
        const double h = nominal.h;
        const double cy = centre_y(nominal);
        return centre_y(lower) - centre_y(upper) >= 0.35 * std::min(upper.h, lower.h) &&
               cy >= centre_y(upper) - 0.25 * h && cy <= centre_y(lower) + 0.25 * h;
    };
    auto nominal_at = [&](std::size_t n) {
        return atoms[n] && atoms[n]->is_text() && has_digit(atoms[n]->value);
    };
    // Another number on the nominal's line between it and its upper and lower lines:
    // the stack is that number's.
    auto number_between = [&](std::size_t n, const std::vector<std::size_t>& lines) {
        const Atom& nominal = *atoms[n];
        const double start = std::min(atoms[lines.front()]->x, atoms[lines.back()]->x);
        for (std::size_t m = 0; m < atoms.size(); ++m) {
            if (m == n || m == lines.front() || m == lines.back() || !nominal_at(m)) {
                continue;
            }
            const Atom& a = *atoms[m];
            if (a.x >= nominal.x + nominal.w - MAX_OVERLAP_RATIO * nominal.h && a.x < start &&
                std::abs(centre_y(a) - centre_y(nominal)) <= 0.25 * nominal.h) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t n = 0; n < atoms.size(); ++n) {
        if (!nominal_at(n)) {
            continue;
        }
        const std::vector<std::size_t> beside =
            beside_nominal(n, MAX_OVERLAP_RATIO, [&](const Atom& a) { return is_stack_deviation(a, fits); });
        if (beside.size() < 2 || !stacked_pair(*atoms[n], *atoms[beside.front()], *atoms[beside.back()]) ||
            (far_lines && number_between(n, beside))) {
            continue;
        }
        // The joint atom stands on the nominal's line (so that a sign or word before the
        // nominal still joins it); deviations between the two are not written.
        const std::string value = trim_unicode(atoms[n]->value) + "(" +
                                  stack_value(*atoms[beside.front()], fits) + "," +
                                  stack_value(*atoms[beside.back()], fits) + ")";
        atoms[n] = merge_into_nominal(atoms, n, beside, value, fits);
        line[n] = false; // "(" makes it no stack line
    }
    if (fits) {
        // What is left beside a nominal: a fit written as two classes one over the other
        // (a bar between them drawn as a line, or a slash that is taken), or a one-sided
        // deviation alone in the upper or lower place of a stack.
        for (std::size_t n = 0; n < atoms.size(); ++n) {
            if (!nominal_at(n) || is_fit_class(atoms[n]->value)) {
                continue;
            }
            const Atom& nominal = *atoms[n];
            const std::vector<std::size_t> classes =
                beside_nominal(n, FIT_OVERLAP_RATIO, [](const Atom& a) { return is_fit_class(a.value); });
            // The hole's class over the shaft's.
            if (classes.size() == 2 &&
                std::isupper(static_cast<unsigned char>(compact(atoms[classes[0]]->value)[0])) != 0 &&
                std::islower(static_cast<unsigned char>(compact(atoms[classes[1]]->value)[0])) != 0 &&
                stacked_pair(nominal, *atoms[classes[0]], *atoms[classes[1]])) {
                std::vector<std::size_t> taken = classes;
                const Atom& upper = *atoms[classes[0]];
                const Atom& lower = *atoms[classes[1]];
                for (std::size_t k = 0; k < atoms.size(); ++k) {
                    const Atom* a = atoms[k] ? &*atoms[k] : nullptr;
                    if (a && is_bracket(*a, "/") && a->x < std::max(upper.x + upper.w, lower.x + lower.w) &&
                        a->x + a->w > std::min(upper.x, lower.x) && centre_y(*a) > centre_y(upper) &&
                        centre_y(*a) < centre_y(lower)) {
                        taken.push_back(k);
                    }
                }
                const std::string value =
                    trim_unicode(nominal.value) + compact(upper.value) + "/" + compact(lower.value);
                atoms[n] = merge_into_nominal(atoms, n, taken, value, false);
                continue;
            }
            const std::vector<std::size_t> deviations =
                beside_nominal(n, FIT_OVERLAP_RATIO, [](const Atom& a) {
                    return is_signed_deviation(a) && !is_fit_class(a.value);
                });
            if (deviations.size() != 1) {
                continue;
            }
            const Atom& d = *atoms[deviations.front()];
            // Off the nominal's line, or written in the smaller size of tolerances.
            const bool off_line = std::abs(centre_y(d) - centre_y(nominal)) >= 0.25 * nominal.h;
            const bool small = d.h < SIZE_TIER_RATIO * nominal.h;
            if (!off_line && !small) {
                continue;
            }
            const std::string value = trim_unicode(nominal.value) + "(" + without_brackets(d.value) + ")";
            atoms[n] = merge_into_nominal(atoms, n, deviations, value, true);
        }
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
