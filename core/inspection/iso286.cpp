// ISO 286 limit deviations: the tolerance grade table, the shaft positions as
// tabled, and the hole positions derived from them by the standard's rules
// (EI = −es for A to H; ES = −ei + Δ for K, M, N up to IT8 and P to ZC up to IT7).
#include "core/inspection/iso286.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/inspection/iso286_tables.h"

namespace kestrona {
namespace {

using iso286::NONE;
using iso286::Step;

constexpr double MAX_SIZE_MM = 3150.0;
// Above this size the Δ rule does not apply, nor do J and j.
constexpr double DELTA_MAX_SIZE_MM = 500.0;

std::optional<size_t> grade_range_index(double size_mm) {
    if (!(size_mm > 0.0) || size_mm > MAX_SIZE_MM) {
        return std::nullopt;
    }
    const auto& ranges = iso286::GRADE_RANGES;
    const auto it = std::lower_bound(ranges.begin(), ranges.end(), size_mm);
    return static_cast<size_t>(it - ranges.begin());
}

std::optional<double> step_value(const std::vector<Step>& steps, double size_mm) {
    if (!(size_mm > 0.0)) {
        return std::nullopt;
    }
    for (const Step& step : steps) {
        if (size_mm <= step.up_to) {
            if (step.um == NONE) {
                return std::nullopt;
            }
            return step.um;
        }
    }
    return std::nullopt;
}

const std::vector<Step>* shaft_row(std::string_view letters) {
    for (const auto& row : iso286::shaft_deviations()) {
        if (row.letters == letters) {
            return &row.steps;
        }
    }
    return nullptr;
}

std::optional<int> grade_number(std::string_view grade) {
    if (grade.empty() || grade.size() > 2 ||
        !std::all_of(grade.begin(), grade.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    if (grade == "01") {
        return -1;
    }
    if (grade.size() == 2 && grade[0] == '0') {
        return std::nullopt;
    }
    const int n = std::stoi(std::string(grade));
    return n <= 18 ? std::optional<int>(n) : std::nullopt;
}

std::string grade_name(int n) {
    return n < 0 ? std::string("01") : std::to_string(n);
}

std::optional<double> it_um(int grade, double size_mm) {
    return standard_tolerance_um(grade_name(grade), size_mm);
}

// Δ = ITn − IT(n−1) for grades 3 to 8 and sizes over 3 up to 500 mm; else 0.
std::optional<double> delta_um(int grade, double size_mm) {
    if (grade < 3 || grade > 8 || size_mm <= 3.0 || size_mm > DELTA_MAX_SIZE_MM) {
        return 0.0;
    }
    const auto high = it_um(grade, size_mm);
    const auto low = it_um(grade - 1, size_mm);
    if (!high || !low) {
        return std::nullopt;
    }
    return *high - *low;
}

// Shaft fundamental deviation: (value, is_upper) in µm.
struct Fundamental {
    double um;
    bool is_upper;
};

std::optional<Fundamental> shaft_fundamental(const std::string& letters, int grade, double size_mm) {
    if (letters == "j") {
        if (size_mm > DELTA_MAX_SIZE_MM) {
            return std::nullopt;
        }
        if (auto v = step_value(iso286::shaft_j(grade), size_mm)) {
            return Fundamental{*v, false};
        }
        return std::nullopt;
    }
    if (letters == "k") {
        if (grade >= 4 && grade <= 7) {
            if (auto v = step_value(iso286::shaft_k4_to_k7(), size_mm)) {
                return Fundamental{*v, false};
            }
            return std::nullopt;
        }
        return Fundamental{0.0, false};
    }
    const auto* row = shaft_row(letters);
    if (row == nullptr) {
        return std::nullopt;
    }
    const auto v = step_value(*row, size_mm);
    if (!v) {
        return std::nullopt;
    }
    const bool upper = letters <= std::string("h") && letters != "js";
    return Fundamental{*v, upper};
}

std::optional<FitDeviations> shaft_deviations_um(const std::string& letters, int grade, double size_mm,
                                                 double it) {
    if (letters == "js") {
        return FitDeviations{it / 2.0, -it / 2.0};
    }
    const auto f = shaft_fundamental(letters, grade, size_mm);
    if (!f) {
        return std::nullopt;
    }
    return f->is_upper ? FitDeviations{f->um, f->um - it} : FitDeviations{f->um + it, f->um};
}

std::optional<FitDeviations> hole_deviations_um(const std::string& upper_letters, int grade, double size_mm,
                                                double it) {
    std::string letters = upper_letters;
    std::transform(letters.begin(), letters.end(), letters.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (letters == "js") {
        return FitDeviations{it / 2.0, -it / 2.0};
    }
    if (letters == "j") {
        if (size_mm > DELTA_MAX_SIZE_MM) {
            return std::nullopt;
        }
        const auto es = step_value(iso286::hole_j(grade), size_mm);
        if (!es) {
            return std::nullopt;
        }
        return FitDeviations{*es, *es - it};
    }
    if (letters <= std::string("h")) { // A to H: EI = −es
        const auto f = shaft_fundamental(letters, grade, size_mm);
        if (!f) {
            return std::nullopt;
        }
        return FitDeviations{-f->um + it, -f->um};
    }
    const auto delta = delta_um(grade, size_mm);
    if (!delta) {
        return std::nullopt;
    }
    double es = 0.0;
    if (letters == "k" || letters == "m" || letters == "n") {
        // The shaft's ei of the same letter, for k the value of grades 4 to 7.
        const auto f = shaft_fundamental(letters, letters == "k" ? 6 : grade, size_mm);
        if (!f) {
            return std::nullopt;
        }
        if (size_mm <= 3.0) {
            es = -f->um; // no Δ: K 0, M −2, N −4 for every grade
        } else if (grade <= 8) {
            es = -f->um + *delta;
            if (letters == "m" && grade == 6 && size_mm > 250.0 && size_mm <= 315.0) {
                es = -9.0; // the standard's exception for M6 over 250 up to 315 mm
            }
        } else {
            es = letters == "m" ? -f->um : 0.0; // K and N above IT8: 0
        }
        if (size_mm > DELTA_MAX_SIZE_MM && grade > 8) {
            return std::nullopt; // not given above 500 mm
        }
    } else {
        const auto f = shaft_fundamental(letters, grade, size_mm);
        if (!f) {
            return std::nullopt;
        }
        es = -f->um + (grade <= 7 ? *delta : 0.0);
    }
    return FitDeviations{es, es - it};
}

} // namespace

std::optional<double> standard_tolerance_um(std::string_view grade, double size_mm) {
    const auto index = grade_range_index(size_mm);
    if (!index) {
        return std::nullopt;
    }
    const auto n = grade_number(grade);
    if (!n) {
        return std::nullopt;
    }
    if (*n >= 14 && size_mm <= 1.0) {
        return std::nullopt; // IT14 to IT18 are not used up to 1 mm
    }
    for (const auto& row : iso286::STANDARD_TOLERANCES) {
        if (row.grade == grade_name(*n)) {
            const double um = row.um[*index];
            return um == NONE ? std::nullopt : std::optional<double>(um);
        }
    }
    return std::nullopt;
}

bool is_fit_position(std::string_view letters) {
    if (letters.empty() || letters.size() > 2) {
        return false;
    }
    const bool upper = std::isupper(static_cast<unsigned char>(letters[0])) != 0;
    std::string lower;
    for (char c : letters) {
        if ((std::isupper(static_cast<unsigned char>(c)) != 0) != upper) {
            return false; // "Js" or "jS" mix the cases
        }
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (lower == "js" || lower == "j" || lower == "k") {
        return true;
    }
    return shaft_row(lower) != nullptr;
}

std::optional<FitDeviations> tolerance_class_deviations(std::string_view tolerance_class, double size_mm) {
    size_t split = 0;
    while (split < tolerance_class.size() &&
           std::isalpha(static_cast<unsigned char>(tolerance_class[split]))) {
        ++split;
    }
    const std::string letters(tolerance_class.substr(0, split));
    const std::string_view grade = tolerance_class.substr(split);
    if (!is_fit_position(letters) || !std::isfinite(size_mm)) {
        return std::nullopt;
    }
    const auto n = grade_number(grade);
    const auto it = standard_tolerance_um(grade, size_mm);
    if (!n || !it) {
        return std::nullopt;
    }
    const bool hole = std::isupper(static_cast<unsigned char>(letters[0])) != 0;
    const auto um =
        hole ? hole_deviations_um(letters, *n, size_mm, *it) : shaft_deviations_um(letters, *n, size_mm, *it);
    if (!um) {
        return std::nullopt;
    }
    // µm to mm, kept to the micrometre resolution of the tables (halves for js).
    const auto mm = [](double v) { return std::round(v * 10.0) / 10000.0; };
    return FitDeviations{mm(um->upper), mm(um->lower)};
}

} // namespace kestrona
