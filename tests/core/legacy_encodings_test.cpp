// Fonts written before Unicode: the 8-bit code pages and how a font's name chooses
// one, and generated drawings whose simple fonts have no ToUnicode (Cyrillic, Central
// European and Greek lettering on WinAnsi codes, a /Differences array naming some
// Cyrillic glyphs, the AIGDT sign font's letters) read by both modes.
#include <gtest/gtest.h>

#include <string>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/text_layer.h"
#include "core/recognition/pipeline.h"
#include "core/text/code_pages.h"
#include "tests/support/file_reading.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

// Catches: a table shifted by one, the wrong table behind a code page, ASCII not kept,
// bytes the page leaves free read as something.
TEST(CodePages, DecodeAndEncodeTheirBytes) {
    const struct {
        CodePage page;
        unsigned code;
        char32_t c;
    } cases[] = {
        {CodePage::Windows1251, 0xEE, U'о'}, {CodePage::Windows1251, 0xF2, U'т'},
        {CodePage::Windows1251, 0xC0, U'А'}, {CodePage::Windows1251, 0xB1, U'±'},
        {CodePage::Windows1250, 0xF9, U'ů'}, {CodePage::Windows1250, 0xB9, U'ą'},
        {CodePage::Windows1252, 0xD8, U'Ø'}, {CodePage::Windows1253, 0xC4, U'Δ'},
        {CodePage::Windows1254, 0xD0, U'Ğ'}, {CodePage::Windows1257, 0xE0, U'ą'},
        {CodePage::Koi8R, 0xCF, U'о'},       {CodePage::Dos866, 0xAE, U'о'},
        {CodePage::Windows1251, 0x41, U'A'}, {CodePage::Dos866, 0x2E, U'.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(decode_code_page(c.page, c.code), c.c);
        EXPECT_EQ(encode_code_page(c.page, c.c), static_cast<int>(c.code));
    }
    EXPECT_EQ(decode_code_page(CodePage::Windows1251, 0x98), U'\0') << "unassigned in 1251";
    EXPECT_EQ(decode_code_page(CodePage::None, 0x41), U'\0');
    EXPECT_EQ(decode_code_page(CodePage::Windows1251, 0x100), U'\0');
    EXPECT_EQ(encode_code_page(CodePage::Windows1251, U'Ø'), -1);
}

// Catches: a code page read from a word inside another word (Palace, Turbine), style
// and subset parts not taken off, camel-case names not split.
TEST(CodePages, ChosenByTheFontName) {
    const struct {
        const char* font;
        CodePage page;
    } cases[] = {
        {"ArialCyr", CodePage::Windows1251},
        {"ABCDEF+TimesNewRomanCyr-Bold", CodePage::Windows1251},
        {"ARIALCYR", CodePage::Windows1251},
        {"Courier New Cyrillic", CodePage::Windows1251},
        {"Arial CE", CodePage::Windows1250},
        {"ArialCE,Bold", CodePage::Windows1250},
        {"TimesNewRomanGreek", CodePage::Windows1253},
        {"ArialTur", CodePage::Windows1254},
        {"Arial Baltic", CodePage::Windows1257},
        {"KOI8-R-Courier", CodePage::Koi8R},
        {"Arial_204", CodePage::Windows1251},
        {"Helvetica", CodePage::None},
        {"ArialMT", CodePage::None},
        {"Palace", CodePage::None},
        {"Turbine", CodePage::None},
        {"ISOCPEUR", CodePage::None},
        {"HYSWLongFangSong", CodePage::None},
        {"204", CodePage::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_page_from_font_name(c.font), c.page) << c.font;
    }
    EXPECT_EQ(code_page_of_script(U'ж'), CodePage::Windows1251);
    EXPECT_EQ(code_page_of_script(U'Ω'), CodePage::Windows1253);
    EXPECT_EQ(code_page_of_script(U'é'), CodePage::None);
}

std::string read(const std::filesystem::path& file, RecognitionMode mode,
                 EnhancedLevers levers = ALL_ENHANCED_LEVERS) {
    return test_support::read_file_box(file, {290, 285, 400, 305}, mode, levers).text;
}

// Catches: a legacy font's lettering left as Latin-1 mojibake, codes that a
// /Differences name gives a character recoded, fonts whose name names no code page
// recoded, the lever not switching it off, strict mode or the span text changed.
TEST(LegacyEncodings, SimpleFontsReadInTheirCodePage) {
    using fixture::Font;
    using fixture::GlyphDifference;
    const struct {
        const char* name;
        Font font;
        const char* text;
        const char* enhanced;
        const char* without; // the lever off: as MuPDF reads the bytes
    } cases[] = {
        {"cyrillic", Font::simple_8bit("ArialCyr", CodePage::Windows1251), "4 отв. 10±0,1", "4 отв. 10±0,1",
         "4 îòâ. 10±0,1"},
        {"central european", Font::simple_8bit("Arial CE", CodePage::Windows1250), "12 otvorů", "12 otvorů",
         "12 otvorù"},
        {"greek", Font::simple_8bit("TimesNewRomanGreek", CodePage::Windows1253), "Δ5", "Δ5", "Ä5"},
        {"differences name cyrillic glyphs",
         Font::simple_8bit("Drafting", CodePage::Windows1251, "WinAnsiEncoding",
                           {GlyphDifference{0xEE, "afii10080"}}),
         "отв", "отв", "оòâ"},
        {"no code page in the name", Font::simple_8bit("ArialMT", CodePage::Windows1252), "R12±0,1",
         "R12±0,1", "R12±0,1"},
    };
    fixture::TempFolder dir("legacy_encodings");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".pdf");
        test_support::write_one_text_drawing(file, c.text, c.font);
        EXPECT_EQ(read(file, RecognitionMode::Enhanced), c.enhanced);
        EXPECT_EQ(read(file, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_LEGACY_CODE_PAGES),
                  c.without);
        EXPECT_EQ(read(file, RecognitionMode::Strict), c.without) << "strict unchanged";
        const auto doc = pdf::Document::open(file);
        std::string spans;
        for (const auto& block : pdf::read_text_layer(pdf::PageCapture(doc, 0)).blocks) {
            for (const auto& line : block.lines) {
                for (const auto& span : line.spans) {
                    spans += span.text;
                }
            }
        }
        EXPECT_EQ(spans, c.without) << "span text as MuPDF reads it";
    }
}

