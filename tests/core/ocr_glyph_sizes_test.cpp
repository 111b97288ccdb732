// The image route by the glyphs' sizes: the case of letters of one shape in both
// cases by their height, runs that are no lettering of the dimension, the letters
// of a word that the box's edge cuts, bars before a unit letter read as 1; on
// synthetic readings and ink, and a whole box of outlined lettering.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/ocr/cut_glyphs.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/letter_forms.h"
#include "core/ocr/stray_runs.h"
#include "core/ocr/text_reader.h"
#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tests/support/ghostscript.h"
#include "tests/support/gray_images.h"
#include "tests/support/ocr_tools.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using test_support::blank;

void ink_rect(pdf::GrayImage& image, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            image.at(x, y) = 0;
        }
    }
}

// One glyph of a synthetic reading: its character, the reader's box and the ink
// inside it (bottom on the baseline at y 100, `height` tall; no ink: height 0).
struct Glyph {
    const char* text;
    int height;
};

// A reading of one line, glyphs 20 px apart, words split at " ", with the ink of each glyph.
struct Line {
    ocr::OcrResult result;
    std::vector<ocr::InkBlob> blobs;
};
Line line_of(const std::vector<Glyph>& glyphs) {
    Line out;
    ocr::OcrWord word;
    int x = 0;
    for (const Glyph& g : glyphs) {
        if (std::string(g.text) == " ") {
            out.result.words.push_back(word);
            word = {};
            x += 20;
            continue;
        }
        ocr::OcrChar c;
        static_cast<ocr::PixelBox&>(c) = {x, 60, x + 18, 102};
        c.text = g.text;
        word.chars.push_back(c);
        word.text += g.text;
        if (g.height > 0) {
            out.blobs.push_back({x + 2, 100 - g.height, x + 16, 100, 100});
        }
        x += 20;
    }
    out.result.words.push_back(word);
    return out;
}

std::string text_of(const ocr::OcrResult& result) {
    std::string out;
    for (const ocr::OcrWord& w : result.words) {
        out += (out.empty() ? "" : " ") + w.text;
    }
    return out;
}

