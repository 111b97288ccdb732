// The callout vocabulary shared by the sheet finder and the image reading.
#include "core/text/callout_words.h"

#include <algorithm>
#include <array>

namespace kestrona {
namespace {

constexpr std::array<std::string_view, 18> WORDS = {"MAX", "MIN",  "MM",  "THRU", "DEEP",  "UNC",
                                                    "UNF", "UNEF", "OD",  "ID",   "TYP",   "REF",
                                                    "EQS", "PCD",  "DIN", "ISO",  "CYCLE", "PL"};

} // namespace

std::span<const std::string_view> callout_words() {
    return WORDS;
}

bool is_callout_word(std::string_view upper) {
    return std::find(WORDS.begin(), WORDS.end(), upper) != WORDS.end();
}

} // namespace kestrona
