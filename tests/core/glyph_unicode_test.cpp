// Glyphs a PDF leaves without Unicode, read back through the embedded font's cmap:
// the cmap reader on hand-made tables, and a drawing whose embedded font lost its
// ToUnicode (as AutoCAD writes SimSun), read by both modes and both text layer reads.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/glyph_unicode.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/text_layer.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

void put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

void put32(std::vector<unsigned char>& b, unsigned long v) {
    put16(b, static_cast<unsigned>(v >> 16));
    put16(b, static_cast<unsigned>(v & 0xFFFF));
}

struct Segment {
    unsigned start, end, delta;
};

// A format 4 subtable (deltas only) of the given segments, the 0xFFFF end segment added.
std::vector<unsigned char> format4(std::vector<Segment> segs) {
    segs.push_back({0xFFFF, 0xFFFF, 1});
    std::vector<unsigned char> b;
    const unsigned n = static_cast<unsigned>(segs.size());
    put16(b, 4);
    put16(b, 16 + 8 * n);
    put16(b, 0);
    put16(b, 2 * n);
    put16(b, 0);
    put16(b, 0);
    put16(b, 0);
    for (const auto& s : segs)
        put16(b, s.end);
    put16(b, 0);
    for (const auto& s : segs)
        put16(b, s.start);
    for (const auto& s : segs)
        put16(b, s.delta & 0xFFFF);
    for (std::size_t i = 0; i < segs.size(); ++i)
        put16(b, 0);
    return b;
}

// A format 12 subtable of (first char, last char, first glyph) groups.
std::vector<unsigned char> format12(const std::vector<std::array<unsigned long, 3>>& groups) {
    std::vector<unsigned char> b;
    put16(b, 12);
    put16(b, 0);
    put32(b, 16 + 12 * groups.size());
    put32(b, 0);
    put32(b, groups.size());
    for (const auto& g : groups) {
        put32(b, g[0]);
        put32(b, g[1]);
        put32(b, g[2]);
    }
    return b;
}

// An sfnt with one table, cmap, holding the subtables with their (platform, encoding).
std::vector<unsigned char>
sfnt(const std::vector<std::pair<std::pair<unsigned, unsigned>, std::vector<unsigned char>>>& subs) {
    std::vector<unsigned char> cmap;
    put16(cmap, 0);
    put16(cmap, static_cast<unsigned>(subs.size()));
    unsigned long offset = 4 + 8 * subs.size();
    for (const auto& [id, data] : subs) {
        put16(cmap, id.first);
        put16(cmap, id.second);
        put32(cmap, offset);
        offset += data.size();
    }
    for (const auto& sub : subs)
        cmap.insert(cmap.end(), sub.second.begin(), sub.second.end());
    std::vector<unsigned char> font;
    put32(font, 0x00010000);
    put16(font, 1);
    put16(font, 16);
    put16(font, 0);
    put16(font, 0);
    font.insert(font.end(), {'c', 'm', 'a', 'p'});
    put32(font, 0);
    put32(font, 12 + 16);
    put32(font, cmap.size());
    font.insert(font.end(), cmap.begin(), cmap.end());
    return font;
}

// Catches: glyph ids read with the wrong delta, symbol (private use) characters taken
// as text, non-Unicode subtables read, and a truncated font read past its end.
TEST(GlyphUnicode, ReadsTheUnicodeSubtablesOfTheCmap) {
    // '0'..'9' at glyphs 10..19, '±' at 40, a private-use run at 50..51.
    const auto font = sfnt({{{3, 1},
                             format4({{0x30, 0x39, static_cast<unsigned>(10 - 0x30)},
                                      {0xB1, 0xB1, static_cast<unsigned>(40 - 0xB1)},
                                      {0xF000, 0xF001, static_cast<unsigned>(50 - 0xF000)}})},
                            {{1, 0}, format4({{0x41, 0x41, static_cast<unsigned>(60 - 0x41)}})},
                            {{3, 10}, format12({{0x2300, 0x2300, 70}, {0x3C6, 0x3C6, 71}})}});
    const auto map = pdf::sfnt_glyph_unicode(font.data(), font.size());
    EXPECT_EQ(map.at(10), U'0');
    EXPECT_EQ(map.at(19), U'9');
    EXPECT_EQ(map.at(40), U'±');
    EXPECT_EQ(map.at(70), U'⌀');
    EXPECT_EQ(map.at(71), U'φ');
    EXPECT_EQ(map.count(50), 0u) << "private use";
    EXPECT_EQ(map.count(60), 0u) << "Macintosh subtable";
    EXPECT_EQ(map.size(), 13u);
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{5}, std::size_t{30}, font.size() / 2, font.size() - 3}) {
        const auto part = pdf::sfnt_glyph_unicode(font.data(), cut);
        for (const auto& [glyph, c] : part) {
            EXPECT_EQ(map.at(glyph), c) << "cut at " << cut;
        }
    }
    EXPECT_TRUE(pdf::sfnt_glyph_unicode(nullptr, 100).empty());
}

