// The verdict of measured values against a characteristic's limits: measured values
// are typed as one text, several separated by ";" (comma decimals allowed), and a
// characteristic that applies to N places takes N values.
//
// Pure; thread-safe; never throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/inspection/characteristic.h"

namespace kestrona {

enum class Verdict {
    None,       // no values, or no limits to judge by
    Pass,       // every value within its limits, as many values as places
    Fail,       // a value outside the limits
    Incomplete, // every value so far within the limits, fewer values than places
    Invalid,    // a value that is no number
};

// The values of a measured text: split at ";" and "；", each trimmed; empty parts
// skipped. Nothing when a part is not a number.
std::optional<std::vector<double>> parse_measured_values(std::string_view text);

Verdict judge_measured(const Characteristic& characteristic, std::string_view measured);

// "合格", "不合格", "待测 n/N", "数值无效", "" for None.
std::string verdict_text(Verdict verdict, const Characteristic& characteristic, std::string_view measured);

} // namespace kestrona
