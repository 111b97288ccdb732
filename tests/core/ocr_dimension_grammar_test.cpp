// The repairs of an image reading by the grammar of dimensions: words built from a
// text (each character a glyph box of its own), the reader's alternatives where a
// case needs them, texts in and out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/recognition/ocr_dimension_grammar.h"

namespace kestrona {
namespace {

constexpr int GLYPH = 10; // width of a glyph box, px
constexpr int TOP = 20;
constexpr int BASE = 50;

// The words of `text` (split at spaces), each character a glyph box in a row, read
// with `confidence`; `choices` gives the alternatives of the characters at those
// positions of `text`.
std::vector<ocr::OcrWord> words_of(const std::string& text, float confidence = 95.0F,
                                   const std::map<std::size_t, std::vector<ocr::OcrChoice>>& choices = {}) {
    std::vector<ocr::OcrWord> words;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int x = static_cast<int>(i) * GLYPH;
        if (text[i] == ' ') {
            open = false;
            continue;
        }
        if (!open) {
            words.emplace_back();
            words.back().confidence = confidence;
            words.back().x0 = x;
            open = true;
        }
        ocr::OcrChar c;
        c.text = std::string(1, text[i]);
        static_cast<ocr::PixelBox&>(c) = {x, TOP, x + GLYPH - 1, BASE};
        c.confidence = confidence;
        if (auto it = choices.find(i); it != choices.end()) {
            c.choices = it->second;
        }
        ocr::OcrWord& w = words.back();
        w.text += c.text;
        w.chars.push_back(c);
        w.x1 = c.x1;
        w.y0 = TOP;
        w.y1 = BASE;
    }
    return words;
}

std::string joined(const std::vector<ocr::OcrWord>& words) {
    std::string out;
    for (const ocr::OcrWord& w : words) {
        out += (out.empty() ? "" : " ") + w.text;
    }
    return out;
}

// Catches: a letter read for a digit left inside a number ("20. SMAX", "1O5"), and
// the letters of a dimension's own words and signs taken for digits (S of SR, the
// fit letter of H7 or G6, the times of a count or a pitch, MAX), and a radius read
// all in look-alikes round its separator ("RO,SO") left so.
TEST(OcrDimensionGrammar, LooksAlikeInNumbersAreDigits) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"20. SMAX", "20. 5MAX"}, // after a decimal separator the reader split at
        {"20.SMAX", "20.5MAX"},   {"1O5", "105"},   {"3l5", "315"},
        {"1S.5", "15.5"},         {"2.B", "2.8"},   {"M5", "M5"},
        {"TYP", "TYP"},           {"R5", "R5"},     {"S", "S"},
        {"SR10", "SR10"},         {"2X", "2X"},     {"0.5 MAX", "0.5 MAX"},
        {"M5x0.8", "M5x0.8"},     {"10H7", "10H7"}, {"10G6", "10G6"},
        {"5 S", "5 S"},           {"MAX", "MAX"},   {"10. TYP", "10. TYP"},
        {"2. S5", "2. 55"},       {"I2.5", "12.5"}, {"20.-", "20.-"},
        {"Ral.6", "Ra1.6"},       {"IT7", "IT7"},   {"Rl0", "R10"},
        {"OD4", "OD4"},           {"ID4", "ID4"},   {"RO,SO", "R0,50"},
        {"RS.O", "R5.0"},         {"RO.S", "R0.5"}, {"RO,SE", "RO,SE"},
        {"ROS", "ROS"},           {"R.OS", "R.OS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<ocr::OcrWord> words = words_of(c.in);
        repair_number_glyphs(words);
        EXPECT_EQ(joined(words), c.out);
    }
}

