// Look-alike characters read as the dimension characters they stand for.
#include "core/text/char_variants.h"

namespace kestrona {
namespace {

bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool is_space(char32_t c) {
    return c == U' ' || c == U'\u00A0' || c == U'\u2009' || c == U'\u202F' || c == U'\u3000';
}

bool is_diameter_look_alike(char32_t c) {
    return c == U'\u03A6' || c == U'\u03D5' || c == U'\u00F8';
}

bool is_degree_look_alike(char32_t c) {
    return c == U'\u00BA' || c == U'\u02DA';
}

} // namespace

char32_t plain_dimension_char(char32_t c) {
    switch (c) {
    case U'\u2010': // hyphen
    case U'\u2011': // non-breaking hyphen
    case U'\u2012': // figure dash
    case U'\u2013': // en dash
    case U'\u2212': // minus sign
    case U'\uFE63': // small hyphen-minus
        return U'-';
    case U'\u3000':
        return U' ';
    default:
        break;
    }
    if (c >= U'\uFF01' && c <= U'\uFF5E') {
        return c - 0xFEE0;
    }
    return c;
}

std::u32string read_dimension_look_alikes(std::u32string text, char32_t diameter) {
    for (char32_t& c : text) {
        c = plain_dimension_char(c);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_diameter_look_alike(text[i])) {
            std::size_t next = i + 1;
            while (next < text.size() && is_space(text[next])) {
                ++next;
            }
            if (next < text.size() && is_ascii_digit(text[next])) {
                text[i] = diameter;
            }
        } else if (is_degree_look_alike(text[i]) && i > 0 && is_ascii_digit(text[i - 1])) {
            text[i] = U'\u00B0';
        }
    }
    return text;
}

} // namespace kestrona
