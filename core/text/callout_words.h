// The words a dimension's callout writes beside its numbers (MAX, THRU, TYP …):
// the one list the sheet finder and the image reading share. Pure; thread-safe.
#pragma once

#include <span>
#include <string_view>

namespace kestrona {

// Upper-case words and units that belong to a dimension and name no part.
std::span<const std::string_view> callout_words();

// True when `upper` (upper case) is one of callout_words().
bool is_callout_word(std::string_view upper);

} // namespace kestrona