// Catches: the glyph after a thread's M left a letter where the reader saw the digit
// too (the 4 of "M4" against the depth sign read "A"), or the letter of a word
// (MAX, a word of letters) taken for a digit the reader weighed.
TEST(OcrDimensionGrammar, ThreadSizeTakesTheReadersDigit) {
    const std::vector<ocr::OcrChoice> a_or_4 = {{"A", 94.0F}, {"a", 30.0F}, {"4", 8.0F}};
    const struct {
        const char* in;
        std::size_t at;
        const char* out;
    } cases[] = {
        {"MAY10", 1, "M4Y10"},
        {"12 x MAY10", 6, "12 x M4Y10"},
        {"MAX", 1, "MAX"},
        {"MATERIAL", 1, "MATERIAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<ocr::OcrWord> words = words_of(c.in, 95.0F, {{c.at, a_or_4}});
        repair_number_glyphs(words);
        EXPECT_EQ(joined(words), c.out);
    }
    std::vector<ocr::OcrWord> zero = words_of("MU", 95.0F, {{1, {{"U", 84.0F}, {"0", 40.0F}}}});
    repair_number_glyphs(zero);
    EXPECT_EQ(joined(zero), "MU") << "no thread is M0";
    std::vector<ocr::OcrWord> without = words_of("MAY10");
    repair_number_glyphs(without);
    EXPECT_EQ(joined(without), "MAY10") << "no digit weighed, none put there";
}

// Catches: the end of a leader or an underline kept as a mark before a number
// ("=22.60"), a minus at mid-height taken for one.
TEST(OcrDimensionGrammar, MarksOnTheBaselineAreLinePieces) {
    std::vector<ocr::OcrWord> low = words_of("=22.60");
    low[0].chars[0].y0 = BASE - 3;
    low[0].chars[0].y1 = BASE + 4;
    low[0].chars[3].y0 = BASE - 6; // the decimal point sits on the baseline too
    drop_line_marks(low);
    EXPECT_EQ(joined(low), "22.60");

    std::vector<ocr::OcrWord> minus = words_of("-0.3");
    minus[0].chars[0].y0 = 33;
    minus[0].chars[0].y1 = 37;
    drop_line_marks(minus);
    EXPECT_EQ(joined(minus), "-0.3");

    std::vector<ocr::OcrWord> alone = words_of("80 _");
    alone[1].chars[0].y0 = BASE;
    alone[1].chars[0].y1 = BASE + 2;
    drop_line_marks(alone);
    EXPECT_EQ(alone.size(), 1U) << "a word left empty is dropped";
}

// Catches: a speck after a number kept as a word ("5,50 a"), and a word, a datum
// letter or a unit that the reader was sure of dropped as one.
TEST(OcrDimensionGrammar, UnsureTrailingLettersAfterANumberAreSpecks) {
    const struct {
        const char* in;
        float confidence;
        const char* out;
    } cases[] = {
        {"5,50 a", 63.0F, "5,50"},   {"2.5 eee", 34.0F, "2.5"},     {"5,50 a", 90.0F, "5,50 a"},
        {"10 TYP", 40.0F, "10 TYP"}, {"4 x", 40.0F, "4 x"},         {"10 ab2", 40.0F, "10 ab2"},
        {"AB CD", 40.0F, "AB CD"},   {"10 abcd", 40.0F, "10 abcd"}, {"a", 20.0F, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<ocr::OcrWord> words = words_of(c.in);
        words.back().confidence = c.confidence;
        drop_trailing_specks(words);
        EXPECT_EQ(joined(words), c.out);
    }
}

// Catches: a sign's ring read as a glyph or two before a number ("2 5,50", "a) 5,50")
// kept, and a count, a prefix or a word read surely, or before no number, dropped.
TEST(OcrDimensionGrammar, UnsureLeadingGlyphsBeforeASureNumberAreSpecks) {
    const struct {
        const char* in;
        float first, next;
        const char* out;
    } cases[] = {
        {"2 5,50", 35.0F, 97.0F, "5,50"},   {"a) 5,50", 40.0F, 94.0F, "5,50"},
        {"2 5,50", 90.0F, 97.0F, "2 5,50"}, {"2 5,50", 35.0F, 60.0F, "2 5,50"},
        {"2 x", 35.0F, 97.0F, "2 x"},       {"abc 5,50", 35.0F, 97.0F, "abc 5,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<ocr::OcrWord> words = words_of(c.in);
        words[0].confidence = c.first;
        words[1].confidence = c.next;
        drop_leading_specks(words);
        EXPECT_EQ(joined(words), c.out);
    }
}

// Catches: a doubled separator, a callout word missed by a letter or with specks
// after it, the N of a thread, the depth sign and the digit after a diameter sign
// read as a letter left as read; and any change to texts that are right, words that
// only look like a callout word (DIA after a number), or a near miss that could be two
// words (MAN: MAX or MIN).
TEST(OcrDimensionGrammar, TextsAreRepairedByTheGrammar) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"R3..00", "R3.00"},
        {"3,,5", "3,5"},
        {"10.0 TYE", "10.0 TYP"},
        {"M3x0.5 TYPaf", "M3x0.5 TYP"},
        {"6.25 MAK", "6.25 MAX"},
        {"N22X1.5", "M22X1.5"},
        {"12 x M4Y10", "12 x M4↧10"},
        {"M3x0.5V8", "M3x0.5↧8"},
        {"2 X M3 vi0", "2 X M3↧10"},
        {"3x M3Y 10", "3x M3↧ 10"},
        {"N22X1.5THY", "M22X1.5-7H↧"},
        {"M22X1.5TH Y", "M22X1.5-7H↧"},
        {"M22X1.5THREAD", "M22X1.5THREAD"},
        {"M4 YES", "M4 YES"},
        {"M5", "M5"},
        {"TYP", "TYP"},
        {"R5", "R5"},
        {"S", "S"},
        {"SR10", "SR10"},
        {"2X", "2X"},
        {"0.5 MAX", "0.5 MAX"},
        {"TYE", "TYE"},
        {"3 DIA", "3 DIA"},
        {"5 MIL", "5 MIL"},
        {"5 MAN", "5 MAN"},
        {"NOTE", "NOTE"},
        {"1.5.", "1.5."},
        {"4Y10", "4Y10"},
        {"M22X1.5-7H", "M22X1.5-7H"},
        {"ØA.40", "Ø4.40"},
        {"ØA±0.2", "Ø4±0.2"},
        {"ØA±", "ØA±"},
        {"2X φS,5", "2X φ5,5"},
        {"ØA", "ØA"},
        {"ØAB.5", "ØAB.5"},
        {"ØX.5", "ØX.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(repair_dimension_text(c.in), c.out);
    }
}

// Catches: a reading that is a dimension taken for one that is not, and the reverse
// (notes, specks, a letter left inside a number).
TEST(OcrDimensionGrammar, DimensionsParse) {
    for (const char* text : {"M5",       "2X",         "0.5 MAX",     "R5",        "SR10",        "Ø10H7",
                             "φ2.5",     "M22X1.5-7H", "80± 20",      "R3.00",     "4.2(0,-0.2)", "-0.3",
                             "6.25 MAX", "12 x M4↧10", "0,30x60°",    "26/0.24mm", "4.40(PTH)",   "10.0 TYP",
                             "2 x φ4",   "20.5MAX",    "M8x1.25-6 g", "10 H7"}) {
        EXPECT_TRUE(parses_as_dimension(text)) << text;
    }
    for (const char* text :
         {"", "(AFTER", "eee", "20 SMAX", "TYPEs", "M3±0.5 TYPEs", "MY", "10.0 TYE", "g"}) {
        EXPECT_FALSE(parses_as_dimension(text)) << text;
    }
}

// Catches: a hatching's speck or a sign's ring read as letters kept as a run, and a
// datum letter, a callout word or a count dropped as one.
TEST(OcrDimensionGrammar, UnsureRunsOfAFewLettersAreStray) {
    const struct {
        const char* text;
        double confidence;
        bool stray;
    } cases[] = {
        {"eee", 34.0, true},  {"Es", 56.0, true},  {"a", 59.0, true},  {"a", 75.0, false},
        {"A", 50.0, false},   {"x", 20.0, false},  {"X", 20.0, false}, {"A", 40.0, true},
        {"TYP", 30.0, false}, {"2X", 30.0, false}, {"±", 30.0, false}, {"abcd", 20.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_stray_run(c.text, c.confidence), c.stray) << c.text << " " << c.confidence;
    }
}

// Catches: a look that leaves a letter unread or does not parse taken over one that
// reads all and parses, or a far less sure look taken for its form alone.
TEST(OcrDimensionGrammar, LooksThatReadEverythingAndParseWin) {
    const struct {
        LookVerdict look, chosen;
        bool better;
    } cases[] = {
        {{87.0, true, 0}, {88.0, true, 1}, true},                // "M6" over "0" of the same run
        {{80.0, true, 0}, {90.0, false, 0, true}, true},         // "0.5" over "0.5S"
        {{80.0, true, 0, true}, {83.0, false, 0, false}, false}, // "9" not over "g"
        {{73.0, true, 0, false}, {88.0, false, 0, false}, true}, // "Ø" over "D"
        {{60.0, true, 0}, {90.0, false, 0, true}, false},        // far less sure
        {{45.0, true, 0}, {50.0, false, 0, true}, false},        // too unsure in itself
        {{85.0, false, 0}, {90.0, true, 1}, false},              // reads all but breaks the form
        {{88.0, true, 0}, {90.0, true, 0}, false},               // nothing to choose it for
    };
    for (const auto& c : cases) {
        EXPECT_EQ(better_look(c.look, c.chosen), c.better) << c.look.confidence << " " << c.chosen.confidence;
    }
    const std::vector<ocr::OcrWord> words = words_of("0");
    const std::vector<ocr::PixelBox> letters = {{-20, 0, -10, 0}, {0, 0, 9, 0}, {12, 0, 22, 0}};
    EXPECT_EQ(unread_letters(words, letters), 2);
}

} // namespace
} // namespace kestrona
