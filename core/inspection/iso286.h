// ISO 286-1/-2 limits of sizes: the standard tolerance grades IT01 to IT18 and the
// fundamental deviations of every hole (A to ZC) and shaft (a to zc) position for
// nominal sizes up to 3150 mm, with the Δ rule of holes J to ZC.
//
// Sizes in mm, deviations in mm. Ranges are "over a up to and including b" (10 mm
// is in 6–10). Pure; thread-safe; never throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrona {

struct FitDeviations {
    double upper = 0.0; // ES or es
    double lower = 0.0; // EI or ei
};

// Grade as written: "01", "0", "1" … "18". The value in µm, or nothing where the
// standard gives none (IT01/IT0 above 500 mm, IT14 to IT18 up to 1 mm).
std::optional<double> standard_tolerance_um(std::string_view grade, double size_mm);

// A tolerance class such as "H7", "g6", "JS9", "zc11": its limit deviations for
// the nominal size, or nothing when the class or the size is not in the standard.
std::optional<FitDeviations> tolerance_class_deviations(std::string_view tolerance_class, double size_mm);

// True for a letter (or two) that names a hole or shaft position: A…ZC, a…zc.
bool is_fit_position(std::string_view letters);

} // namespace kestrona
