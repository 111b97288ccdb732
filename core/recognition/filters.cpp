// Keyword, oversized-character and text-height filters of the recognition.
#include "core/recognition/filters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/text/utf8.h"

namespace kestrona {
namespace {

bool contains_digit(std::string_view text) {
    for (char32_t c : utf8_to_u32(text)) {
        if (is_decimal_digit(c)) {
            return true;
        }
    }
    return false;
}

bool has_any_of(const std::u32string& text, const std::u32string& set) {
    return std::any_of(text.begin(), text.end(),
                       [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}

bool only_of(const std::u32string& text, const std::u32string& set) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}

// Full-width semicolons become ";" and CR LF or a lone CR become LF.
std::string unify_pattern_separators(std::string_view text) {
    constexpr std::string_view FULL_WIDTH_SEMICOLON = "；";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, FULL_WIDTH_SEMICOLON.size()) == FULL_WIDTH_SEMICOLON) {
            out += ';';
            i += FULL_WIDTH_SEMICOLON.size() - 1;
        } else if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<Atom> filter_by_height(const std::vector<Atom>& atoms, const std::vector<Atom>& text_atoms,
                                   const BBox& work_bbox, double percent, double (*size_of)(const Atom&)) {
    if (percent <= 0.0 || atoms.empty()) {
        return atoms;
    }
    const double reference = reference_text_height(text_atoms, work_bbox);
    std::vector<Atom> kept;
    for (const Atom& a : atoms) {
        if (passes_height_deviation(size_of(a), reference, percent)) {
            kept.push_back(a);
        }
    }
    return kept;
}

double symbol_extent(const Atom& a) {
    return std::max(a.w, a.h);
}
double divider_height(const Atom& a) {
    return a.h > 0.0 ? a.h : std::max(a.font_size, 0.0);
}

} // namespace

bool stands_at_ordinate_line(const OrientedBox& box, const std::vector<LineSegment>& lines) {
    const double h = box.h;
    if (!(h > 0.0) || !(box.w > 0.0)) {
        return false;
    }
    constexpr double PI = 3.14159265358979323846;
    const double a = box.angle * PI / 180.0;
    const Vec2 along{std::cos(a), std::sin(a)};
    const Vec2 across{-along.y, along.x};
    // A segment's endpoints in the text's frame: u along it from its centre, v across.
    auto frame = [&](const SegmentPoint& p) {
        const double dx = p.x - box.cx;
        const double dy = p.y - box.cy;
        return Vec2{dx * along.x + dy * along.y, dx * across.x + dy * across.y};
    };
    const double half = box.w / 2.0;
    for (const LineSegment& line : lines) {
        Vec2 p = frame(line.p1);
        Vec2 q = frame(line.p2);
        // Along the text (within 2°) and through the middle of its line.
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        if (length < 2.0 * h || std::abs(q.y - p.y) > length * std::sin(2.0 * PI / 180.0) ||
            std::abs((p.y + q.y) / 2.0) > 0.25 * h) {
            continue;
        }
        if (p.x > q.x) {
            std::swap(p, q);
        }
        // Ends at the start of the text and runs on before it, or at its end and on after.
        const bool before = q.x >= -half - 0.6 * h && q.x <= -half + 0.2 * h;
        const bool after = p.x <= half + 0.6 * h && p.x >= half - 0.2 * h;
        if (before || after) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> parse_filter_text_patterns(std::optional<std::string_view> patterns) {
    if (!patterns || is_blank(*patterns)) {
        return {};
    }
    const std::string text = unify_pattern_separators(*patterns);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string piece = trim_unicode(std::string_view(text).substr(start, end - start));
        if (!piece.empty()) {
            out.push_back(std::move(piece));
        }
        start = end + 1;
    }
    return out;
}

bool cluster_matches_contains_filter(std::string_view text, const std::vector<std::string>& patterns) {
    if (patterns.empty() || text.empty()) {
        return false;
    }
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return text.find(p) != std::string_view::npos; });
}

