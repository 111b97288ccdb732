// UTF-8 trimming and line-break unification.
#include "core/text/unicode_text.h"

#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Length of the white-space code point ending at `end` (exclusive), or 0.
size_t white_space_before(std::string_view text, size_t end) {
    // Walks back from `end` one byte at a time until a start byte decodes. For U+3000 (E3 80 80)
    // lengths 1 and 2 land on continuation bytes and give 0, then length 3 matches.
    for (size_t len = 1; len <= 4 && len <= end; ++len) {
        char32_t cp = 0;
        // The length must match exactly: in the bytes 20 80 the blank decodes with length 1 at
        // distance 2, so it does not end at `end` and the stray 80 stays.
        if (decode_utf8_at(text, end - len, cp) == len) {
            return is_unicode_white_space(cp) ? len : 0;
        }
    }
    return 0;
}

} // namespace

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp = 0;
        const size_t len = decode_utf8_at(text, begin, cp);
        if (len == 0 || !is_unicode_white_space(cp)) {
            break;
        }
        begin += len;
    }
    size_t end = text.size();
    while (end > begin) {
        const size_t len = white_space_before(text, end);
        if (len == 0) {
            break;
        }
        end -= len;
    }
    // The result is a view into the caller's buffer, so it is valid only as long as that buffer.
    // Text made only of white space gives an empty view.
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

std::string unify_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // Skipping the LF of a pair keeps one break from becoming two: "a\r\n\rb" gives
            // "a\n\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

std::string shift_ascii_case(std::string_view text, char from_first, char from_last, char to_first) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 sequences lie outside both letter ranges, whether char is
        // signed or not, so they pass through unchanged.
        if (c >= from_first && c <= from_last) {
            c = static_cast<char>(c - from_first + to_first);
        }
    }
    return out;
}

} // namespace

std::string ascii_lower(std::string_view text) {
    return shift_ascii_case(text, 'A', 'Z', 'a');
}

std::string ascii_upper(std::string_view text) {
    return shift_ascii_case(text, 'a', 'z', 'A');
}

} // namespace kestrona
