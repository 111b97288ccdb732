// Plus-minus and multiplication signs of an image reading told by their shape:
// the shapes on synthetic glyphs at several sizes, weights and slants, the
// characters of a reading corrected by them, the signs put back into a reading,
// and whole boxes of outlined lettering read with and without the lever.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/ocr/ink_image.h"
#include "core/ocr/sign_shapes.h"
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

pdf::GrayImage white(int w, int h) {
    return {w,
            h,
            std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 255),
            1.0,
            {}};
}

// Glyph strokes in a unit box (x right, y down, 0..1) drawn into the image at
// `left, top`, `size` pixels tall, strokes `weight` of the size wide, leaning
// `slant` of the height to the right at the top (italic lettering).
struct Pen {
    pdf::GrayImage& image;
    double left, top, size, weight, slant;

    double px(double x, double y) const { return left + size * (x + slant * (1.0 - y)); }
    double py(double y) const { return top + size * y; }

    void stroke(double x0, double y0, double x1, double y1) const {
        const double ax = px(x0, y0), ay = py(y0), bx = px(x1, y1), by = py(y1);
        const double half = weight * size / 2.0;
        const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                double t = len2 > 0.0 ? ((cx - ax) * (bx - ax) + (cy - ay) * (by - ay)) / len2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double dx = cx - (ax + t * (bx - ax)), dy = cy - (ay + t * (by - ay));
                if (dx * dx + dy * dy <= half * half) {
                    image.at(x, y) = 0;
                }
            }
        }
    }
};

enum class Glyph { PlusMinusApart, PlusMinusJoined, Plus, Equals, CrossedX, Stacked, Vee };

struct Stroke {
    double x0, y0, x1, y1;
};

// The strokes of a glyph about 0.8 of the unit box wide; the plus-minus as drawn by
// CAD fonts: a plus in the upper part, a bar at the bottom (apart, or reached by
// the stem).
std::vector<Stroke> strokes(Glyph g) {
    switch (g) {
    case Glyph::PlusMinusApart:
        return {{0.45, 0.1, 0.45, 0.62}, {0.1, 0.36, 0.8, 0.36}, {0.1, 0.9, 0.8, 0.9}};
    case Glyph::PlusMinusJoined:
        return {{0.45, 0.1, 0.45, 0.9}, {0.1, 0.36, 0.8, 0.36}, {0.1, 0.9, 0.8, 0.9}};
    case Glyph::Plus:
        return {{0.45, 0.1, 0.45, 0.8}, {0.1, 0.45, 0.8, 0.45}};
    case Glyph::Equals:
        return {{0.1, 0.35, 0.8, 0.35}, {0.1, 0.7, 0.8, 0.7}};
    case Glyph::CrossedX:
        return {{0.1, 0.1, 0.8, 0.9}, {0.8, 0.1, 0.1, 0.9}};
    // The plus of an upper deviation over the minus of the lower one.
    case Glyph::Stacked:
        return {{0.45, 0.1, 0.45, 0.5}, {0.25, 0.3, 0.65, 0.3}, {0.25, 1.3, 0.65, 1.3}};
    case Glyph::Vee:
        return {{0.1, 0.1, 0.45, 0.9}, {0.8, 0.1, 0.45, 0.9}};
    }
    return {};
}

void draw(const Pen& pen, Glyph g) {
    for (const Stroke& s : strokes(g)) {
        pen.stroke(s.x0, s.y0, s.x1, s.y1);
    }
}

struct Look {
    double size, weight, slant;
};
constexpr Look LOOKS[] = {{24, 0.09, 0.0}, {40, 0.14, 0.0}, {64, 0.2, 0.0}, {40, 0.12, 0.15}};

// Catches: a bold x taken for a plus over a bar (it fills the rows a ± fills),
// a ± missed because its stem reaches the bar or leans, a plain plus, an equals
// sign or the signs of two stacked lines taken for one.
TEST(SignShapes, PlusOverABarIsFoundAtAnySizeWeightAndSlant) {
    const struct {
        const char* name;
        Glyph glyph;
        std::size_t signs;
        bool crossed;
    } cases[] = {
        {"plus-minus, bar apart", Glyph::PlusMinusApart, 1, false},
        {"plus-minus, stem to the bar", Glyph::PlusMinusJoined, 1, false},
        {"plus", Glyph::Plus, 0, false},
        {"equals", Glyph::Equals, 0, false},
        {"crossed x", Glyph::CrossedX, 0, true},
        {"stacked plus and minus", Glyph::Stacked, 0, false},
        {"v", Glyph::Vee, 0, false},
    };
    for (const auto& c : cases) {
        for (const Look& look : LOOKS) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(look.size) + " px, weight " +
                         std::to_string(look.weight) + ", slant " + std::to_string(look.slant));
            pdf::GrayImage image =
                white(static_cast<int>(look.size * 2.5), static_cast<int>(look.size * 2.5));
            draw({image, look.size * 0.4, look.size * 0.3, look.size, look.weight, look.slant}, c.glyph);
            const auto blobs = ocr::ink_blobs(image);
            ASSERT_FALSE(blobs.empty());
            EXPECT_EQ(ocr::plus_minus_signs(image, blobs, look.size).size(), c.signs);
            EXPECT_EQ(ocr::is_crossed_diagonals(image, ocr::blob_hull(blobs)), c.crossed);
        }
    }
}

