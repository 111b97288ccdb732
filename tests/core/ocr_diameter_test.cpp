// The diameter sign among the glyphs of an image-read run: split rings told from
// the other holed glyphs on synthetic ink at several sizes, stroke weights and
// slants; the reader's characters mended by the glyphs they stand for; whole boxes
// of outlined lettering.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "core/ocr/diameter_glyphs.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"
#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tests/support/ghostscript.h"
#include "tests/support/gray_images.h"
#include "tests/support/ocr_tools.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;

using test_support::blank;

using test_support::ink_line;
using test_support::ink_oval;

// The shapes a ring-like glyph takes, drawn `size` px tall round (cx, cy).
enum class Shape {
    Slashed,
    SlashInside,
    NarrowSlashed,
    Upright,
    Plain,
    Eight,
    SlantedEight,
    EaredG,
    Percent,
    NarrowSlashedZero,
    TwoZeros
};

void draw(pdf::GrayImage& image, Shape shape, double cx, double cy, double size, double stroke,
          double lean_deg = 60.0) {
    const double r = size / 2.0;
    const double lean = lean_deg * PI / 180.0;
    auto slash = [&](double half) {
        ink_line(image, cx - half * std::cos(lean), cy + half * std::sin(lean), cx + half * std::cos(lean),
                 cy - half * std::sin(lean), stroke);
    };
    switch (shape) {
    case Shape::Slashed:
        ink_oval(image, cx, cy, r, r, stroke);
        slash(1.3 * r);
        break;
    case Shape::SlashInside:
        ink_oval(image, cx, cy, r, r, stroke);
        slash(r);
        break;
    case Shape::NarrowSlashed: // a condensed font's Ø
        ink_oval(image, cx, cy, 0.5 * r, r, stroke);
        slash(1.4 * r);
        break;
    case Shape::Upright:
        ink_oval(image, cx, cy, 0.8 * r, 0.7 * r, stroke);
        ink_line(image, cx, cy - 1.3 * r, cx, cy + 1.3 * r, stroke);
        break;
    case Shape::Plain:
        ink_oval(image, cx, cy, 0.6 * r, r, stroke);
        break;
    case Shape::Eight:
        ink_oval(image, cx, cy - 0.5 * r, 0.5 * r, 0.5 * r, stroke);
        ink_oval(image, cx, cy + 0.48 * r, 0.58 * r, 0.52 * r, stroke);
        break;
    case Shape::SlantedEight: // an italic 8
        ink_oval(image, cx + 0.2 * r, cy - 0.5 * r, 0.5 * r, 0.5 * r, stroke);
        ink_oval(image, cx - 0.15 * r, cy + 0.48 * r, 0.58 * r, 0.52 * r, stroke);
        break;
    case Shape::EaredG: // a two-storey g, its ear reaching out top right
        ink_oval(image, cx, cy - 0.45 * r, 0.45 * r, 0.45 * r, stroke);
        ink_oval(image, cx, cy + 0.55 * r, 0.6 * r, 0.4 * r, stroke);
        ink_line(image, cx + 0.3 * r, cy - 0.8 * r, cx + 0.9 * r, cy - 1.1 * r, stroke);
        break;
    case Shape::Percent:
        ink_oval(image, cx - 0.5 * r, cy - 0.55 * r, 0.3 * r, 0.4 * r, stroke);
        ink_oval(image, cx + 0.5 * r, cy + 0.55 * r, 0.3 * r, 0.4 * r, stroke);
        ink_line(image, cx - 0.75 * r, cy + r, cx + 0.75 * r, cy - r, stroke);
        break;
    case Shape::NarrowSlashedZero:
        ink_oval(image, cx, cy, 0.55 * r, r, stroke);
        ink_line(image, cx - 0.45 * r, cy + 0.6 * r, cx + 0.45 * r, cy - 0.6 * r, stroke);
        break;
    case Shape::TwoZeros:
        // Outlines just touching: their strokes side by side between the holes.
        ink_oval(image, cx - 0.6 * r - stroke / 2.0 + 0.5, cy, 0.6 * r, r, stroke);
        ink_oval(image, cx + 0.6 * r + stroke / 2.0 - 0.5, cy, 0.6 * r, r, stroke);
        break;
    }
}

