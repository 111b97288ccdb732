// Chinese readings corrected to the words of hole callouts and notes: the rule on
// readings as the reader gives them, and boxes of generated drawings whose Chinese
// lettering Ghostscript turned into outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "core/ocr/drawing_words.h"
#include "core/ocr/ideographs.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/text_runs.h"
#include "core/pdf/clip_render.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "core/text/utf8.h"
#include "tests/support/ocr_tools.h"
#include "tests/support/outlined_pages.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

// Catches: a long word one ideograph off not corrected, a word cut short at the
// end not completed (or completed elsewhere), a reading two off, a short word one
// off, an exact word or a run of exact words changed, a tie between words decided.
TEST(DrawingWords, ReadingsOneIdeographOffALongWordReadAsIt) {
    const struct {
        const char* name;
        const char* read;
        const char* expected;
    } cases[] = {
        {"one ideograph off", "2 x M6↧完全贰穿", "2 x M6↧完全贯穿"},
        {"one off in a note after a depth", "12x M4 ↧10 对俱同理", "12x M4 ↧10 对侧同理"},
        {"one off among other words", "技木要求 未注倒角", "技术要求 未注倒角"},
        {"one off after a shorter word's ideographs", "对侧同埋", "对侧同理"},
        {"one off, read apart", "M3完全贰 穿 10", "M3完全贯穿 10"},
        {"words read apart stay apart", "M3 完全贯穿 对侧同理", "M3 完全贯穿 对侧同理"},
        {"cut short, read apart", "M3 完全 贯", "M3 完全贯穿"},
        {"a five-ideograph word", "表面粗糖度", "表面粗糙度"},
        {"cut short and one off at the end", "M12x0.75 ↧完全莫", "M12x0.75 ↧完全贯穿"},
        {"cut short, its rest read as letters", "M12x0.75 ↧完全贰ry", "M12x0.75 ↧完全贯穿"},
        {"cut short exactly", "技术要", "技术要求"},
        {"cut short: the closest word wins", "未注倒", "未注倒角"},
        {"cut short inside the text stays", "完全贰 10", "完全贰 10"},
        {"words, not a word cut short", "M6 对侧孔", "M6 对侧孔"},
        {"more than a cut glyph after it", "完全贰abc", "完全贰abc"},
        {"two ideographs off", "12xM4 ↧10 对外辣理", "12xM4 ↧10 对外辣理"},
        {"a short word one off", "大各φ22", "大各φ22"},
        {"an exact word close to another", "未注圆角", "未注圆角"},
        {"two exact words", "其余倒角", "其余倒角"},
        {"as close to two words", "某侧同理", "某侧同理"},
        {"no ideographs", "M6x1-6H ↧12", "M6x1-6H ↧12"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ocr::with_drawing_words(c.read), c.expected);
    }
}

// Catches: a word of the vocabulary empty or with a character that is no ideograph (it could
// never match a reading), a word listed twice (it would tie with itself and never
// be chosen), a long word the correction leaves out.
TEST(DrawingWords, VocabularyIsDistinctWordsOfIdeographs) {
    std::set<std::u32string_view> seen;
    std::size_t long_words = 0;
    for (std::u32string_view w : ocr::drawing_words()) {
        const std::string text = u32_to_utf8(w);
        EXPECT_GE(w.size(), 1U) << text;
        EXPECT_EQ(ocr::count_ideographs(text), static_cast<int>(w.size())) << text;
        EXPECT_TRUE(seen.insert(w).second) << text << " listed twice";
        long_words += w.size() >= ocr::MIN_CORRECTED_WORD ? 1 : 0;
        EXPECT_EQ(ocr::with_drawing_words(text), text);
    }
    EXPECT_GE(long_words, 10U);
}

