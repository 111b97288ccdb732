// The general-tolerance values (linear sizes, radii and chamfer heights, angles; the
// ISO and GB/T designations share them) and the reading of a designation.
#include "core/inspection/general_tolerance.h"

#include <array>
#include <cctype>
#include <string>

namespace kestrona {
namespace {

constexpr double NA = -1.0; // no value for this class and range

struct Range {
    double over;                    // the range starts after this size…
    double up_to;                   // …and includes this one
    std::array<double, 4> by_class; // f, m, c, v
};

// Linear sizes. The first range starts at 0.5 mm itself.
constexpr std::array<Range, 8> LINEAR{{
    {0.5, 3, {0.05, 0.1, 0.2, NA}},
    {3, 6, {0.05, 0.1, 0.3, 0.5}},
    {6, 30, {0.1, 0.2, 0.5, 1}},
    {30, 120, {0.15, 0.3, 0.8, 1.5}},
    {120, 400, {0.2, 0.5, 1.2, 2.5}},
    {400, 1000, {0.3, 0.8, 2, 4}},
    {1000, 2000, {0.5, 1.2, 3, 6}},
    {2000, 4000, {NA, 2, 4, 8}},
}};

// Radii and chamfer heights (broken edges).
constexpr std::array<Range, 3> EDGE{{
    {0.5, 3, {0.2, 0.2, 0.4, 0.4}},
    {3, 6, {0.5, 0.5, 1, 1}},
    {6, 1e300, {1, 1, 2, 2}},
}};

// Angles by the shorter leg, in degrees (0°30' = 0.5).
constexpr std::array<Range, 5> ANGLE{{
    {0, 10, {1, 1, 1.5, 3}},
    {10, 50, {0.5, 0.5, 1, 2}},
    {50, 120, {20.0 / 60, 20.0 / 60, 0.5, 1}},
    {120, 400, {10.0 / 60, 10.0 / 60, 15.0 / 60, 0.5}},
    {400, 1e300, {5.0 / 60, 5.0 / 60, 10.0 / 60, 20.0 / 60}},
}};

std::optional<size_t> class_index(char linear_class) {
    switch (linear_class) {
    case 'f':
        return 0;
    case 'm':
        return 1;
    case 'c':
        return 2;
    case 'v':
        return 3;
    default:
        return std::nullopt;
    }
}

template <size_t N>
std::optional<double> look_up(const std::array<Range, N>& table, char linear_class, double size,
                              bool first_includes_start) {
    const auto c = class_index(linear_class);
    if (!c || !(size >= 0.0)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < N; ++i) {
        const Range& r = table[i];
        const bool in_start = (i == 0 && first_includes_start) ? size >= r.over : size > r.over;
        if (in_start && size <= r.up_to) {
            const double v = r.by_class[*c];
            return v == NA ? std::nullopt : std::optional<double>(v);
        }
    }
    return std::nullopt;
}

std::string squeeze(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '-' && c != '_' && c != '/' && c != '.') {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

// After the standard's number: the class letter, then optionally H, K or L.
std::optional<GeneralTolerance> read_classes(GeneralStandard standard, std::string_view rest) {
    if (rest.empty() || class_index(rest[0]) == std::nullopt) {
        return std::nullopt;
    }
    GeneralTolerance t;
    t.standard = standard;
    t.linear_class = rest[0];
    rest.remove_prefix(1);
    if (!rest.empty() && (rest[0] == 'h' || rest[0] == 'k' || rest[0] == 'l')) {
        if (standard != GeneralStandard::Iso2768) {
            return std::nullopt;
        }
        t.geometric_class = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest.remove_prefix(1);
    }
    if (!rest.empty()) {
        return std::nullopt;
    }
    return t;
}

} // namespace

std::optional<GeneralTolerance> parse_general_tolerance(std::string_view text) {
    const std::string s = squeeze(text);
    if (s.rfind("iso2768", 0) == 0) {
        return read_classes(GeneralStandard::Iso2768, std::string_view(s).substr(7));
    }
    if (s.rfind("gbt1804", 0) == 0) {
        return read_classes(GeneralStandard::GbT1804, std::string_view(s).substr(7));
    }
    if (s.rfind("gb1804", 0) == 0) {
        return read_classes(GeneralStandard::GbT1804, std::string_view(s).substr(6));
    }
    return std::nullopt;
}

std::string general_tolerance_name(const GeneralTolerance& tolerance) {
    if (!tolerance.applies()) {
        return {};
    }
    std::string name = tolerance.standard == GeneralStandard::Iso2768 ? "ISO 2768-" : "GB/T 1804-";
    name.push_back(tolerance.linear_class);
    if (tolerance.geometric_class != 0) {
        name.push_back(tolerance.geometric_class);
    }
    return name;
}

std::optional<GeneralTolerance> find_general_tolerance_note(std::string_view text) {
    // Upper-case copy for the search; the designation is ASCII.
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const std::string_view key : {"ISO", "GB"}) {
        for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + 1)) {
            // Take up to 16 characters of the designation and try ever shorter ends,
            // so "ISO 2768-mK." or "GB/T1804-m，" still read.
            const std::string_view candidate = std::string_view(text).substr(at, 18);
            for (size_t len = candidate.size(); len >= 7; --len) {
                if (auto t = parse_general_tolerance(candidate.substr(0, len))) {
                    return t;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<double> general_linear_deviation(char linear_class, double size_mm) {
    return look_up(LINEAR, linear_class, size_mm, true);
}

std::optional<double> general_edge_deviation(char linear_class, double size_mm) {
    return look_up(EDGE, linear_class, size_mm, true);
}

std::optional<double> general_angle_deviation(char linear_class, double shorter_leg_mm) {
    if (!(shorter_leg_mm > 0.0)) {
        return std::nullopt;
    }
    return look_up(ANGLE, linear_class, shorter_leg_mm, false);
}

} // namespace kestrona