ocr::InkBlob largest_blob(const pdf::GrayImage& image) {
    ocr::InkBlob best;
    for (const ocr::InkBlob& b : ocr::ink_blobs(image)) {
        best = b.pixels > best.pixels ? b : best;
    }
    return best;
}

// Catches: Ø or φ (slash past the ring, inside it, upright, at any slant, thin or
// bold, small or large) not told, or 0, 8, %, a slashed narrow zero or two zeros
// that touch taken for it.
TEST(DiameterGlyphs, SplitRingsAreToldFromOtherHoledGlyphs) {
    const struct {
        const char* name;
        Shape shape;
        double lean;
        bool expected;
        bool bold = true; // also in bold strokes (a seventh of the size and more)
    } cases[] = {
        {"Ø, slash past the ring", Shape::Slashed, 60.0, true},
        {"Ø, slash at 45°", Shape::Slashed, 45.0, true},
        {"Ø, steep slash", Shape::Slashed, 75.0, true},
        {"Ø, slash ending at the ring", Shape::SlashInside, 60.0, true},
        // A narrow ring in a bold stroke leaves holes of specks' size.
        {"Ø of a narrow ring, slash past it", Shape::NarrowSlashed, 62.0, true, false},
        {"φ, upright stroke", Shape::Upright, 90.0, true},
        {"0", Shape::Plain, 0.0, false},
        {"8", Shape::Eight, 0.0, false},
        {"italic 8", Shape::SlantedEight, 0.0, false},
        {"g with an ear", Shape::EaredG, 0.0, false},
        {"%", Shape::Percent, 0.0, false},
        {"slashed narrow zero", Shape::NarrowSlashedZero, 0.0, false},
        {"two zeros touching", Shape::TwoZeros, 0.0, false},
    };
    const struct {
        double size, stroke;
    } looks[] = {{24.0, 2.0}, {30.0, 3.0}, {30.0, 5.0}, {60.0, 5.0}, {60.0, 9.0}, {90.0, 9.0}};
    for (const auto& c : cases) {
        for (const auto& look : looks) {
            if (!c.bold && look.stroke * 7.0 >= look.size) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(static_cast<int>(look.size)) +
                         " px, stroke " + std::to_string(static_cast<int>(look.stroke)));
            pdf::GrayImage image = blank(160, 160);
            draw(image, c.shape, 80.0, 80.0, look.size, look.stroke, c.lean);
            EXPECT_EQ(ocr::is_split_ring(image, largest_blob(image)), c.expected);
        }
    }
}

// A synthetic run: glyphs side by side 28 px tall, 22 px apart; `I` a stem, the
// others ring shapes. The reader's characters get the glyph boxes given.
struct SyntheticRun {
    pdf::GrayImage image = blank(400, 80);
    std::vector<ocr::InkBlob> glyph_boxes;
    ocr::TextRun run;
};

SyntheticRun synthetic_run(const std::string& glyphs) {
    SyntheticRun s;
    double x = 30.0;
    for (char g : glyphs) {
        const double cx = x + 11.0;
        switch (g) {
        case 'I':
            ink_line(s.image, cx, 26.0, cx, 54.0, 3.0);
            break;
        case 'O': // Ø
            draw(s.image, Shape::Slashed, cx, 40.0, 28.0, 3.0);
            break;
        case '0':
            draw(s.image, Shape::Plain, cx, 40.0, 28.0, 3.0);
            break;
        case '8':
            draw(s.image, Shape::Eight, cx, 40.0, 28.0, 3.0);
            break;
        default:
            break;
        }
        x += 30.0;
    }
    std::vector<ocr::InkBlob> blobs = ocr::ink_blobs(s.image);
    std::sort(blobs.begin(), blobs.end(),
              [](const ocr::InkBlob& a, const ocr::InkBlob& b) { return a.x0 < b.x0; });
    s.run.blobs = blobs;
    s.run.box = ocr::blob_hull(blobs);
    s.run.letter_px = 28.0;
    s.glyph_boxes = blobs;
    return s;
}

