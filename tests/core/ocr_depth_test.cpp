// The depth sign among the glyphs of an image-read run: ↧ and ↓ told from letters
// that look like them on synthetic ink at several sizes, stroke weights and slants;
// the sign taken out of its run (also where it touches the digit before it) and put
// back into the reading; vector signs over a reading with the characters' own
// boxes; whole boxes of outlined lettering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ocr/depth_glyphs.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/recognition/ocr_fallback.h"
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
using test_support::ink_line;

enum class Glyph { BarAbove, BarBeneath, Plain, Filled, Y, V, T, Plus, One, Phi, F, Block };

struct Drawn {
    Glyph glyph;
    double size;   // px tall
    double stroke; // px wide
    double lean;   // px across per px down (slanted lettering)
};

// The glyph drawn `size` px tall with its top at (cx, 10), leaning by `lean`.
pdf::GrayImage drawn(const Drawn& d) {
    pdf::GrayImage image = blank(static_cast<int>(2.0 * d.size) + 20, static_cast<int>(d.size) + 20);
    const double cx = image.width / 2.0, top = 10.0, h = d.size, w = 0.6 * d.size;
    auto line = [&](double x0, double y0, double x1, double y1) {
        // y measured from the top; the lean moves lower points left.
        ink_line(image, cx + x0 - d.lean * y0, top + y0, cx + x1 - d.lean * y1, top + y1, d.stroke);
    };
    const double head = 0.45 * h;
    switch (d.glyph) {
    case Glyph::BarAbove:
        line(-w / 2, 0, w / 2, 0);
        line(0, 0, 0, h);
        line(-w / 2, h - head, 0, h);
        line(w / 2, h - head, 0, h);
        break;
    case Glyph::BarBeneath:
        line(0, 0, 0, h - 2);
        line(-w / 2, h - 2 - head, 0, h - 2);
        line(w / 2, h - 2 - head, 0, h - 2);
        line(-w / 2, h, w / 2, h);
        break;
    case Glyph::Plain:
        line(0, 0, 0, h);
        line(-w / 2, h - head, 0, h);
        line(w / 2, h - head, 0, h);
        break;
    case Glyph::Filled:
        line(0, 0, 0, h);
        for (double y = h - head; y <= h; y += 0.5) {
            const double half = (w / 2) * (h - y) / head;
            line(-half, y, half, y);
        }
        break;
    case Glyph::Y:
        line(-w / 2, 0, 0, h / 2);
        line(w / 2, 0, 0, h / 2);
        line(0, h / 2, 0, h);
        break;
    case Glyph::V:
        line(-w / 2, 0, 0, h);
        line(w / 2, 0, 0, h);
        break;
    case Glyph::T:
        line(-w / 2, 0, w / 2, 0);
        line(0, 0, 0, h);
        break;
    case Glyph::Plus:
        line(0, 0, 0, h);
        line(-w / 2, h / 2, w / 2, h / 2);
        break;
    case Glyph::One:
        line(0, 0, 0, h);
        line(0, 0, -w / 3, h / 5);
        line(-w / 3, h, w / 3, h);
        break;
    case Glyph::Phi: {
        line(0, 0, 0, h);
        const double r = w / 2;
        for (int k = 0; k < 48; ++k) {
            const double a0 = 2 * 3.14159265358979 * k / 48, a1 = 2 * 3.14159265358979 * (k + 1) / 48;
            line(r * std::cos(a0), h / 2 + r * std::sin(a0), r * std::cos(a1), h / 2 + r * std::sin(a1));
        }
        break;
    }
    case Glyph::Block: // a bar, a stem and a bold foot that ends at once
        line(-w / 2, 0, w / 2, 0);
        line(0, 0, 0, h);
        for (double y = h - head; y <= h - 2; y += 0.5) {
            line(-w / 2, y, w / 2, y);
        }
        break;
    case Glyph::F:
        line(0, 0, 0, h);
        line(0, 0, w / 2, 0);
        line(0, h / 2, w / 2.5, h / 2);
        break;
    }
    return image;
}

ocr::InkBlob all_ink(const pdf::GrayImage& image) {
    return ocr::blob_hull(ocr::ink_blobs(image));
}

