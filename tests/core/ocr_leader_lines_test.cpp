// Slanted leaders in a box's image: their direction found from the ink along them
// while letters stand on them, no line found in lettering alone, the line erased
// with the letters kept, and slanted callouts on their leader read where the box has
// no vectors (a raster page).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/ocr/ink_image.h"
#include "core/ocr/leader_lines.h"
#include "core/recognition/ocr_fallback.h"
#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tests/support/gray_images.h"
#include "tests/support/ocr_tools.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using test_support::blank;
using test_support::ink_line;
using test_support::ink_oval;

constexpr double PI = 3.14159265358979323846;

// A leader `width` thick through (150, 150) at `angle`, 220 px long, with five
// letter rings 20 px tall standing on it (touching it), and a slash crossing it.
pdf::GrayImage callout_on_leader(double angle, double width) {
    pdf::GrayImage image = blank(300, 300);
    const double a = angle * PI / 180.0;
    const double ux = std::cos(a), uy = std::sin(a);
    const double nx = -uy, ny = ux; // across the line
    ink_line(image, 150 - 110 * ux, 150 - 110 * uy, 150 + 110 * ux, 150 + 110 * uy, width);
    for (int i = 0; i < 5; ++i) {
        const double t = -70.0 + 28.0 * i;
        const double up = 10.0 + width / 2.0; // the ring's lowest point on the line
        const double cx = 150 + t * ux - up * nx, cy = 150 + t * uy - up * ny;
        // Rings drawn upright in the turned frame: an upright ellipse turned with the row.
        for (int k = 0; k < 360; k += 2) {
            const double p = k * PI / 180.0;
            const double ex = 7.0 * std::cos(p), ey = 10.0 * std::sin(p);
            const double x = cx + ex * ux + ey * nx, y = cy + ex * uy + ey * ny;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    image.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy) = 0;
                }
            }
        }
    }
    return image;
}

// Catches: the leader's direction taken from the letters that touch it (their
// blob leans it), a leader under lettering not found at all, a thick one missed.
TEST(LeaderLines, DirectionIsFoundUnderTouchingLetters) {
    for (const double angle : {12.0, 27.0, 40.0, 63.0, 118.0, 152.0, 170.0}) {
        for (const double width : {2.0, 4.0}) {
            SCOPED_TRACE(std::to_string(angle) + "° " + std::to_string(width) + " px");
            const pdf::GrayImage image = callout_on_leader(angle, width);
            const std::vector<ocr::InkLine> lines = ocr::ink_lines(image, 80.0, width + 2.0, 3);
            ASSERT_FALSE(lines.empty());
            EXPECT_NEAR(lines[0].angle, angle, 0.5);
            EXPECT_GT(lines[0].length(), 190.0);
            EXPECT_LE(lines[0].thickness, width + 4.0);
        }
    }
}

// Catches: a line found through a row of letters, a glyph's own straight stroke
// (the slash of a Ø) or a thick bar taken for a leader.
TEST(LeaderLines, LetteringAloneHasNoLine) {
    pdf::GrayImage letters = blank(300, 200);
    for (int i = 0; i < 6; ++i) {
        ink_oval(letters, 40 + 30 * i, 100 + 2 * i, 8, 12, 2.5);
    }
    ink_line(letters, 30, 125, 55, 75, 2.0); // a slash 56 px long
    EXPECT_TRUE(ocr::ink_lines(letters, 80.0, 4.0, 3).empty());

    pdf::GrayImage bar = blank(300, 200);
    ink_line(bar, 30, 60, 270, 140, 14.0); // a bar as thick as a letter is tall
    EXPECT_TRUE(ocr::ink_lines(bar, 80.0, 4.0, 3).empty());
}

// Catches: the letters standing on the line erased with it (or left joined to it),
// a stroke crossing the line cut in two.
TEST(LeaderLines, ErasingTheLineKeepsTheLetters) {
    for (const double angle : {27.0, 152.0}) {
        SCOPED_TRACE(angle);
        pdf::GrayImage image = callout_on_leader(angle, 2.0);
        const double a = angle * PI / 180.0;
        // A stroke across the line, 40 px long, at its far end.
        const double ux = std::cos(a), uy = std::sin(a);
        const double sx = 150 + 85 * ux, sy = 150 + 85 * uy;
        ink_line(image, sx + 20 * uy, sy - 20 * ux, sx - 20 * uy, sy + 20 * ux, 2.0);
        const std::vector<ocr::InkLine> lines = ocr::ink_lines(image, 80.0, 4.0, 1);
        ASSERT_EQ(lines.size(), 1u);
        ocr::erase_ink_line(image, lines[0], 1.0);
        int rings = 0;
        int crossing = 0;
        for (const ocr::InkBlob& b : ocr::ink_blobs(image)) {
            const double size = std::hypot(b.width(), b.height());
            rings += size > 18.0 && size < 32.0 ? 1 : 0;
            crossing += size > 36.0 && size < 46.0 ? 1 : 0;
            EXPECT_LT(size, 50.0) << "no piece of the line is left";
        }
        EXPECT_EQ(rings, 5);
        EXPECT_EQ(crossing, 1) << "the crossing stroke stays whole";
    }
}