// The reader's characters: text[i] over glyph boxes[i] (-1: a box of its own given
// in `drift`, as the reader's boxes drift where it leaves a glyph out).
std::vector<ocr::OcrChar> reader_chars(const SyntheticRun& s, const std::vector<std::string>& texts,
                                       const std::vector<int>& on) {
    std::vector<ocr::OcrChar> chars;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ocr::OcrChar c;
        const ocr::InkBlob& g = s.glyph_boxes[static_cast<std::size_t>(on[i])];
        static_cast<ocr::PixelBox&>(c) = {g.x0, g.y0, g.x1, g.y1};
        c.text = texts[i];
        chars.push_back(c);
    }
    return chars;
}

// Catches: a Ø left as the reader's G, D, 8 or 9, mid-run or first, or kept beside
// the reader's 4 over it; a dropped one
// not put back (also where the reader's boxes drift onto the sign); a reader's Ø
// over a plain 0 kept; a plain 0, an 8 or a D over a plain ring turned into Ø.
TEST(DiameterGlyphs, ReaderCharactersAreMendedByTheirGlyphs) {
    const struct {
        const char* name;
        const char* glyphs;             // I stem, O Ø, 0 plain ring, 8
        const char* text;               // the reader's text
        std::vector<std::string> chars; // its characters
        std::vector<int> on;            // the glyph each stands on
        const char* expected;
    } cases[] = {
        {"after a count, read as G", "IIOI", "5X G2", {"5", "X", "G", "2"}, {0, 1, 2, 3}, "5X Ø2"},
        {"after a count, read as D",
         "IIOII",
         "6x D3,10",
         {"6", "x", "D", "3", ",", "1", "0"},
         {0, 1, 2, 3, 3, 4, 4},
         "6x Ø3,10"},
        {"dropped mid-run", "IIOI", "4X 2", {"4", "X", "2"}, {0, 1, 3}, "4X Ø2"},
        {"first, read as 8", "OII", "810", {"8", "1", "0"}, {0, 1, 2}, "Ø10"},
        {"first, read as 9", "OII", "922", {"9", "2", "2"}, {0, 1, 2}, "Ø22"},
        {"dropped first, a box drifting onto it", "OIII", "605", {"6", "0", "5"}, {0, 2, 3}, "Ø605"},
        // A sign as tall as the letters read as a mark shifts the match: the ring is
        // matched to no character though the reader's 4 stands on it.
        {"first, read as a digit, before ±",
         "OIIII",
         "436±1",
         {"4", "3", "6", "±", "1"},
         {0, 1, 2, 3, 4},
         "Ø36±1"},
        {"a plain ring read as Ø", "II0I", "M5xØ8", {"M", "5", "x", "Ø", "8"}, {0, 1, 1, 2, 3}, "M5x08"},
        {"the reader's own Ø kept", "OI", "Ø2", {"Ø", "2"}, {0, 1}, "Ø2"},
        {"a plain 0 kept", "I0I", "102", {"1", "0", "2"}, {0, 1, 2}, "102"},
        {"an 8 kept", "I8I", "182", {"1", "8", "2"}, {0, 1, 2}, "182"},
        {"a D over a plain ring kept", "0I", "D1", {"D", "1"}, {0, 1}, "D1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntheticRun s = synthetic_run(c.glyphs);
        ASSERT_EQ(s.glyph_boxes.size(), std::string(c.glyphs).size());
        const std::vector<ocr::OcrChar> chars = reader_chars(s, c.chars, c.on);
        ocr::OcrChar first = chars.front();
        EXPECT_EQ(ocr::diameter_signs_in_run(c.text, chars, s.run, s.image, &first), c.expected);
        if (std::string(c.expected).rfind("Ø", 0) == 0) {
            EXPECT_EQ(first.x0, s.glyph_boxes[0].x0) << "the first character's box is the sign's";
        }
    }
}

// Catches: a text whose characters are not the reader's (another step changed it)
// mended at the wrong place.
TEST(DiameterGlyphs, TextNotMatchingItsCharactersIsKept) {
    const SyntheticRun s = synthetic_run("IOI");
    const std::vector<ocr::OcrChar> chars = reader_chars(s, {"5", "G", "2"}, {0, 1, 2});
    EXPECT_EQ(ocr::diameter_signs_in_run("5X G2", chars, s.run, s.image), "5X G2");
}

// Catches: a ring of thin raster strokes broken into pieces (its slash apart from
// it, gaps in its outline) left as the reader's D, or a C-like broken plain ring
// and two zeros side by side taken for Ø.
TEST(DiameterGlyphs, BrokenRingsOfThinStrokesAreJoined) {
    const struct {
        const char* name;
        bool slash; // a slash across the ring
        bool two;   // two plain rings side by side instead
        const char* expected;
    } cases[] = {
        {"Ø in pieces", true, false, "5Ø2"},
        {"a broken plain ring", false, false, "5D2"},
        {"two zeros close together", false, true, "5D2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(240, 80);
        ink_line(image, 41.0, 26.0, 41.0, 54.0, 1.5); // 5
        if (c.two) {
            draw(image, Shape::Plain, 73.0, 40.0, 28.0, 1.5);
            draw(image, Shape::Plain, 92.0, 40.0, 28.0, 1.5);
        } else {
            draw(image, Shape::Slashed, 80.0, 40.0, 28.0, 1.5);
            if (!c.slash) {
                // The slash taken away again: the plain ring that is left.
                for (int y = 0; y < image.height; ++y) {
                    for (int x = 0; x < image.width; ++x) {
                        if (std::hypot(x + 0.5 - 80.0, y + 0.5 - 40.0) < 12.5 ||
                            std::hypot(x + 0.5 - 80.0, y + 0.5 - 40.0) > 15.5) {
                            if (x > 60 && x < 100) {
                                image.at(x, y) = 255;
                            }
                        }
                    }
                }
            }
        }
        // Gaps of two pixels: in the ring's right side, at its bottom, and between
        // the slash and the ring at the top.
        for (const auto& [x0, y0, x1, y1] :
             {std::array<int, 4>{92, 36, 96, 38}, std::array<int, 4>{78, 52, 80, 56},
              std::array<int, 4>{86, 27, 88, 29}}) {
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    image.at(x, y) = 255;
                }
            }
        }
        ink_line(image, 131.0, 26.0, 131.0, 54.0, 1.5); // 2
        ocr::TextRun run;
        run.blobs = ocr::ink_blobs(image);
        run.box = ocr::blob_hull(run.blobs);
        run.letter_px = 28.0;
        ASSERT_GE(run.blobs.size(), 3u);
        std::vector<ocr::OcrChar> chars(3);
        const int boxes[3][2] = {{36, 46}, {64, 98}, {126, 136}};
        const char* texts[3] = {"5", "D", "2"};
        for (int i = 0; i < 3; ++i) {
            static_cast<ocr::PixelBox&>(chars[i]) = {boxes[i][0], 26, boxes[i][1], 54};
            chars[i].text = texts[i];
        }
        EXPECT_EQ(ocr::diameter_signs_in_run("5D2", chars, run, image), c.expected);
    }
}

