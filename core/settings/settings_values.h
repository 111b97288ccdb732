// Conversion rules for single stored settings values: the truth rule, integer and
// float clamping, integer and decimal texts. Internal to core/settings (and its
// tests). Pure functions; thread-safe; never throw except read_version_value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrona::settings_values {

using Json = nlohmann::ordered_json;

// false, null, 0, 0.0, "", [] and {} are false; everything else is true.
bool truth_value(const Json& value);

// `[+-]?[0-9]+` with white space around; saturates at the int64 range.
std::optional<int64_t> parse_integer_text(std::string_view text);
// `[+-]?(d+(.d*)?|.d+)([eE][+-]?d+)?` with white space around; out-of-range
// magnitudes become ±infinity or ±0 as a strict reader would give them.
std::optional<double> parse_decimal_text(std::string_view text);

// A JSON integer as is, a finite float cut toward zero (saturating), booleans as
// 1/0, an integer text; nothing otherwise.
std::optional<int64_t> integer_of(const Json& value);

// Integer clamp: values that are no integer become `low`; then clamped.
int clamp_int(const Json& value, int low, int high);
// Float clamp: numbers, booleans and decimal texts; anything else becomes `low`;
// then max(low, min(high, v)) so NaN ends at `high`.
double clamp_float(const Json& value, double low, double high);

// The version number; throws SettingsFormatError when it cannot be converted.
int read_version_value(const Json& value);

} // namespace kestrona::settings_values