// Catches: a small x drawn at x-height kept as the reader's X (or a capital made
// small), the case changed with nothing on the line to measure it by, or by the
// height of a neighbour's ink where the reader's boxes are out of step, a digit
// misread as S beside a decimal separator made a small letter, a speck's case set.
TEST(LetterCase, LettersOfOneShapeTakeTheCaseTheirHeightGives) {
    const struct {
        const char* name;
        std::vector<Glyph> line;
        const char* expected;
    } cases[] = {
        {"small x between numbers",
         {{"2", 30}, {" ", 0}, {"X", 22}, {" ", 0}, {"M", 30}, {"3", 30}},
         "2 x M3"},
        {"capital X as tall as the digits", {{"4", 30}, {"x", 29}}, "4X"},
        {"small c o s v w z",
         {{"8", 30}, {"C", 21}, {"O", 21}, {"S", 21}, {"V", 21}, {"W", 21}, {"Z", 22}},
         "8cosvwz"},
        {"capitals of a word stay", {{"M", 30}, {"A", 30}, {"X", 30}}, "MAX"},
        {"nothing to measure by", {{"X", 22}}, "X"},
        {"a neighbour without ink of its own",
         {{"6", 0}, {"X", 15}, {" ", 0}, {"3", 22}, {"1", 22}},
         "6X 31"},
        {"beside a decimal separator", {{"0", 30}, {",", 6}, {"S", 22}, {"0", 30}}, "0,S0"},
        {"a speck far below the capitals", {{"5", 30}, {"o", 10}}, "5o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Line line = line_of(c.line);
        ocr::settle_letter_case(line.result, line.blobs);
        EXPECT_EQ(text_of(line.result), c.expected);
    }
}

// Catches: a plain-stroke 1 before a unit or count letter kept as I; a word of a
// dimension (IT7, MAX) or a lone I changed; the rest of the text touched.
TEST(LetterForms, BarsOfANumberBeforeAUnitLetterAreOnes) {
    // Made 1: a number of bars and digits before K, k, X or x.
    for (const auto& [text, expected] : {std::pair{"(AFTER IK CYCLE)", "(AFTER 1K CYCLE)"},
                                         std::pair{"I0X", "10X"}, std::pair{"lk", "1k"}}) {
        EXPECT_EQ(ocr::bars_as_ones(text), expected) << text;
    }
    // Kept: a word that goes on past the letter, a count without bars, fits and
    // words of dimensions, a lone bar, two letters after it.
    for (const char* kept : {"IKCYCLE)", "2X", "IT7", "MAX", "I", "IKK"}) {
        EXPECT_EQ(ocr::bars_as_ones(kept), kept);
    }
}

ocr::ReadRun run(const char* text, int x0, int y0, int x1, int y1, double confidence = 90.0) {
    return {{x0, y0, x1, y1, 100}, text, confidence};
}

// Catches: the countersink drawn as a V before a diameter read as V, Vv or v, in one
// run or in a run of its own; a V of a word, one after a letter, or one far from
// the sign or on another row made ⌵.
TEST(LetterForms, VBeforeADiameterIsTheCountersink) {
    for (const auto& [text, expected] :
         {std::pair{"Vvφ5.6X90°", "⌵φ5.6X90°"}, std::pair{"3.2 VØ5.6", "3.2 ⌵Ø5.6"},
          std::pair{"VØ5 VIEW", "⌵Ø5 VIEW"}}) {
        EXPECT_EQ(ocr::countersink_before_diameter(text), expected) << text;
    }
    for (const char* kept : {"VIEW Ø5", "LVØ5", "VVVØ5", "V 5"}) {
        EXPECT_EQ(ocr::countersink_before_diameter(kept), kept);
    }
    const double letter = 28.0;
    const ocr::ReadRun sign = run("Ø5.6", 108, 77, 200, 110);
    const struct {
        const char* name;
        ocr::ReadRun wedge;
        const char* expected;
    } cases[] = {
        {"read twice", run("Vv", 35, 81, 88, 108), "⌵"},
        {"read once", run("V", 60, 81, 100, 108), "⌵"},
        {"far before the sign", run("V", 20, 81, 60, 108), "V"},
        {"on another row", run("V", 60, 20, 100, 50), "V"},
        {"a word", run("VIE", 60, 81, 100, 108), "VIE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ocr::ReadRun> runs{c.wedge, sign};
        ocr::countersinks_before_diameters(runs, letter);
        EXPECT_EQ(runs[0].text, c.expected);
        EXPECT_EQ(runs[1].text, "Ø5.6");
    }
}

// Catches: a line's corner read as L or an extension line with the glyph it touches
// read as i kept after the number; a piece of a sign, the arrowhead under the digits
// or the end of the line under the letters read as a letter or two and kept; a run
// of the lettering dropped instead: a tall digit, a stack line above or below its
// nominal, a surely read digit where a slanted row's boxes reach over each other, a
// longer run.
TEST(StrayRuns, RunsThatAreNoLetteringAreFound) {
    const double letter = 28.0;
    const ocr::ReadRun number = run("9.36", 30, 30, 100, 58);
    const ocr::ReadRun nominal = run("Ø6,50", 40, 50, 200, 110);
    const struct {
        const char* name;
        ocr::ReadRun run;
        ocr::ReadRun beside;
        bool stray;
    } cases[] = {
        {"a corner read as L", run("L", 101, 16, 114, 67), number, true},
        {"a tall digit", run("1", 101, 16, 114, 67), number, false},
        {"a letter as tall as the letters", run("A", 101, 30, 120, 58), number, false},
        {"an arrowhead under the digits", run("=", 87, 94, 150, 114, 28.0), nominal, true},
        {"a piece of the sign", run("A", 51, 45, 65, 66), nominal, true},
        {"the line's end after the letters, barely read", run("i4", 213, 102, 281, 127, 34.0),
         run("M3x0.5 TYP", 38, 86, 246, 124), true},
        {"the same surely read", run("i4", 213, 102, 281, 127, 90.0), run("M3x0.5 TYP", 38, 86, 246, 124),
         false},
        {"a surely read digit over a slanted neighbour", run("2", 94, 127, 107, 156, 96.9),
         run("Ø.6", 61, 124, 156, 167), false},
        {"a stack line beside its nominal", run("0", 205, 75, 225, 103), nominal, false},
        {"the lower stack line under the upper", run("0", 248, 75, 266, 103), run("+0,1", 226, 37, 290, 68),
         false},
        {"a longer run", run("TYP", 213, 102, 281, 127, 30.0), run("M3", 38, 86, 246, 124), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> stray = ocr::stray_runs({c.beside, c.run}, letter);
        ASSERT_EQ(stray.size(), 2u);
        EXPECT_EQ(stray[1] != 0, c.stray);
        EXPECT_EQ(stray[0], 0) << "the lettering stays";
    }
}

// Catches: the letters of a neighbouring word that the box's edge cuts (after a
// glyph cut by the edge, or before one just beyond it) read as part of the
// dimension; the dimension's own lettering whitened with them: a number that runs
// on to the edge, one with a separator right after the chained letter, letters
// across the row from the cut glyph, a glyph the edge cuts near its end (most of it
// inside the box).
TEST(CutGlyphs, TheRestOfACutWordGoesWithIt) {
    const int letter = 30;
    const struct {
        const char* name;
        std::vector<std::array<int, 4>> ink;          // glyph boxes in a 300 × 60 image
        std::vector<ocr::InkBlob> beyond;             // glyphs just past its ends
        std::vector<int> whitened;                    // indices into ink
        std::vector<ocr::InkBlob> mostly_inside = {}; // cut glyphs' whole boxes, their middle inside
    } cases[] = {
        {"a letter before a glyph cut by the edge",
         {{10, 15, 30, 45}, {40, 15, 60, 45}, {240, 15, 262, 45}, {266, 15, 283, 45}, {290, 20, 300, 45}},
         {},
         {2, 3, 4}},
        {"a letter before a glyph beyond the edge",
         {{10, 15, 30, 45}, {40, 15, 60, 45}, {270, 15, 296, 45}},
         {{302, 20, 315, 45, 100}},
         {2}},
        {"a number running on to the edge",
         {{150, 15, 170, 45},
          {175, 15, 195, 45},
          {200, 15, 220, 45},
          {225, 15, 245, 45},
          {250, 15, 270, 45},
          {275, 15, 300, 45}},
         {},
         {5}},
        {"a separator after the letter",
         {{100, 15, 120, 45}, {234, 38, 240, 45}, {245, 15, 270, 45}, {275, 15, 300, 45}},
         {},
         {3}},
        {"a letter on another row", {{270, 0, 300, 12}, {268, 30, 298, 58}}, {}, {0}},
        {"the last digit cut near its end",
         {{10, 15, 30, 45}, {250, 15, 270, 45}, {278, 15, 300, 45}},
         {},
         {},
         {{278, 15, 306, 45, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(300, 60);
        for (const auto& b : c.ink) {
            ink_rect(image, b[0], b[1], b[2], b[3]);
        }
        ocr::erase_cut_words(image, 45, letter, true, c.beyond, c.mostly_inside);
        for (std::size_t i = 0; i < c.ink.size(); ++i) {
            const bool gone =
                std::find(c.whitened.begin(), c.whitened.end(), static_cast<int>(i)) != c.whitened.end();
            const auto& b = c.ink[i];
            EXPECT_EQ(image.at((b[0] + b[2]) / 2, (b[1] + b[3]) / 2) == 255, gone) << "glyph " << i;
        }
    }
}

using test_support::outline;

// Catches: the first letter of the next word of a note, inside the box while the
// edge passes between it and the letter after it, read as part of the dimension
// ("26/0.24mm T"); the lever not switching it.
TEST(CutGlyphs, WordCutBetweenItsLettersIsLeftOutOfOutlinedLettering) {
    REQUIRE_OCR_TOOLS();
    // The note's next word set close after the number (as a BOM row's text runs on),
    // the box ending between its T and i (Helvetica: "26/0.24mm" 4.724 em, T 0.611 em).
    const double size = 12.0;
    const double next = 4.85 * size;
    const struct {
        const char* text;
        double x;
    } words[] = {{"26/0.24mm", 300.0}, {"Tinned copper", 300.0 + next}};
    fixture::PdfBuilder note;
    auto& sheet = note.add_page(fixture::PageSetup::a4_landscape());
    for (const auto& w : words) {
        sheet.text(w.text, {w.x, 300}, size, 0.0, fixture::Font::helvetica());
    }
    fixture::TempFolder dir("ocr_cut_word");
    note.save(dir / "cut.text.pdf");
    const auto file = dir / "cut.pdf";
    ASSERT_TRUE(outline(dir / "cut.text.pdf", file));
    const BBox box{300 - 0.1 * size, 300 - 1.0 * size, 300 + next + 0.64 * size, 300 + 0.4 * size};
    auto bare = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        return t;
    };
    auto read = [&](EnhancedLevers levers) {
        return bare(test_support::read_file_box(file, box, RecognitionMode::Enhanced, levers).text);
    };
    EXPECT_EQ(read(ALL_ENHANCED_LEVERS), "26/0.24mm");
    EXPECT_EQ(read(ALL_ENHANCED_LEVERS & ~LEVER_OCR_GLYPH_SIZES), "26/0.24mmT") << "without the lever";
}

} // namespace
} // namespace kestrona
