// Look-alike characters read as the dimension characters they stand for: the
// dashes, full-width forms, º and Φ/ø that drawings from other CAD programs and
// CJK fonts write where the character set has -, ASCII, ° and φ.
#include <gtest/gtest.h>

#include <string>

#include "core/recognition/pipeline.h"
#include "core/text/char_variants.h"
#include "core/text/utf8.h"
#include "tests/support/file_reading.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

// The default character set's kind: digits, signs, a few letters; no look-alikes.
const std::string CHARSET = "0123456789.,+-±°×φRMHhx()";

std::string read(const std::filesystem::path& file, const BBox& box, RecognitionMode mode,
                 EnhancedLevers levers = ALL_ENHANCED_LEVERS) {
    return test_support::read_file_box(file, box, mode, levers, CHARSET).text;
}

// Catches: a look-alike dropped by the character set (a minus lost turns a lower
// deviation into a second number), one read where it means something else (ø in
// a word, º not after a number), strict changed.
TEST(LookAlikeChars, ReadAsTheDimensionCharacters) {
    const struct {
        const char* name;
        const char* text;
        fixture::Font font;
        const char* enhanced;
        const char* without; // the lever off
    } cases[] = {
        {"minus sign", "12\u22120.05", fixture::Font::dejavu_sans(), "12-0.05", "12 0.05"},
        {"en dash", "12\u20130.05", fixture::Font::dejavu_sans(), "12-0.05", "12 0.05"},
        {"non-breaking hyphen in a count", "2\u2011M3", fixture::Font::dejavu_sans(), "2-M3", "2 M3"},
        {"masculine ordinal after a number", "45\u00BA", fixture::Font::dejavu_sans(), "45°", "45"},
        {"ring above after a number", "30\u02DA", fixture::Font::dejavu_sans(), "30°", "30"},
        {"capital phi", "\u03A612", fixture::Font::dejavu_sans(), "φ12", "\u03A612"},
        {"slashed o with a space", "\u00F8 8", fixture::Font::dejavu_sans(), "φ 8", "\u00F8 8"},
        {"full-width tolerance", "\uFF12\uFF10\u00B1\uFF10\uFF0E\uFF11", fixture::Font::chinese(), "20±0.1",
         "±"},
        {"full-width parentheses", "R\uFF15\uFF08\uFF12\uFF09", fixture::Font::chinese(), "R5(2)", "R"},
    };
    fixture::TempFolder dir("look_alike_chars");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".pdf");
        test_support::write_one_text_drawing(file, c.text, c.font);
        const BBox box{290, 285, 390, 305};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), c.enhanced);
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_LOOK_ALIKE_CHARS),
                  c.without);
        EXPECT_EQ(read(file, box, RecognitionMode::Strict),
                  read(file, box, RecognitionMode::Strict, ALL_ENHANCED_LEVERS & ~LEVER_LOOK_ALIKE_CHARS))
            << "strict unchanged";
    }
}

// The context rules: a look-alike that stands for a sign only next to a number.
TEST(LookAlikeChars, DiameterAndDegreeOnlyBesideANumber) {
    const struct {
        const char* text;
        const char* read;
    } cases[] = {
        {"\u00F8 8", "φ 8"},    {"Br\u00F8nd", "Br\u00F8nd"}, {"\u03A6 A", "\u03A6 A"},
        {"\u00BA1", "\u00BA1"}, {"12\u00BA", "12°"},          {"\uFF5E", "~"},
        {"\u3000", " "},        {"a\u2212b", "a-b"},          {"\u03D52", "φ2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u32_to_utf8(read_dimension_look_alikes(utf8_to_u32(c.text), U'φ')), c.read) << c.text;
    }
}

} // namespace
} // namespace kestrona