ocr::OcrChar read_char(const char* text, const ocr::InkBlob& box) {
    ocr::OcrChar c;
    static_cast<ocr::PixelBox&>(c) = {box.x0, box.y0, box.x1, box.y1};
    c.text = text;
    return c;
}

// Catches: an x left as the ± it was read as, a lower-case x made X (or the other
// way round) against the digits beside it, a real ± or a digit changed.
TEST(SignShapes, CrossingStrokesAreXByTheirHeight) {
    const struct {
        const char* name;
        const char* read;
        double cross_size; // of the digits' height
        Glyph glyph;
        const char* expected;
    } cases[] = {
        {"x read as ±", "±", 0.72, Glyph::CrossedX, "x"},    {"X read as ±", "±", 1.0, Glyph::CrossedX, "X"},
        {"x read as X", "X", 0.75, Glyph::CrossedX, "x"},    {"X read as x", "x", 0.98, Glyph::CrossedX, "X"},
        {"a real ±", "±", 0.9, Glyph::PlusMinusJoined, "±"},
    };
    for (const auto& c : cases) {
        for (const Look& look : LOOKS) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(look.size));
            const double size = look.size;
            pdf::GrayImage image = white(static_cast<int>(size * 4), static_cast<int>(size * 2));
            const double base = size * 1.5;
            // A digit-like bar (a 1) before the sign, as tall as the digits.
            Pen{image, size * 0.2, base - size, size, look.weight, look.slant}.stroke(0.3, 0.1, 0.3, 0.9);
            const double h = size * c.cross_size;
            draw({image, size * 1.4, base - h, h, look.weight * size / h, look.slant}, c.glyph);
            const auto blobs = ocr::ink_blobs(image);
            ocr::OcrResult result;
            ocr::OcrWord word;
            const ocr::InkBlob digit{0, static_cast<int>(base - size) - 2, static_cast<int>(size * 1.1),
                                     static_cast<int>(base) + 2, 1};
            const ocr::InkBlob sign{static_cast<int>(size * 1.2), static_cast<int>(base - h) - 2,
                                    static_cast<int>(size * 2.6), static_cast<int>(base) + 2, 1};
            word.chars = {read_char("1", digit), read_char(c.read, sign)};
            word.text = std::string("1") + c.read;
            result.words.push_back(word);
            ocr::settle_sign_shapes(result, image, blobs, {}, 0.0);
            ASSERT_EQ(result.words.size(), 1u);
            EXPECT_EQ(result.words[0].text, std::string("1") + c.expected);
        }
    }
}

ocr::OcrWord word_of(const std::string& text, int x0, int x1) {
    ocr::OcrWord w;
    w.x0 = x0;
    w.x1 = x1;
    w.y0 = 10;
    w.y1 = 40;
    w.confidence = 80.0F;
    w.text = text;
    const double share = double(x1 - x0) / static_cast<double>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        ocr::OcrChar c;
        c.x0 = x0 + static_cast<int>(share * i);
        c.x1 = x0 + static_cast<int>(share * (i + 1));
        c.y0 = 10;
        c.y1 = 40;
        c.text = std::string(1, text[i]);
        w.chars.push_back(c);
    }
    return w;
}