using test_support::ghostscript_present;
using test_support::outline;

// Catches: the digit after a sign the reader dropped taken for the sign where a ±
// (whose plus and bar are no glyph of letter height) follows: φ5.40±0.05 for
// Ø25.40±0.05.
TEST(OcrDiameter, SignsSmallerThanLettersDoNotShiftTheGlyphs) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_diameter_pm");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("Ø25.40±0.05", {300, 300}, 3.5 / 0.3528, 0.0, fixture::Font::dejavu_sans()); // 3.5 mm lettering
    const auto text_file = dir / "pm.text.pdf";
    pdf.save(text_file);
    const auto file = dir / "pm.pdf";
    ASSERT_TRUE(outline(text_file, file));
    EXPECT_EQ(test_support::read_file_box(file, {282, 282, 420, 312}, RecognitionMode::Enhanced).text,
              "φ25.40±0.05");
}

// The page saved in `dir` as case `index` and its text outlined: the outlined
// file, or an empty path when outlining failed.
std::filesystem::path outlined_case(fixture::PdfBuilder& pdf, const fixture::TempFolder& dir,
                                    std::ptrdiff_t index) {
    const std::string name = "case" + std::to_string(index);
    const auto text_file = dir / (name + ".text.pdf");
    pdf.save(text_file);
    const auto file = dir / (name + ".pdf");
    return outline(text_file, file) ? file : std::filesystem::path{};
}