bool cluster_matches_exact_filter(std::string_view text, const std::vector<std::string>& patterns) {
    if (patterns.empty() || text.empty()) {
        return false;
    }
    const std::string trimmed = trim_unicode(text);
    return std::find(patterns.begin(), patterns.end(), trimmed) != patterns.end();
}

bool cluster_should_discard(std::string_view text, const std::vector<std::string>& contains_patterns,
                            const std::vector<std::string>& exact_patterns) {
    return cluster_matches_contains_filter(text, contains_patterns) ||
           cluster_matches_exact_filter(text, exact_patterns);
}

std::vector<AtomCluster> filter_clusters_by_text_patterns(const std::vector<AtomCluster>& clusters,
                                                          std::string_view contains_patterns,
                                                          std::string_view exact_patterns) {
    const auto contains = parse_filter_text_patterns(contains_patterns);
    const auto exact = parse_filter_text_patterns(exact_patterns);
    if (contains.empty() && exact.empty()) {
        return clusters;
    }
    std::vector<AtomCluster> kept;
    for (const AtomCluster& c : clusters) {
        if (!cluster_should_discard(c.text, contains, exact)) {
            kept.push_back(c);
        }
    }
    return kept;
}

OversizedFilterResult filter_oversized_ignore_symbols(const std::vector<Atom>& symbol_atoms,
                                                      const std::vector<Atom>& text_atoms,
                                                      std::string_view ignore_chars, double ratio_percent) {
    OversizedFilterResult unchanged{symbol_atoms, text_atoms};
    const std::u32string ignore = utf8_to_u32(ignore_chars);
    if (ignore.empty()) {
        return unchanged;
    }
    double digit_size = 0.0;
    for (const Atom& t : text_atoms) {
        if (contains_digit(t.value)) {
            digit_size = std::max(digit_size, typo_size(t));
        }
    }
    const double ratio = std::max(ratio_percent, 0.0) / 100.0;
    if (!(digit_size > 0.0) || ratio == 0.0) {
        return unchanged;
    }
    const double threshold = digit_size * ratio;
    OversizedFilterResult result;
    for (const Atom& s : symbol_atoms) {
        if (!has_any_of(utf8_to_u32(s.value), ignore) || std::max(s.w, s.h) < threshold) {
            result.symbol_atoms.push_back(s);
        }
    }
    for (const Atom& t : text_atoms) {
        if (!only_of(utf8_to_u32(trim_unicode(t.value)), ignore) || typo_size(t) < threshold) {
            result.text_atoms.push_back(t);
        }
    }
    return result;
}

double reference_text_height(const std::vector<Atom>& text_atoms, const BBox& work_bbox) {
    double best = 0.0;
    for (const Atom& t : text_atoms) {
        if (t.is_text()) {
            best = std::max(best, typo_size(t));
        }
    }
    return best > 0.0 ? best : std::max(work_bbox.y1 - work_bbox.y0, 0.0);
}

bool passes_height_deviation(double size, double reference, double percent) {
    if (percent <= 0.0) {
        return true;
    }
    if (reference <= 0.0 || size <= 0.0) {
        return false;
    }
    return std::abs(size - reference) / reference <= percent / 100.0;
}

std::vector<Atom> filter_template_symbols_by_text_height(const std::vector<Atom>& symbol_atoms,
                                                         const std::vector<Atom>& text_atoms,
                                                         const BBox& work_bbox, double deviation_percent) {
    return filter_by_height(symbol_atoms, text_atoms, work_bbox, deviation_percent, symbol_extent);
}

std::vector<Atom> filter_cell_dividers_by_text_height(const std::vector<Atom>& divider_atoms,
                                                      const std::vector<Atom>& text_atoms,
                                                      const BBox& work_bbox, double deviation_percent) {
    return filter_by_height(divider_atoms, text_atoms, work_bbox, deviation_percent, divider_height);
}

} // namespace kestrona