// Catches: a whitened sign put back at the wrong place of the line (after the
// number it stands before, in the middle of a word), lost when nothing else was
// read, or a reading of signs alone left without confidence.
TEST(SignShapes, SignsArePutBackInTheirPlace) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::pair<int, int>>> words;
        ocr::InkBlob sign;
        std::vector<ocr::InkBlob> ink; // the glyphs' own ink, where known
        std::string expected;
    } cases[] = {
        {"between two numbers",
         {{"125", {0, 60}}, {"0.15", {90, 170}}},
         {64, 14, 86, 40, 1},
         {},
         "125± 0.15"},
        {"inside a word", {{"5.90.2", {0, 150}}, {}}, {70, 14, 90, 40, 1}, {}, "5.9±0.2"},
        {"before the number", {{"0.15", {40, 120}}, {}}, {5, 14, 30, 40, 1}, {}, "±0.15"},
        // The reader's box of the first 0 reaches left over the whitened sign; its
        // ink stands after it.
        {"a box over the sign",
         {{"0.02", {20, 120}}, {}},
         {26, 14, 40, 40, 1},
         {{41, 12, 45, 40, 90}, {55, 34, 59, 40, 9}, {75, 12, 90, 40, 90}, {100, 12, 115, 40, 90}},
         "±0.02"},
        {"alone", {{}, {}}, {5, 14, 30, 40, 1}, {}, "±"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ocr::OcrResult result;
        for (const auto& [text, span] : c.words) {
            if (!text.empty()) {
                result.words.push_back(word_of(text, span.first, span.second));
            }
        }
        result.mean_confidence = result.words.empty() ? 0.0 : 80.0;
        ocr::put_back_signs(result, {c.sign}, "±", c.ink);
        std::string joined;
        for (const ocr::OcrWord& w : result.words) {
            joined += (joined.empty() ? "" : " ") + w.text;
        }
        EXPECT_EQ(joined, c.expected);
        EXPECT_GT(result.mean_confidence, 0.0);
    }
}

// Catches: a ± whose strokes, made bold for the reader, join the digit after it
// (read as + or lost with it) not found in the image as drawn; the sign of the
// bold image kept when the drawn one shows no more.
TEST(SignShapes, SignsJoinedByBoldStrokesAreFoundAsDrawn) {
    REQUIRE_OCR_TOOLS();
    pdf::GrayImage drawn = white(180, 80);
    draw(Pen{drawn, 20, 20, 40, 0.1, 0.0}, Glyph::PlusMinusApart);
    test_support::ink_oval(drawn, 70, 40, 13, 18, 4); // a zero 1 px after the ±
    test_support::ink_oval(drawn, 106, 40, 13, 18, 4);
    const int grow = 4;
    pdf::GrayImage bold = drawn;
    ocr::thicken_strokes(bold, grow);
    ASSERT_TRUE(ocr::plus_minus_signs(bold, ocr::ink_blobs(bold), 40).empty())
        << "joined by the bold strokes";
    ocr::OcrRequest request;
    request.layout = ocr::OcrLayout::SingleLine;
    request.whitelist = "0123456789.,+-±";
    request.sign_shapes = true;
    request.letter_px = 40;
    auto text_of = [](const ocr::OcrResult& r) {
        std::string t;
        for (const ocr::OcrWord& w : r.words) {
            t += w.text;
        }
        return t;
    };
    const std::string without = text_of(ocr::read_image_text(bold, request));
    request.drawn = &drawn;
    request.grown = grow;
    const std::string with = text_of(ocr::read_image_text(bold, request));
    EXPECT_EQ(with, "±00");
    EXPECT_EQ(without.find("±"), std::string::npos);
}

// Catches: what the reader put over a found sign (+, 4, £ …) left so; a reading
// that already has the sign read again.
TEST(SignShapes, ReadingsOverASignAreThatSign) {
    ocr::OcrResult result;
    result.words.push_back(word_of("1254", 0, 80)); // the 4 stands over the sign
    const ocr::InkBlob sign{60, 12, 80, 40, 1};
    EXPECT_FALSE(ocr::signs_read(result, {sign}, "±"));
    ocr::mark_signs(result.words[0], {sign}, "±");
    EXPECT_EQ(result.words[0].text, "125±");
    EXPECT_TRUE(ocr::signs_read(result, {sign}, "±"));
    ocr::OcrWord digits = word_of("1254", 0, 80);
    ocr::mark_signs(digits, {}, "±");
    EXPECT_EQ(digits.text, "1254") << "no sign there, the 4 stays";
}

void ring(pdf::GrayImage& image, double cx, double cy, double r, double width) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r) <= width / 2.0) {
                image.at(x, y) = 0;
            }
        }
    }
}