// A format 0 subtable: the glyph id of each byte code (0 for codes not given).
std::vector<unsigned char> format0(const std::vector<std::pair<unsigned, unsigned>>& codes) {
    std::vector<unsigned char> b;
    put16(b, 0);
    put16(b, 6 + 256);
    put16(b, 0);
    std::vector<unsigned char> glyphs(256, 0);
    for (const auto& [code, glyph] : codes)
        glyphs[code] = static_cast<unsigned char>(glyph);
    b.insert(b.end(), glyphs.begin(), glyphs.end());
    return b;
}

// Catches: the letter codes of a sign font (AIGDT draws the diameter on "n", listed
// at U+F06E of its symbol subtable) lost, the Macintosh byte table not read, Unicode
// subtables taken as letter codes.
TEST(GlyphUnicode, ReadsTheLetterCodesOfSymbolSubtables) {
    const auto font = sfnt({{{3, 0},
                             format4({{0xF06E, 0xF06E, static_cast<unsigned>(80 - 0xF06E)},
                                      {0xF06D, 0xF06D, static_cast<unsigned>(81 - 0xF06D)}})},
                            {{1, 0}, format0({{0x78, 90}})},
                            {{3, 1}, format4({{0x41, 0x41, static_cast<unsigned>(60 - 0x41)}})}});
    const auto codes = pdf::sfnt_glyph_symbol_codes(font.data(), font.size());
    EXPECT_EQ(codes.at(80), 'n');
    EXPECT_EQ(codes.at(81), 'm');
    EXPECT_EQ(codes.at(90), 'x');
    EXPECT_EQ(codes.count(60), 0u) << "Unicode subtable";
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_TRUE(pdf::sfnt_glyph_symbol_codes(font.data(), 20).empty());
}

// Catches: a hostile cmap (one huge range listed by thousands of subtables) read over
// and over; reading stops at a bound of characters per font.
TEST(GlyphUnicode, RepeatedSubtablesAreReadOnce) {
    const auto huge = format12({{0x20, 0x10FFFF, 1}});
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::vector<unsigned char>>> subs;
    subs.push_back({{3, 10}, huge});
    auto font = sfnt(subs);
    // Point 3000 more subtable records at the same data: rebuild the cmap header.
    std::vector<unsigned char> cmap;
    put16(cmap, 0);
    put16(cmap, 3001);
    for (int i = 0; i < 3001; ++i) {
        put16(cmap, 3);
        put16(cmap, 10);
        put32(cmap, 4 + 8 * 3001);
    }
    cmap.insert(cmap.end(), huge.begin(), huge.end());
    font.resize(12 + 16);
    font.insert(font.end(), cmap.begin(), cmap.end());
    font[12 + 12] = static_cast<unsigned char>(cmap.size() >> 24);
    font[12 + 13] = static_cast<unsigned char>(cmap.size() >> 16);
    font[12 + 14] = static_cast<unsigned char>(cmap.size() >> 8);
    font[12 + 15] = static_cast<unsigned char>(cmap.size());
    const auto map = pdf::sfnt_glyph_unicode(font.data(), font.size());
    EXPECT_EQ(map.at(1 + 0x41 - 0x20), U'A');
    EXPECT_GT(map.size(), 0x10000u);
    EXPECT_LE(map.size(), 0x30000u);
}

class UnmappedFontPdf : public test_support::ReadingTest {
  protected:
    UnmappedFontPdf() : ReadingTest("glyph_unicode") {}
};

// Catches: the recovered characters missing (or placed on the wrong glyphs), strict
// mode or the span text changed by them, and the two text layer reads disagreeing.
TEST_F(UnmappedFontPdf, EmbeddedFontWithoutToUnicode) {
    fixture::PdfBuilder pdf;
    pdf.set_compress(false);
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("Ø12±0.1", {100, 100}, 11.0, 0.0, fixture::Font::dejavu_sans());
    page.text("25", {100, 200}, 11.0, 0.0, fixture::Font::helvetica());
    const auto file = dir_ / "no_to_unicode.pdf";
    pdf.save(file);
    // Blank out the font's /ToUnicode entry in place (offsets stay valid).
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find("/ToUnicode");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = bytes.find('R', at);
    ASSERT_NE(end, std::string::npos);
    bytes.replace(at, end + 1 - at, std::string(end + 1 - at, ' '));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    const auto doc = pdf::Document::open(file);
    for (const pdf::TextLayer& layer :
         {pdf::read_text_layer(pdf::PageCapture(doc, 0)), pdf::read_text_layer_direct(doc, 0)}) {
        std::u32string recovered;
        std::string text;
        for (const auto& block : layer.blocks) {
            for (const auto& line : block.lines) {
                for (const auto& span : line.spans) {
                    text += span.text;
                    for (const auto& ch : span.chars) {
                        recovered += ch.recovered != 0 ? ch.recovered : ch.c;
                    }
                }
            }
        }
        EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << "span text as MuPDF reads it: " << text;
        EXPECT_NE(recovered.find(U"Ø12±0.1"), std::u32string::npos);
        EXPECT_NE(recovered.find(U"25"), std::u32string::npos);
    }
    const BBox box{95, 85, 150, 105};
    EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), "φ12±0.1");
    EXPECT_NE(read(file, box, RecognitionMode::Strict), "φ12±0.1");
    EXPECT_EQ(read(file, {95, 185, 120, 205}, RecognitionMode::Enhanced), "25");
}

} // namespace
} // namespace kestrona