// The text of an image reading, its atoms joined in their order.
std::string joined(const OcrAtoms& read) {
    std::string out;
    for (const Atom& a : read.atoms) {
        out += a.value;
    }
    return out;
}

// Catches: a slanted callout whose leader touches its letters read at the letters'
// blob direction and size (nothing read, or digits lost to the line), or upside down
// (the letters stand on the leader), where the box gives no vector lines to erase
// (a raster page).
TEST(LeaderLines, SlantedCalloutOnItsLeaderIsReadFromTheImage) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* text;
        double angle;
    } cases[] = {{"12.50", 27.0}, {"R3.00", -40.0}, {"6.60", -22.0}, {"4.25", 35.0}};
    fixture::TempFolder dir("ocr_leader");
    int read_with = 0;
    int read_without = 0;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        constexpr double SIZE = 9.0;
        constexpr double DROP = 0.03; // the leader's middle under the baseline, in font sizes
        const double a = c.angle * PI / 180.0;
        const Point u{std::cos(a), std::sin(a)};
        const Point origin{300, 300};
        const double len = 0.56 * SIZE * static_cast<double>(std::string(c.text).size());
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text(c.text, origin, SIZE, c.angle, fixture::Font::dejavu_sans());
        // The leader just under the baseline, touching the letters' round bottoms,
        // reaching past both ends.
        const Point down{-u.y * DROP * SIZE, u.x * DROP * SIZE};
        page.line({origin.x - 1.5 * SIZE * u.x + down.x, origin.y - 1.5 * SIZE * u.y + down.y},
                  {origin.x + (len + SIZE) * u.x + down.x, origin.y + (len + SIZE) * u.y + down.y}, 0.35);
        const auto text_file = dir / ("leader" + std::to_string(n) + ".text.pdf");
        const auto file = dir / ("leader" + std::to_string(n++) + ".pdf");
        pdf.save(text_file);
        ASSERT_TRUE(test_support::outline(text_file, file));
        BBox box{1e9, 1e9, -1e9, -1e9};
        const Point n_up{u.y, -u.x};
        for (double s : {-SIZE, len + 0.5 * SIZE}) {
            for (double t : {-0.4 * SIZE, 1.2 * SIZE}) {
                const double x = origin.x + s * u.x + t * n_up.x, y = origin.y + s * u.y + t * n_up.y;
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
        }
        const pdf::Document doc = pdf::Document::open(file);
        OcrStyle style;
        const std::string with = joined(ocr_text_atoms(doc, 0, box, {}, style));
        read_with += with == c.text ? 1 : 0;
        EXPECT_FALSE(with.empty()) << "the callout is found";
        style.leader_lines = false;
        read_without += joined(ocr_text_atoms(doc, 0, box, {}, style)) == c.text ? 1 : 0;
    }
    // The reader's builds differ on a glyph or two of these (on Linux 12.50 reads as
    // 172 50, under Windows R3.00 as R3.N0 too): most, not all, are read.
    EXPECT_GE(read_with, 2) << "with the leader rule the callouts are read";
    EXPECT_EQ(read_without, 0) << "without it the letters and the line are one blob";
}

// Catches: a column of bold monospace lettering up the page (its ink as long as the lettering
// and a stroke thick, a few degrees off the column) taken for a leader, the row
// turned along it and the lettering misread.
TEST(LeaderLines, ColumnOfBoldLettersIsNoLeader) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_leader_column");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    const std::filesystem::path bold = fixture::DEJAVU_SANS_PATH.parent_path() / "DejaVuSansMono-Bold.ttf";
    if (!std::filesystem::exists(bold)) {
        GTEST_SKIP() << "DejaVu Sans Mono Bold missing (fonts-dejavu-core)";
    }
    page.text("26/0.24mm", {300, 300}, 9.0, 90.0, fixture::Font::from_file(bold));
    const auto text_file = dir / "column.text.pdf";
    const auto file = dir / "column.pdf";
    pdf.save(text_file);
    ASSERT_TRUE(test_support::outline(text_file, file));
    const BBox box{280, 240, 320, 360}; // the column, whichever way up it runs
    const auto read = [&](EnhancedLevers levers) {
        return test_support::read_file_box(file, box, RecognitionMode::Enhanced, levers).text;
    };
    const std::string with = read(ALL_ENHANCED_LEVERS);
    const std::string without = read(ALL_ENHANCED_LEVERS & ~LEVER_OCR_LEADER_LINES);
    EXPECT_EQ(with, without) << "no leader found in the lettering";
    EXPECT_EQ(with, "26/0.24mm");
}

} // namespace
} // namespace kestrona
