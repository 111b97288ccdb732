// Reading images run by run: letter blobs grouped into runs (stacks, marks, frame
// dividers), the crossed-ring diameter sign, vector signs winning over the image
// reading, and whole outlined boxes read with and without the two levers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/ocr/drawn_signs.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"
#include "core/recognition/ocr_fallback.h"
#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using ocr::InkBlob;

InkBlob blob(int x0, int y0, int w, int h) {
    return InkBlob{x0, y0, x0 + w, y0 + h, w * h / 2 + 4};
}

// A row of `n` letters 20 px wide, `h` tall, from x0 with gaps of 6 px.
std::vector<InkBlob> letters(int x0, int y0, int n, int h) {
    std::vector<InkBlob> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(blob(x0 + i * 26, y0, 20, h));
    }
    return out;
}

std::vector<int> run_sizes(const std::vector<InkBlob>& blobs, double letter_px) {
    std::vector<int> sizes;
    for (const ocr::TextRun& r : ocr::text_runs(blobs, letter_px)) {
        sizes.push_back(static_cast<int>(r.blobs.size()));
    }
    return sizes;
}

std::vector<InkBlob> operator+(std::vector<InkBlob> a, const std::vector<InkBlob>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Catches: the lines of a stacked deviation read as one line with the nominal, a
// number cut at its decimal dot, a comma read as a letter of its own, frame cells
// read as one line across their divider, lower-case units split from their number.
TEST(TextRuns, LettersGroupIntoRuns) {
    const struct {
        const char* name;
        std::vector<InkBlob> blobs;
        std::vector<int> sizes; // blobs per run, runs by the height of their centres
    } cases[] = {
        {"one number", letters(0, 0, 4, 30), {4}},
        {"nominal and a stack of two",
         letters(0, 5, 2, 30) + letters(60, 0, 3, 20) + letters(60, 24, 3, 20),
         {3, 2, 3}},
        {"a dot bridges the gap",
         {blob(0, 0, 20, 30), blob(26, 0, 20, 30), blob(52, 26, 5, 4), blob(80, 0, 20, 30)},
         {4}},
        {"a comma between digits",
         {blob(0, 0, 20, 30), blob(26, 0, 20, 30), blob(50, 22, 6, 16), blob(62, 0, 20, 30),
          blob(88, 0, 20, 30)},
         {5}},
        {"a frame divider ends a run",
         letters(0, 0, 2, 30) + std::vector<InkBlob>{blob(52, -10, 2, 50)} + letters(60, 0, 2, 30),
         {2, 2}},
        {"lower-case units on the baseline", letters(0, 0, 2, 30) + letters(52, 10, 2, 20), {4}},
        {"far apart", letters(0, 0, 2, 30) + letters(200, 0, 2, 30), {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_sizes(c.blobs, 30.0), c.sizes);
    }
    EXPECT_TRUE(ocr::text_runs(letters(0, 0, 700, 30), 30.0).empty()) << "a hatching is no lettering";
}

pdf::GrayImage blank(int w, int h) {
    pdf::GrayImage image;
    image.width = w;
    image.height = h;
    image.scale = 1.0;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 255);
    return image;
}

void ink_ring(pdf::GrayImage& image, double cx, double cy, double r, double width) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r) <= width / 2.0) {
                image.at(x, y) = 0;
            }
        }
    }
}

void ink_stroke(pdf::GrayImage& image, double x0, double y0, double x1, double y1, double width) {
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        const double x = x0 + (x1 - x0) * i / steps;
        const double y = y0 + (y1 - y0) * i / steps;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
                if (std::hypot(dx, dy) <= width / 2.0 && px >= 0 && py >= 0 && px < image.width &&
                    py < image.height) {
                    image.at(px, py) = 0;
                }
            }
        }
    }
}