// Catches: the letters of the AIGDT sign font read as letters (n12 for Ø12), letters
// of other fonts read as signs, the lever not switching it off.
TEST(LegacyEncodings, SignFontLettersReadAsTheirSigns) {
    using fixture::Font;
    const struct {
        const char* name;
        Font font;
        const char* enhanced;
        const char* without;
    } cases[] = {
        {"AIGDT", Font::simple_8bit("AIGDT", CodePage::Windows1252), "φ12Ⓜ", "n12m"},
        {"AIGDT with a style", Font::simple_8bit("AIGDT,Bold", CodePage::Windows1252), "φ12Ⓜ", "n12m"},
        {"a lettering font", Font::simple_8bit("ArialMT", CodePage::Windows1252), "n12m", "n12m"},
    };
    fixture::TempFolder dir("sign_font_letters");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".pdf");
        test_support::write_one_text_drawing(file, "n12m", c.font);
        EXPECT_EQ(read(file, RecognitionMode::Enhanced), c.enhanced);
        EXPECT_EQ(read(file, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_SIGN_FONT_LETTERS),
                  c.without);
        EXPECT_EQ(read(file, RecognitionMode::Strict), c.without);
    }
}

// Catches: the signs read from a sign font dropped by the application's character
// set (the modifiers Ⓜ Ⓟ are signs a dimension carries).
TEST(LegacyEncodings, SignFontSignsKeptByTheCharacterSet) {
    fixture::TempFolder dir("sign_font_charset");
    const auto file = dir / "aigdt.pdf";
    test_support::write_one_text_drawing(file, "p9.04m",
                                         fixture::Font::simple_8bit("AIGDT", CodePage::Windows1252));
    const RecognitionRequest request = recognition_request_from_settings(AppSettings{}, false, {});
    ASSERT_TRUE(request.charset.has_value());
    const BBox box{290, 285, 400, 305};
    EXPECT_EQ(test_support::read_file_box(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS,
                                          request.charset)
                  .text,
              "Ⓟ9.04Ⓜ");
    EXPECT_EQ(test_support::read_file_box(file, box, RecognitionMode::Strict, 0, request.charset).text,
              "9.04");
}

} // namespace
} // namespace kestrona
