// Unicode character classes: upper-case letters (general category Lu), which the
// margin grid reads as row labels, and decimal digits (Nd), which the grid reads as
// column labels and the recognition filters look for.
// Pure functions; thread-safe; never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrona {

// General category Nd (Unicode 15).
bool is_decimal_digit(char32_t c);

// General category Lu (Unicode 14).
bool is_uppercase_letter(char32_t c);

// The integer value of a text made only of decimal digits (one or more; full-width
// and other Nd digits count with their digit value); none for any other text.
// Values beyond 2^64 − 1 saturate.
std::optional<std::uint64_t> decimal_text_value(std::u32string_view text);

} // namespace kestrona