// Catches: a depth sign of one style, size, weight or slant missed; a letter the
// reader confuses it with (Y V T F 1 + φ), or a stem on a block, taken for it.
TEST(DepthGlyphs, DepthSignsAreToldFromLettersThatLookLikeThem) {
    const struct {
        const char* name;
        Drawn d;
        bool depth;
    } cases[] = {
        {"bar above", {Glyph::BarAbove, 30, 2.5, 0.0}, true},
        {"bar beneath", {Glyph::BarBeneath, 30, 2.5, 0.0}, true},
        {"plain arrow", {Glyph::Plain, 30, 2.5, 0.0}, true},
        {"filled head", {Glyph::Filled, 30, 2.5, 0.0}, true},
        {"small and thin", {Glyph::BarAbove, 16, 1.5, 0.0}, true},
        {"large and bold", {Glyph::BarAbove, 70, 7.0, 0.0}, true},
        {"slanted", {Glyph::BarAbove, 30, 2.5, 0.2}, true},
        {"Y", {Glyph::Y, 30, 2.5, 0.0}, false},
        {"V", {Glyph::V, 30, 2.5, 0.0}, false},
        {"T", {Glyph::T, 30, 2.5, 0.0}, false},
        {"plus", {Glyph::Plus, 30, 2.5, 0.0}, false},
        {"one with a foot", {Glyph::One, 30, 2.5, 0.0}, false},
        {"phi", {Glyph::Phi, 30, 2.5, 0.0}, false},
        {"F", {Glyph::F, 30, 2.5, 0.0}, false},
        {"a stem on a block", {Glyph::Block, 30, 2.5, 0.0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pdf::GrayImage image = drawn(c.d);
        EXPECT_EQ(ocr::is_depth_arrow(image, all_ink(image)), c.depth);
    }
}

// Catches: a sign left in its run for the reader to misread, the digit whose ink it
// touches taken out with it, the reading not given the sign where it stood.
TEST(DepthGlyphs, SignIsTakenOutOfItsRunAndPutBackIntoTheReading) {
    for (const bool glued : {false, true}) {
        SCOPED_TRACE(glued ? "touching the digit before it" : "apart");
        pdf::GrayImage image = blank(160, 50);
        ink_line(image, 20, 10, 20, 40, 2.5); // a 1 before the sign
        const double sx = glued ? 36.0 : 44.0;
        ink_line(image, sx - 9, 10, sx + 9, 10, 2.5); // the bar, reaching the 1 when glued
        ink_line(image, sx, 10, sx, 40, 2.5);
        ink_line(image, sx - 9, 27, sx, 40, 2.5);
        ink_line(image, sx + 9, 27, sx, 40, 2.5);
        ink_line(image, 70, 10, 70, 40, 2.5); // a 1 after it
        ocr::TextRun run;
        run.blobs = ocr::ink_blobs(image);
        run.box = ocr::blob_hull(run.blobs);
        run.letter_px = 30;
        const ocr::DepthCut cut = ocr::take_out_depth_signs(image, {run});
        ASSERT_EQ(cut.signs.size(), 1u);
        EXPECT_NEAR(cut.signs[0].box.cx(), sx, 2.0);
        ASSERT_EQ(cut.runs.size(), 1u);
        EXPECT_EQ(cut.runs[0].blobs.size(), 2u) << "both ones kept";
        EXPECT_EQ(image.at(static_cast<int>(sx), 30), 255) << "the sign whitened";
        EXPECT_LT(image.at(20, 30), ocr::INK_LEVEL) << "the 1 kept";

        std::string text = "1 1";
        std::vector<ocr::OcrChar> chars(2);
        static_cast<ocr::PixelBox&>(chars[0]) = {18, 10, 23, 40};
        static_cast<ocr::PixelBox&>(chars[1]) = {68, 10, 73, 40};
        chars[0].text = chars[1].text = "1";
        ASSERT_TRUE(ocr::put_depth_sign(text, chars, cut.signs[0].box));
        EXPECT_EQ(text, "1 ↧1");
        ASSERT_EQ(chars.size(), 3u);
        EXPECT_EQ(chars[1].text, "↧");
    }
}

// Catches: a vector sign inside a reading that carries its characters' boxes cut
// by equal shares (taking the digit beside the sign with it), the pieces misplaced.
TEST(DepthGlyphs, VectorSignCutsAReadingByItsCharactersOwnBoxes) {
    Atom text;
    text.value = "M4↧10";
    text.x = 100;
    text.w = 50;
    text.y = 100;
    text.h = 12;
    // As read: M [100, 108), 4 [109, 115), the sign wide [118, 131), then 1 and 0.
    text.char_edges = {0.0, 0.16, 0.18, 0.3, 0.36, 0.62, 0.7, 0.8, 0.84, 1.0};
    Atom sign;
    sign.kind = AtomKind::Symbol;
    sign.value = "↧";
    sign.x = 114;
    sign.w = 16;
    sign.y = 100;
    sign.h = 12;
    const struct {
        const char* name;
        const char* value;
        bool boxes;
        std::vector<std::string> kept;
    } cases[] = {
        {"by the characters' boxes", "M4↧10", true, {"M4", "10"}},
        {"by equal shares without them", "M4Y10", false, {"M", "10"}},
        {"the sign read itself, without boxes", "M4↧10", false, {"M4", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Atom t = text;
        t.value = c.value;
        if (!c.boxes) {
            t.char_edges.clear();
        }
        const std::vector<Atom> pieces = drop_text_under_signs({t}, {sign});
        std::vector<std::string> kept;
        for (const Atom& p : pieces) {
            kept.push_back(p.value);
        }
        EXPECT_EQ(kept, c.kept);
        if (c.boxes) {
            ASSERT_EQ(pieces.size(), 2u);
            EXPECT_NEAR(pieces[0].x1(), 115.0, 1e-9) << "the pieces end where their characters do";
            EXPECT_NEAR(pieces[1].x0(), 135.0, 1e-9);
        }
    }
}

using test_support::ghostscript_present;
using test_support::outline;

// Catches: the depth sign of outlined lettering read as a letter (Y, V) or lost with
// the digit before it, with a vector sign found there or not; a short callout read
// turned over though its sign points down only one way; the lever not switching it.
TEST(DepthGlyphs, DepthSignOfOutlinedLetteringIsRead) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* before;
        const char* after;
        const char* expected;
        bool dejavu; // lettered in DejaVu Sans, not Helvetica
    } cases[] = {
        {"2 x M4", "10", "2xM4↧10", false}, {"12 x M3", "8", "12xM3↧8", false}, {"Ø5", "8", "φ5↧8", true}};
    fixture::TempFolder dir("ocr_depth");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        const double size = 12.0;
        const fixture::Font font = c.dejavu ? fixture::Font::dejavu_sans() : fixture::Font::helvetica();
        page.text(c.before, {300, 300}, size, 0.0, font);
        const double sx = 300 + 0.62 * size * std::string(c.before).size() + 5.0;
        // ↧ as CAD lettering draws it: a bar, a stem and an open arrowhead, one line weight.
        const double h = 0.72 * size, w = 0.5 * size;
        page.line({sx - w / 2, 300 - h}, {sx + w / 2, 300 - h}, 0.6);
        page.line({sx, 300 - h}, {sx, 300}, 0.6);
        page.line({sx - w / 2, 300 - 0.45 * h}, {sx, 300}, 0.6);
        page.line({sx + w / 2, 300 - 0.45 * h}, {sx, 300}, 0.6);
        page.text(c.after, {sx + w / 2 + 2.0, 300}, size, 0.0, font);
        const auto text_file = dir / ("depth" + std::to_string(n) + ".text.pdf");
        pdf.save(text_file);
        const auto file = dir / ("depth" + std::to_string(n++) + ".pdf");
        ASSERT_TRUE(outline(text_file, file));
        const BBox box{290, 300 - 1.6 * size, sx + 30, 300 + 0.6 * size};
        // Readings compare without their spaces (none stands between number characters here).
        auto bare = [](std::string t) {
            t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
            return t;
        };
        auto read = [&](EnhancedLevers levers) {
            return bare(test_support::read_file_box(file, box, RecognitionMode::Enhanced, levers).text);
        };
        EXPECT_EQ(read(ALL_ENHANCED_LEVERS), c.expected) << "with the vector sign found too";
        // The image alone, as on a raster page: no vector sign finders.
        const EnhancedLevers image = ALL_ENHANCED_LEVERS & ~(LEVER_STARTER_SYMBOLS | LEVER_DEPTH_ARROWS);
        EXPECT_EQ(read(image), c.expected) << "the image alone";
        const std::string off = read(image & ~(LEVER_OCR_DEPTH_SIGNS | LEVER_OCR_DIMENSION_GRAMMAR));
        EXPECT_NE(off, c.expected) << "without the lever the reader's guess stays";
    }
}

} // namespace
} // namespace kestrona