// Catches: a diameter sign of outlined lettering dropped or misread in the image
// route (after a count, after a letter and =, first; as Ø or Φ), or a 0, 8 or D
// made Ø; the lever not switching it.
TEST(OcrDiameter, SignOfOutlinedLetteringIsRead) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* name;
        const char* text;
        const char* expected;
        bool sign; // a sign the reader alone gets wrong
    } cases[] = {
        {"after a count, read as G", "5X Ø2", "5X Ø2", true},
        {"after a count, read as 0", "3 x Φ4", "3x Ø4", true},
        {"after =, read as 0", "Da=Φ6", "Da=Ø6", true},
        {"first, dropped", "Ø6.05", "φ6.05", true},
        {"first, dropped before a comma", "Ø20,25", "φ20,25", true},
        {"first, read as 0", "Φ22", "φ22", true},
        {"a thread's pitch", "M5x0.8", "M5x0.8", false},
        {"a plain number", "10.8", "10.8", false},
        {"0 before 8", "08", "08", false},
        {"D before 8", "D8", "D8", false},
    };
    fixture::TempFolder dir("ocr_diameter");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text(c.text, {300, 300}, 12.0, 0.0, fixture::Font::dejavu_sans());
        const auto file = outlined_case(pdf, dir, &c - cases);
        ASSERT_FALSE(file.empty());
        const BBox box{292, 284, 352, 306};
        const RecognitionOutcome read = test_support::read_file_box(file, box, RecognitionMode::Enhanced);
        EXPECT_EQ(read.text, c.expected);
        EXPECT_EQ(read.source, "ocr");
        const std::string without = test_support::read_file_box(file, box, RecognitionMode::Enhanced,
                                                                ALL_ENHANCED_LEVERS & ~LEVER_OCR_DIAMETERS)
                                        .text;
        if (c.sign) {
            EXPECT_NE(without, c.expected) << "the reader alone misses the sign";
        } else {
            EXPECT_EQ(without, c.expected);
        }
    }
}

// Catches: a diameter sign whose foot touches the underline it stands on (a leader
// note's, falling gently and drawn in short pieces as CAD programs write it) erased
// with the underline and the number read without it; the lever not switching it.
TEST(OcrDiameter, SignStandingOnItsUnderlineIsRead) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* name;
        double drop;         // points from the baseline down to the underline's middle
        const char* without; // the reading with the line's letters erased with it
    } cases[] = {
        {"on the baseline", 0.0, "4.40"},
        {"touching the sign's foot", 0.3, "4.40"},
        {"clear of the sign", 0.6, "φ4.40"},
    };
    fixture::TempFolder dir("ocr_diameter_underline");
    const double r = -3.0 * PI / 180.0; // the note turned 3° clockwise, its underline with it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text("Ø4.40", {300, 300}, 12.0, -3.0, fixture::Font::dejavu_sans());
        std::vector<Point> points;
        for (int i = 0; i <= 30; ++i) {
            const double t = -4.0 + 2.0 * i;
            points.push_back({300.0 + t * std::cos(r) + c.drop * std::sin(r),
                              300.0 - t * std::sin(r) + c.drop * std::cos(r)});
        }
        page.polyline(points, false, 0.35);
        const auto file = outlined_case(pdf, dir, &c - cases);
        ASSERT_FALSE(file.empty());
        const BBox box{292, 282, 362, 308};
        EXPECT_EQ(test_support::read_file_box(file, box, RecognitionMode::Enhanced).text, "φ4.40");
        EXPECT_EQ(test_support::read_file_box(file, box, RecognitionMode::Enhanced,
                                              ALL_ENHANCED_LEVERS & ~LEVER_OCR_LINE_LETTERS)
                      .text,
                  c.without);
    }
}

} // namespace
} // namespace kestrona
