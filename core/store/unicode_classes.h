// Unicode character classes the margin grid needs: upper-case letters (general
// category Lu) for row labels and decimal digits (Nd) for column labels.
// Pure functions; thread-safe; never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrona {

// General category Lu (Unicode 14).
bool is_uppercase_letter(char32_t c);

// The integer value of a text made only of decimal digits (one or more; full-width
// and other Nd digits count with their digit value); none for any other text.
// Values beyond 2^64 − 1 saturate.
std::optional<std::uint64_t> decimal_text_value(std::u32string_view text);

} // namespace kestrona
