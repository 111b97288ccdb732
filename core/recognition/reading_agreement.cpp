// Comparison of a reading with the text a person wrote for the same box.
#include "core/recognition/reading_agreement.h"

#include "core/text/utf8.h"
#include "core/geometry/recognition_outcome.h"

namespace kestrona {
namespace {

bool is_number_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'.' || c == U',';
}

bool is_diameter_sign(char32_t c) {
    return c == U'\u00D8' || c == U'\u2300' || c == U'\u2205' || c == U'\u03C6';
}

} // namespace

std::string comparable_reading(std::string_view text) {
    const std::u32string in = utf8_to_u32(text);
    std::u32string out;
    bool pending_space = false;
    for (char32_t c : in) {
        if (is_unicode_white_space(c)) {
            pending_space = true;
            continue;
        }
        if (pending_space && !out.empty() && is_number_char(out.back()) && is_number_char(c)) {
            out.push_back(U' ');
        }
        pending_space = false;
        out.push_back(is_diameter_sign(c) ? U'\u03C6' : c);
    }
    return u32_to_utf8(out);
}

bool reading_agrees(std::string_view reading, std::string_view expected) {
    if (is_blank(expected)) {
        return reading == NOT_RECOGNIZED || is_blank(reading);
    }
    return comparable_reading(reading) == comparable_reading(expected);
}

bool zone_agrees(std::string_view zone, std::string_view expected, std::string_view alternative) {
    return zone == expected || (!alternative.empty() && zone == alternative);
}

} // namespace kestrona
