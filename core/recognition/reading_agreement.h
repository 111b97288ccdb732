// Whether a box's reading says what a person wrote for it: the comparison used to
// measure the recognition on annotated boxes (kestrona-cli eval).
//   - white space is dropped, except that white space between two number characters
//     (digits, '.' or ',') counts as one separator ("13.5 3X" is not "13.53X");
//   - Ø U+00D8, ⌀ U+2300, ∅ U+2205 and φ U+03C6 are one diameter sign;
//   - an empty expected text matches NOT_RECOGNIZED;
//   - everything else compares character for character.
// Pure functions; thread-safe; never throw.
#pragma once

#include <string>
#include <string_view>

namespace kestrona {

// `text` in the compared form (diameter signs as φ, separators as one space).
std::string comparable_reading(std::string_view text);

bool reading_agrees(std::string_view reading, std::string_view expected);

// A zone read against the expected one and its alternative ("" = none).
bool zone_agrees(std::string_view zone, std::string_view expected, std::string_view alternative);

} // namespace kestrona