// Catches: φ or Ø with an upright or slanted stroke left to the reader (it gives
// 0, D, φ or nothing), a plain 0 or an 8 taken for a diameter sign.
TEST(DrawnSignsInRuns, CrossedRingIsADiameterSign) {
    const InkBlob band{40, 20, 60, 50, 0}; // the digits after it: 30 px tall
    const struct {
        const char* name;
        double x0, y0, x1, y1; // the stroke; none when equal
        bool ring;
        bool expected;
    } cases[] = {
        {"upright stroke (φ)", 20, 12, 20, 58, true, true},
        {"slanted stroke (Ø)", 10, 56, 30, 14, true, true},
        {"plain ring (0)", 0, 0, 0, 0, true, false},
        {"a stroke without a ring (/)", 10, 56, 30, 14, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(80, 70);
        if (c.ring) {
            ink_ring(image, 20, 35, 13, 3);
        }
        if (c.x0 != c.x1 || c.y0 != c.y1) {
            ink_stroke(image, c.x0, c.y0, c.x1, c.y1, 3);
        }
        const std::vector<InkBlob> blobs = ocr::ink_blobs(image);
        ASSERT_FALSE(blobs.empty());
        EXPECT_EQ(ocr::is_crossed_ring(image, ocr::blob_hull(blobs), band), c.expected);
    }
}

Atom atom(AtomKind kind, const char* value, double x0, double x1, double y0 = 100.0, double y1 = 110.0) {
    Atom a;
    a.kind = kind;
    a.value = value;
    a.x = x0;
    a.w = x1 - x0;
    a.y = y0;
    a.h = y1 - y0;
    a.font_size = 10.0;
    return a;
}

// Catches: the image's guess at a drawn sign ("0" where the lines show Ø) kept
// beside the sign, or text next to the sign or on another row dropped with it.
TEST(OcrSignMerge, VectorSignsWinOverTheImageReading) {
    const std::vector<Atom> signs{atom(AtomKind::Symbol, "φ", 100, 108)};
    const struct {
        const char* name;
        Atom text;
        bool kept;
    } cases[] = {
        {"the glyph under the sign", atom(AtomKind::Text, "0", 100.5, 107.5), false},
        {"the number after it", atom(AtomKind::Text, "25", 108, 122), true},
        {"a text on another row", atom(AtomKind::Text, "0", 100.5, 107.5, 130, 140), true},
        {"a text half under it", atom(AtomKind::Text, "125", 104, 120), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drop_text_under_signs({c.text}, signs).size(), c.kept ? 1u : 0u);
    }
}

bool ghostscript_present() {
    return std::system("gs --version >/dev/null 2>&1") == 0;
}

#if KESTRONA_HAVE_TESSERACT
constexpr bool OCR_BUILT = true;
#else
constexpr bool OCR_BUILT = false;
#endif

#define REQUIRE_OCR_TOOLS()                                                                                  \
    do {                                                                                                     \
        if (!ocr::ocr_available() || !ghostscript_present()) {                                               \
            if (OCR_BUILT && std::getenv("CI") != nullptr) {                                                 \
                FAIL() << "Tesseract data or Ghostscript missing";                                           \
            }                                                                                                \
            GTEST_SKIP() << "Tesseract data or Ghostscript missing; skipped (set CI to fail instead)";       \
        }                                                                                                    \
    } while (0)

// The drawing `draw` makes, its lettering turned into outlines by Ghostscript.
std::filesystem::path outlined(const fixture::TempFolder& dir, const std::string& name,
                               const std::function<void(fixture::PageBuilder&)>& draw) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    draw(page);
    const auto text_file = dir / (name + ".text.pdf");
    pdf.save(text_file);
    const auto target = dir / (name + ".pdf");
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dNoOutputFonts -sDEVICE=pdfwrite -o '" +
                                target.string() + "' '" + text_file.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return target;
}

RecognitionOutcome read(const std::filesystem::path& file, const BBox& box, unsigned levers) {
    return test_support::read_file_box(file, box, RecognitionMode::Enhanced, levers);
}

// Catches: a stacked deviation read as one line ("16+0.1-0.2" or digits of both
// lines mixed), its lines out of order, the run reading not switched by its lever.
TEST(OcrRuns, StackedDeviationOfOutlinedLetteringIsReadLineByLine) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_runs_stack");
    const auto file = outlined(dir, "stack", [](fixture::PageBuilder& page) {
        page.text("16", {300, 300}, 14.0, 0.0, fixture::Font::helvetica());
        page.text("+0.1", {318, 293}, 9.0, 0.0, fixture::Font::helvetica());
        page.text("-0.2", {318, 303}, 9.0, 0.0, fixture::Font::helvetica());
    });
    const BBox box{290, 280, 350, 310};
    const RecognitionOutcome runs = read(file, box, ALL_ENHANCED_LEVERS);
    EXPECT_EQ(runs.text, "16(+0.1,-0.2)");
    EXPECT_EQ(runs.source, "ocr");
    EXPECT_NE(read(file, box, ALL_ENHANCED_LEVERS & ~LEVER_OCR_RUNS).text, "16(+0.1,-0.2)")
        << "the block reading has no stack";
}

// Catches: a diameter sign drawn as a circle and a slash read from the image as a
// digit or letter ("025", "D25") beside the sign the vector detectors found.
TEST(OcrRuns, DiameterSignDrawnAsLinesWinsOverItsImage) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_runs_sign");
    const auto file = outlined(dir, "sign", [](fixture::PageBuilder& page) {
        // A 48-piece circle 0.7× the text size and a slash 1.5× its diameter, as
        // CAD exports draw Ø, then the number as (outlined) text.
        const double r = 4.2;
        const Point c{305.0, 295.7};
        std::vector<Point> ring;
        for (int i = 0; i < 48; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / 48.0;
            ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        page.polyline(ring, true, 0.5);
        const double half = 1.5 * r;
        const double lean = 65.0 * 3.14159265358979323846 / 180.0;
        page.line({c.x - half * std::cos(lean), c.y + half * std::sin(lean)},
                  {c.x + half * std::cos(lean), c.y - half * std::sin(lean)}, 0.5);
        page.text("25", {311, 300}, 12.0, 0.0, fixture::Font::helvetica());
    });
    const BBox box{295, 282, 340, 308};
    EXPECT_EQ(read(file, box, ALL_ENHANCED_LEVERS).text, "φ25");
    EXPECT_NE(read(file, box, ALL_ENHANCED_LEVERS & ~LEVER_OCR_SIGN_MERGE).text, "φ25")
        << "without the lever the image's guess stays";
}

} // namespace
} // namespace kestrona
