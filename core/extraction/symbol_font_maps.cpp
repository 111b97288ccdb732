// The table of CAD symbol fonts whose unmapped glyphs are read by font name.
#include "core/extraction/symbol_font_maps.h"

#include <array>
#include <string>

#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

struct SymbolFont {
    std::string_view family; // upper case
    char32_t sign;
    bool sign_only = true; // signs on letter codes, no lettering
    // The signs on the letter codes a..z (U+0000: none known).
    std::u32string_view letters = {};
};

// AutoCAD's GDT font (AIGDT as TrueType): the ISO 1101 / ASME Y14.5 signs on the
// lower-case letters: a ∠ b ⊥ c ▱ d ⌓ e ○ f ∥ g ⌭ h ↗ i ⌯ j ⌖ k ⌒ l Ⓛ m Ⓜ n Ø o □
// p Ⓟ r ◎ s Ⓢ t ⌰ u ⏤ v ⌴ w ⌵ x ↧ (q, y, z: signs a dimension text does not carry).
constexpr std::u32string_view AIGDT_LETTERS{U"∠⊥▱⌓○∥⌭↗⌯⌖⌒ⓁⓂ\u03C6□Ⓟ\0◎Ⓢ⌰⏤⌴⌵↧\0\0", 26};

// AutoCAD and Inventor write the diameter of dimension texts in these fonts as a
// glyph without a character map.
constexpr std::array<SymbolFont, 3> SYMBOL_FONTS{{
    {"AIGDT", U'\u03C6', true, AIGDT_LETTERS},
    {"ISOCPEUR", U'\u03C6', false},
    {"AMGDT", U'\u03C6'},
}};

const SymbolFont* symbol_font(std::string_view font) {
    const std::size_t cut = font.find_first_of("-,");
    const std::string family = ascii_upper(font.substr(0, cut));
    for (const auto& entry : SYMBOL_FONTS) {
        if (family == entry.family) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

std::optional<char32_t> symbol_font_char(std::string_view font) {
    const SymbolFont* entry = symbol_font(font);
    return entry ? std::optional<char32_t>(entry->sign) : std::nullopt;
}

std::optional<char32_t> sign_font_letter(std::string_view font, char32_t letter) {
    const SymbolFont* entry = symbol_font(font);
    if (!entry || letter < U'a' || letter > U'z') {
        return std::nullopt;
    }
    const std::size_t at = letter - U'a';
    if (at >= entry->letters.size() || entry->letters[at] == 0) {
        return std::nullopt;
    }
    return entry->letters[at];
}

bool is_sign_only_font(std::string_view font) {
    const SymbolFont* entry = symbol_font(font);
    return entry && entry->sign_only;
}

} // namespace kestrona
