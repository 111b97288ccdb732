// General tolerances for values drawn without their own: the classes f, m, c and v
// of ISO 2768 (GB/T 1804 uses the same values) for linear sizes, for radii and
// chamfer heights, and for angles by the length of their shorter leg. The
// geometrical class of a designation (H, K, L) is kept for display; it is not
// applied to any value.
//
// Also finds the general-tolerance note of a title block in free text
// ("ISO 2768-mK", "GB/T 1804-m", "未注公差按 GB/T 1804-m") as a suggestion.
//
// Lengths in mm, angles in degrees. Pure; thread-safe; never throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrona {

enum class GeneralStandard { None, Iso2768, GbT1804 };

struct GeneralTolerance {
    GeneralStandard standard = GeneralStandard::None;
    char linear_class = 0;    // 'f', 'm', 'c', 'v'; 0 for none
    char geometric_class = 0; // 'H', 'K', 'L'; 0 for none (shown only)
    // Length of the shorter leg of an angle, when the caller knows it; without it
    // an angle gets no general tolerance (the range cannot be chosen).
    std::optional<double> angle_leg_mm;

    bool applies() const { return standard != GeneralStandard::None && linear_class != 0; }
    bool operator==(const GeneralTolerance& other) const {
        return standard == other.standard && linear_class == other.linear_class &&
               geometric_class == other.geometric_class;
    }
};

// "ISO2768-m", "ISO 2768-mK", "iso2768 m", "GB/T 1804-m", "GBT1804-f", "GB/T1804-c";
// nothing for anything else (an empty text included).
std::optional<GeneralTolerance> parse_general_tolerance(std::string_view text);
// The stored and displayed form: "ISO 2768-m", "ISO 2768-mK", "GB/T 1804-m"; "" for none.
std::string general_tolerance_name(const GeneralTolerance& tolerance);

// The first general-tolerance note in a text (a title block's words), such as
// "未注公差按GB/T 1804-m" or "TOLERANCES ISO 2768-mK".
std::optional<GeneralTolerance> find_general_tolerance_note(std::string_view text);

// ± deviation of a linear size (the linear-size values); nothing below 0.5 mm, above
// 4000 mm, or where the class has no value (f above 2000, v up to 3).
std::optional<double> general_linear_deviation(char linear_class, double size_mm);
// ± deviation of a radius or chamfer height; nothing below 0.5 mm.
std::optional<double> general_edge_deviation(char linear_class, double size_mm);
// ± deviation of an angle in degrees by its shorter leg.
std::optional<double> general_angle_deviation(char linear_class, double shorter_leg_mm);

} // namespace kestrona
