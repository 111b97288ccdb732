// A dimension text turned into an inspection characteristic: what kind of feature it
// is, how many places it applies to, its nominal size, its deviations and limits,
// its fit, its unit, and whether it is a basic (boxed) or a reference value.
//
// Readings it understands, among others: "20±0.1", "20 +/- .1", "25(+0.021,0)",
// "Ø10H7(+0,018)", "10.02/9.98", "1.29~1.34", "6 MAX", "MIN 2", "Ø25H7", "Ø25H7/g6",
// "M8x1.25-6H", "30°±0°30'", "45°", "C1", "1x45°", "R5", "SR5", "4X", "4×", "2-M3",
// "2*Ø5.6", "4 PLCS", "4 个", "(20)", "[25]", ".250", "1.5\"", comma decimals, "Ra 1.6",
// and a feature control frame "⌖丨Ø0.05丨A" (a zone from zero to its value).
//
// Pure functions on values; thread-safe; never throw. A text that cannot be read
// gives a characteristic of kind TextOnly with no numbers, and the row stays text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/inspection/general_tolerance.h"

namespace kestrona {

enum class CharacteristicKind {
    TextOnly,           // nothing could be read; the row stays text
    Linear,             // a length
    Diameter,           // Ø…
    Radius,             // R…, SR…
    Angle,              // …°
    Chamfer,            // C1, 1x45°
    Thread,             // M8x1.25-6H, 4-40 UNC-2B
    HoleCallout,        // a diameter or thread followed by depth, counterbore or countersink
    SurfaceFinish,      // Ra 1.6
    GeometricTolerance, // a feature control frame
};

// "text-only", "linear", "diameter", "radius", "angle", "chamfer", "thread",
// "hole-callout", "surface-finish", "gdt-frame".
std::string_view characteristic_kind_name(CharacteristicKind kind);

struct Characteristic {
    CharacteristicKind kind = CharacteristicKind::TextOnly;
    int count = 1; // places the characteristic applies to (4X → 4)
    // Nominal size; deviations relative to it; limits absolute. An open side
    // (6 MAX has no lower limit) is absent. All in `unit`.
    std::optional<double> nominal;
    std::optional<double> upper_deviation;
    std::optional<double> lower_deviation;
    std::optional<double> upper;
    std::optional<double> lower;
    std::string unit;       // "mm", "in", "deg" or "µm"; empty for text only
    std::string fit;        // "H7", "H7/g6", "6H"; empty when none
    bool basic = false;     // a boxed (theoretically exact) value
    bool reference = false; // a value in parentheses, for information only
    // Where the limits come from: "" (none), "explicit", "iso286" or "general".
    std::string limits_source;

    bool has_limits() const { return upper.has_value() || lower.has_value(); }
};

// Reads `text`; `general` supplies deviations for values written without any
// (linear sizes, radii and chamfers; angles only when the shorter leg is known).
Characteristic parse_characteristic(std::string_view text, const GeneralTolerance& general = {});

} // namespace kestrona