// The runs of a generated page's image holding `pieces` of lettering in the Chinese
// font (each at its x on one baseline), and the parts by script that the image
// route reads them in, left to right: ideographs or not.
std::vector<bool> script_parts(const fixture::TempFolder& dir, const std::string& name,
                               const std::vector<std::pair<std::string, double>>& pieces, bool words) {
    fixture::PdfBuilder pdf;
    fixture::PageBuilder& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    for (const auto& [text, x] : pieces) {
        page.text(text, {x, 100}, 12.0, 0.0, fixture::Font::chinese());
    }
    const auto file = dir / (name + ".pdf");
    pdf.save(file);
    const pdf::Document doc = pdf::Document::open(file);
    const pdf::GrayImage image = pdf::render_box_gray(doc, 0, {95, 80, 260, 110}, 3.0, std::size_t{4} << 20);
    const std::vector<ocr::InkBlob> blobs = ocr::ink_blobs(image);
    const double letter_px = ocr::letter_height_px(ocr::letter_blobs(blobs, image));
    std::vector<ocr::ScriptRun> found =
        ocr::script_runs(ocr::text_runs(blobs, letter_px), image, letter_px, words);
    std::sort(found.begin(), found.end(),
              [](const ocr::ScriptRun& a, const ocr::ScriptRun& b) { return a.run.box.x0 < b.run.box.x0; });
    std::vector<bool> parts;
    for (const ocr::ScriptRun& part : found) {
        parts.push_back(part.ideographs);
    }
    return parts;
}

// Catches: the glyphs of one word that stand a little apart read in two pieces
// (each misread for want of the other), two words a space apart joined, digits
// joined to ideographs as a word, the joining done without the lever's flag.
TEST(DrawingWords, IdeographsOfAWordAreReadAsOne) {
    fixture::TempFolder dir("ideograph_words");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, double>> pieces; // 12 pt glyphs: 完全 ends at 124
        std::vector<bool> parts;                            // with words joined
        std::vector<bool> apart;                            // without
    } cases[] = {
        {"a word spaced out", {{"完全", 100}, {"贯穿", 127}}, {true}, {true, true}},
        {"a word spaced out further", {{"完全", 100}, {"贯穿", 128.5}}, {true}, {true, true}},
        {"two words a space apart", {{"完全", 100}, {"贯穿", 137}}, {true, true}, {true, true}},
        {"ideographs and digits", {{"同理", 100}, {"22", 127.5}}, {true, false}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_parts(dir, c.name, c.pieces, true), c.parts);
        EXPECT_EQ(script_parts(dir, c.name, c.pieces, false), c.apart);
    }
}

class OutlinedDrawingWords : public test_support::ReadingTest {
  protected:
    OutlinedDrawingWords() : ReadingTest("ocr_drawing_words") {}
};

// A page with a thread callout in Helvetica followed by `ideographs` in the Chinese
// font, its lettering made outlines.
std::filesystem::path outlined_callout(const fixture::TempFolder& dir, const std::string& name,
                                       const std::string& ideographs) {
    return test_support::outlined_page(dir, name, [&](fixture::PageBuilder& page) {
        page.text("M3", {300, 300}, 12.0);
        page.text(ideographs, {320, 300}, 12.0, 0.0, fixture::Font::chinese());
    });
}

// Catches: a callout word whose image shows a look-alike in place of one of its
// ideographs (as the reader confuses them) read as drawn, or the lever not
// switching the correction; a word whose last glyph the box cuts off left short.
TEST_F(OutlinedDrawingWords, CalloutWordsOneGlyphOffReadAsTheWord) {
    REQUIRE_CHINESE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_drawing_words");
    const struct {
        const char* name;
        const char* drawn;
        double box_x1; // the box's right edge; the Chinese text ends near 368
        const char* word;
    } cases[] = {
        {"look-alike of its third", "完全贰穿", 400, "完全贯穿"},
        {"look-alike of its second", "对俱同理", 400, "对侧同理"},
        {"last glyph cut off", "完全贯穿", 362, "完全贯穿"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = outlined_callout(dir, c.name, c.drawn);
        const BBox box{292, 284, c.box_x1, 306};
        EXPECT_EQ(enhanced_text(file, box, ALL_ENHANCED_LEVERS), std::string("M3") + c.word);
        EXPECT_NE(enhanced_text(file, box, ALL_ENHANCED_LEVERS & ~LEVER_OCR_DRAWING_WORDS),
                  std::string("M3") + c.word);
    }
}

} // namespace
} // namespace kestrona