// Catches: a degree sign missed beside its number (then read with the digit as
// one glyph), a lower-case o, a full-size 0 or a ring with no number before it
// taken for one.
TEST(SignShapes, SmallRingAtTheTopOfTheLetterBeforeItIsADegreeSign) {
    const struct {
        const char* name;
        double ring_size; // of the letter height
        double ring_top;  // of the letter height, from the letter's top
        bool letter_before;
        std::size_t rings;
    } cases[] = {
        {"degree sign", 0.35, 0.0, true, 1}, {"degree sign standing higher", 0.35, -0.2, true, 1},
        {"lower-case o", 0.5, 0.5, true, 0}, {"digit 0", 1.0, 0.0, true, 0},
        {"ring alone", 0.35, 0.0, false, 0},
    };
    for (const auto& c : cases) {
        for (const Look& look : LOOKS) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(look.size));
            const double size = look.size;
            pdf::GrayImage image = white(static_cast<int>(size * 3), static_cast<int>(size * 2));
            const double top = size * 0.5;
            if (c.letter_before) { // a 1 as tall as the letters
                Pen{image, size * 0.2, top - 0.1 * size, size, look.weight, 0.0}.stroke(0.3, 0.1, 0.3, 0.9);
            }
            const double r = c.ring_size * size / 2.0;
            const double width = std::max(2.0, look.weight * size * 0.6);
            ring(image, size * 0.75 + r, top + c.ring_top * size + r, r - width / 2.0, width);
            const auto blobs = ocr::ink_blobs(image);
            EXPECT_EQ(ocr::degree_rings(image, blobs, size).size(), c.rings);
        }
    }
}

// Catches: the row of a short angle ("5°") taken across it because the ring stands
// high beside the digit, at any turn of the lettering.
TEST(SignShapes, ADegreeRingDoesNotTurnTheRowOfItsNumber) {
    for (double turn : {0.0, 30.0, 90.0, 150.0}) {
        SCOPED_TRACE(turn);
        const double a = turn * 3.14159265358979323846 / 180.0;
        const double size = 40.0;
        pdf::GrayImage image = white(200, 200);
        // A digit-sized blob and a ring up and to the right of it, both turned.
        auto at = [&](double along, double up, double& x, double& y) {
            x = 100 + along * std::cos(a) + up * std::sin(a);
            y = 100 + along * std::sin(a) - up * std::cos(a);
        };
        double x0, y0, x1, y1, rx, ry;
        at(0.0, -0.5 * size, x0, y0);
        at(0.0, 0.5 * size, x1, y1);
        at(0.55 * size, 0.38 * size, rx, ry);
        Pen{image, 0.0, 0.0, 1.0, 6.0, 0.0}.stroke(x0, y0, x1, y1);
        ring(image, rx, ry, 5.0, 3.0);
        const std::vector<ocr::InkBlob> letters = ocr::ink_blobs(image);
        ASSERT_EQ(letters.size(), 2u);
        const double row = ocr::row_angle_of_letters(image, letters, size);
        const double off = std::fmod(std::abs(row - turn) + 180.0, 180.0);
        EXPECT_LT(std::min(off, 180.0 - off), 15.0) << "row " << row;
    }
}

// Catches, on whole boxes of outlined lettering: a multiplication x read as ±, a
// plus-minus between two numbers dropped, a real ± lost; and the lever not
// switching the rules.
TEST(SignShapes, OutlinedCalloutsKeepTheirSigns) {
    REQUIRE_OCR_TOOLS();
    // Readings as compared: white space between letters and signs does not count.
    const struct {
        const char* text;
        double size;
        bool lever_matters;
    } cases[] = {
        {"4xM3", 12.0, false},      {"M3x0.5", 12.0, false}, {"125±0.15", 12.0, false},
        {"24.00±0.20", 9.0, false}, {"2X 45°", 12.0, true},  {"5°", 12.0, true},
        {"36°", 12.0, false},       {"90°±1°", 10.0, false},
    };
    fixture::TempFolder dir("sign_shapes");
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text(c.text, {300, 300}, c.size, 0.0, fixture::Font::helvetica());
        const auto text_file = dir / ("callout" + std::to_string(index) + ".text.pdf");
        const auto outlined = dir / ("callout" + std::to_string(index) + ".pdf");
        ++index;
        pdf.save(text_file);
        ASSERT_TRUE(test_support::outline(text_file, outlined));
        const BBox box{290, 300 - c.size * 1.4, 300 + c.size * 6, 300 + c.size * 0.6};
        const RecognitionOutcome read =
            test_support::read_file_box(outlined, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.source, "ocr");
        if (c.lever_matters) {
            EXPECT_NE(test_support::read_file_box(outlined, box, RecognitionMode::Enhanced,
                                                  ALL_ENHANCED_LEVERS & ~LEVER_OCR_SIGN_SHAPES)
                          .text,
                      c.text)
                << "without the lever the sign is guessed";
        }
    }
}

} // namespace
} // namespace kestrona
