// UTF-8 decoding/encoding and Unicode White_Space trimming for atom values.
#include "core/recognition/atom_text.h"

namespace kestrona {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at text[i], advancing i; invalid sequences give U+FFFD
// and consume one byte.
char32_t decode_one(std::string_view text, std::size_t& i) {
    // The unsigned cast keeps bytes from 0x80 up positive where char is signed, which the range
    // and mask tests need.
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t c = 0;
    // Smallest code point allowed for the sequence length. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        // Reached for a stray continuation byte or a lead byte of F8 and above.
        ++i;
        return REPLACEMENT;
    }
    // i + extra is the index of the last byte needed, so it must lie inside the text before the
    // loop reads it.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return REPLACEMENT;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so decoding resumes at the next one: E2 82 41 gives
            // U+FFFD, U+FFFD, "A".
            ++i;
            return REPLACEMENT;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return REPLACEMENT;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

} // namespace

std::u32string utf8_to_u32(std::string_view text) {
    std::u32string out;
    // Each decoded code point uses at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        out.push_back(decode_one(text, i));
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before
    // the length is chosen.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = REPLACEMENT;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // For example, U+2300 becomes E2 8C 80.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string u32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        append_utf8(out, c);
    }
    return out;
}

// Uses the same decoder as utf8_to_u32, so the count equals that result's length, with each
// invalid byte counted as one.
std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        decode_one(text, i);
        ++n;
    }
    return n;
}

} // namespace kestrona
