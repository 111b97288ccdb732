// UTF-8 decoding and encoding.
#include "core/text/utf8.h"

namespace kestrona {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at text[i], advancing i; invalid sequences give U+FFFD
// and consume one byte.
char32_t decode_one(std::string_view text, std::size_t& i) {
    char32_t c = 0;
    const std::size_t len = decode_utf8_at(text, i, c);
    if (len == 0) {
        // Stepping one byte, not the claimed length, guarantees progress and keeps valid text
        // after a broken sequence: E3 80 41 gives U+FFFD twice, then "A".
        ++i;
        return REPLACEMENT;
    }
    i += len;
    return c;
}

} // namespace

std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& out) {
    if (pos >= text.size()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t c = 0;
    // Smallest value that needs this many bytes; the check at the end uses it to reject overlong
    // forms.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte (80–BF) or F8–FF cannot start a sequence.
        return 0;
    }
    // `pos` is below the size here, so the subtraction cannot wrap, whereas `pos + len` could
    // overflow.
    if (len > text.size() - pos) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E3 80 80 goes from 0x3 to 0xC0 to 0x3000.
        c = (c << 6) | (b & 0x3F);
    }
    // C0 80 passes the bit tests but decodes to 0, below its minimum of 0x80, and is refused here.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    out = c;
    return len;
}

std::u32string utf8_to_u32(std::string_view text) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is an upper bound and the string
    // does not grow again.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        out.push_back(decode_one(text, i));
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so a surrogate such as U+D800 is written as EF BF BD
    // and the output stays valid UTF-8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = REPLACEMENT;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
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
    // Only a lower bound: non-ASCII code points take two to four bytes, and the string then grows
    // as needed.
    out.reserve(text.size());
    for (const char32_t c : text) {
        append_utf8(out, c);
    }
    return out;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Only the advance of `i` matters. Using the same decoder keeps the count equal to the
        // size of utf8_to_u32's result, with each invalid byte counted as one.
        decode_one(text, i);
        ++n;
    }
    return n;
}

} // namespace kestrona
