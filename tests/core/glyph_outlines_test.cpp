// Glyphs nothing maps to a character, read from their outlines: a Type3 font whose
// glyphs are another font's outlines under names that say nothing, read by both modes.
#include <gtest/gtest.h>

#include <string>

#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

std::string read(const std::filesystem::path& file, RecognitionMode mode,
                 EnhancedLevers levers = ALL_ENHANCED_LEVERS) {
    return test_support::read_file_box(file, {290, 285, 420, 305}, mode, levers).text;
}

// Catches: outline glyphs left unread (U+FFFD), a glyph read as a look-alike (0 as O,
// . as , or -), the lever not switching it off, strict mode changed. The fonts differ
// from those the alphabet is rendered from.
TEST(GlyphOutlines, UnmappedGlyphsReadFromTheirOutline) {
    const struct {
        const char* name;
        const char* font;
        const char* text;
        const char* enhanced;
    } cases[] = {
        {"sans dimension", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Ø45.7±0,05", "φ45.7±0,05"},
        {"serif thread", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "M8X0.75", "M8X0.75"},
    };
    fixture::TempFolder dir("glyph_outlines");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".pdf");
        test_support::write_one_text_drawing(file, c.text, fixture::Font::type3_outlines(c.font));
        EXPECT_EQ(read(file, RecognitionMode::Enhanced), c.enhanced);
        const std::string without =
            read(file, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_GLYPH_OUTLINES);
        EXPECT_EQ(without.find_first_of("0123456789"), std::string::npos) << without;
        const std::string strict = read(file, RecognitionMode::Strict);
        EXPECT_EQ(strict.find_first_of("0123456789"), std::string::npos) << strict;
    }
}

// Catches: a glyph that two alphabet characters fit about equally well (DejaVu's 3,
// near an 8) read as either: it stays unread.
TEST(GlyphOutlines, UnclearGlyphsStayUnread) {
    fixture::TempFolder dir("glyph_outlines_unclear");
    const auto file = dir / "unclear.pdf";
    test_support::write_one_text_drawing(file, "43",
                                         fixture::Font::type3_outlines(fixture::DEJAVU_SANS_PATH));
    const std::string text = read(file, RecognitionMode::Enhanced);
    EXPECT_EQ(text.rfind("4", 0), 0u) << text;
    EXPECT_EQ(text.find_first_of("38B"), std::string::npos) << text;
}

} // namespace
} // namespace kestrona
