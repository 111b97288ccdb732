// Reading boxes without a text layer from their image: the image steps (letter blobs,
// row direction, line erasing, turning, drawn signs, runs of letters, vector signs
// over the image reading) on synthetic images, and whole
// boxes on generated drawings whose lettering Ghostscript turned into outlines
// (read as one block and run by run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/ocr/cut_glyphs.h"
#include "core/ocr/drawn_signs.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/letter_row.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"
#include "core/recognition/ocr_fallback.h"
#include "core/recognition/glyph_reading.h"
#include "core/recognition/page_reading.h"
#include "core/recognition/pipeline.h"
#include "core/store/dim_entry.h"
#include "core/store/grid_from_image.h"
#include "core/store/grid_zone.h"
#include "tests/support/file_reading.h"
#include "tests/support/ghostscript.h"
#include "tests/support/gray_images.h"
#include "tests/support/ocr_tools.h"
#include "tools/fixture/drafting.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using fixture::Font;

using test_support::blank;

void ink_rect(pdf::GrayImage& image, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            image.at(x, y) = 0;
        }
    }
}

void ink_ring(pdf::GrayImage& image, double cx, double cy, double r, double width) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (std::abs(d - r) <= width / 2.0) {
                image.at(x, y) = 0;
            }
        }
    }
}

void ink_line(pdf::GrayImage& image, double x0, double y0, double x1, double y1, double width) {
    pdf::GrayImage mask = blank(image.width, image.height);
    for (std::uint8_t& p : mask.pixels) {
        p = 0;
    }
    ocr::erase_line(mask, x0, y0, x1, y1, width); // paints white where the line is
    for (std::size_t i = 0; i < mask.pixels.size(); ++i) {
        if (mask.pixels[i] == 255) {
            image.pixels[i] = 0;
        }
    }
}

// Catches: a dimension line kept as ink (read as '-' or '_'), a letter's own
// stroke erased with it.
TEST(OcrImage, LongRunsAreErasedLettersKept) {
    pdf::GrayImage image = blank(200, 60);
    ink_rect(image, 0, 50, 200, 52); // a dimension line across the box
    ink_rect(image, 40, 10, 44, 40); // a letter-sized stem
    ocr::erase_long_runs(image, 60);
    const auto blobs = ocr::ink_blobs(image);
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].height(), 30);
    EXPECT_EQ(blobs[0].width(), 4);
}

// Catches: a slanted leader or underline kept (runs along rows and columns miss
// it), a letter erased because its box is long.
TEST(OcrImage, SlantedLinesAreErasedLettersKept) {
    pdf::GrayImage image = blank(240, 80);
    ink_line(image, 5, 70, 230, 55, 3); // a leader falling gently across the box
    ink_rect(image, 100, 10, 104, 40);  // a letter-sized stem
    ocr::erase_line_blobs(image, 60, 5);
    const auto blobs = ocr::ink_blobs(image);
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].height(), 30);
}

// Catches: a letter whose ink touches a long line (a diameter sign standing on a
// falling underline, a leader ending at a ring) erased with the line; the line, or a
// bent line's arm, kept as a letter when letters joined to lines are kept.
TEST(OcrImage, LettersJoinedToLinesAreKeptWithoutTheLine) {
    const struct {
        const char* name;
        bool sign; // a ring crossed by a slash reaching down to the line
        double x0, y0, x1, y1;
        bool bent; // a thin arm standing up from the line's end
    } cases[] = {
        {"underline falling under the sign", true, 5, 72, 230, 60, false},
        {"leader ending at the sign's foot", true, 230, 140, 28, 74, false},
        {"a line alone", false, 5, 72, 230, 60, false},
        {"a bent line", false, 5, 72, 230, 72, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(240, 150);
        ink_line(image, c.x0, c.y0, c.x1, c.y1, 3);
        if (c.sign) {
            test_support::ink_oval(image, 40, 45, 13, 13, 4);
            ink_line(image, 28, 73, 52, 18, 4);
        }
        if (c.bent) {
            ink_line(image, 228, 72, 228, 10, 3);
        }
        pdf::GrayImage kept = image;
        // Lines of letters 28 pixels high: longer than 70, at most 7 thick.
        ocr::erase_line_blobs(image, 70, 7);
        ocr::erase_line_blobs(kept, 70, 7, true);
        EXPECT_TRUE(ocr::letter_blobs(ocr::ink_blobs(image), image).empty())
            << "erased as the line's own ink";
        const auto letters = ocr::letter_blobs(ocr::ink_blobs(kept), kept);
        if (!c.sign) {
            EXPECT_TRUE(letters.empty());
            continue;
        }
        ASSERT_EQ(letters.size(), 1u);
        EXPECT_LE(letters[0].width(), 32); // the ring and its slash, not the line
        EXPECT_GE(letters[0].height(), 40);
    }
}

// Catches: a row direction taken from the box shape instead of the letters, the
// vertical and slanted rows of aligned dimensions read across.
TEST(OcrImage, RowAngleFollowsTheLetters) {
    const struct {
        const char* name;
        double angle;
    } cases[] = {{"horizontal", 0.0}, {"vertical", 90.0}, {"slanted", 30.0}, {"falling", 150.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ocr::InkBlob> letters;
        const double r = c.angle * 3.14159265358979323846 / 180.0;
        for (int i = 0; i < 5; ++i) {
            const int cx = 200 + static_cast<int>(std::lround(30.0 * i * std::cos(r)));
            const int cy = 200 + static_cast<int>(std::lround(30.0 * i * std::sin(r)));
            letters.push_back({cx - 8, cy - 12, cx + 8, cy + 12, 200});
        }
        EXPECT_NEAR(ocr::letter_row_angle(letters), c.angle, 2.0);
    }
}

// Catches: a vertical row's letter height taken down the page (its letters' width),
// a slanted row's direction taken from its few letters when a line runs along it.
TEST(OcrImage, LetterRowIsMeasuredAcrossItsDirection) {
    const struct {
        const char* name;
        double angle;
        bool line; // a line along the row, beyond its letters
    } cases[] = {{"up the page", 90.0, false}, {"slanted, a line along it", 40.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(300, 300);
        const double r = c.angle * 3.14159265358979323846 / 180.0;
        const Point u{std::cos(r), std::sin(r)};
        // Three letters 30 px tall and 18 wide along the row, the last one a little
        // off it (as centres of few letters are): their centres lean 5° off the row.
        for (int i = 0; i < 3; ++i) {
            const double off = i == 2 ? 5.0 : 0.0;
            const double cx = 150 + (i - 1) * 26.0 * u.x + off * u.y;
            const double cy = 150 + (i - 1) * 26.0 * u.y - off * u.x;
            ink_line(image, cx - 6 * -u.y, cy - 6 * u.x, cx + 6 * -u.y, cy + 6 * u.x, 18); // 30 × 18 px
        }
        // The letters as the reading finds them, its long lines erased.
        const std::vector<ocr::InkBlob> letters = ocr::letter_blobs(ocr::ink_blobs(image), image);
        std::vector<double> lines;
        if (c.line) {
            ink_line(image, 150 - 120 * u.x + 30 * -u.y, 150 - 120 * u.y + 30 * u.x,
                     150 + 120 * u.x + 30 * -u.y, 150 + 120 * u.y + 30 * u.x, 2);
            lines = ocr::line_directions(image, 100, 4.0);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NEAR(lines[0], c.angle, 2.0);
        }
        const ocr::LetterRow row = ocr::letter_row(image, letters, lines, ocr::letter_row_angle(letters));
        EXPECT_NEAR(row.angle, c.angle, 2.0);
        EXPECT_NEAR(row.letter_px, 30.0, 3.0);
    }
}

// Catches: two numbers one above the other, each along the page, read along the
// diagonal that their letters' centres line up on.
TEST(OcrImage, RowsSideBySideAreReadAlongTheirOwnDirection) {
    pdf::GrayImage image = blank(200, 200);
    for (const int x : {20, 46}) {
        ink_rect(image, x, 40, x + 18, 70); // the upper number
    }
    for (const int x : {90, 116}) {
        ink_rect(image, x, 110, x + 18, 140); // the lower one, further right
    }
    const std::vector<ocr::InkBlob> letters = ocr::letter_blobs(ocr::ink_blobs(image), image);
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_GT(ocr::letter_row_angle(letters), 20.0) << "the centres line up along the diagonal";
    const ocr::LetterRow row = ocr::letter_row(image, letters, {}, ocr::letter_row_angle(letters));
    EXPECT_EQ(row.angle, 0.0);
    EXPECT_NEAR(row.letter_px, 30.0, 1.0);
}

// Catches: an upside-down reading kept because its decimal point stands where the
// top line is, a degree ring or a dash taken for a decimal point.
TEST(OcrImage, DecimalMarksTellWhichWayUp) {
    const struct {
        const char* name;
        ocr::InkBlob mark;
        int votes;
    } cases[] = {
        {"point on the baseline", {32, 34, 37, 39, 25}, 1},
        {"point on the top line", {32, 10, 37, 15, 25}, -1},
        {"a ring at the top (a degree sign)", {32, 10, 39, 17, 24}, 0},
        {"a dash at mid height", {30, 24, 40, 27, 30}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ocr::TextRun run;
        run.letter_px = 30;
        run.blobs = {{10, 10, 28, 40, 200}, {40, 10, 58, 40, 200}, c.mark};
        EXPECT_EQ(ocr::baseline_marks(run), c.votes);
        EXPECT_EQ(ocr::run_characters(run), 2 + (c.votes != 0 ? 1 : 0));
    }
}

// Catches: words put back onto the page at the wrong place after turning.
TEST(OcrImage, TurnedPointsComeBack) {
    pdf::GrayImage image = blank(120, 40);
    ink_rect(image, 10, 5, 14, 9);
    for (double degrees : {90.0, -90.0, 180.0, 30.0}) {
        SCOPED_TRACE(degrees);
        const ocr::TurnedImage turned = ocr::turn_image(image, degrees, 10);
        const auto blobs = ocr::ink_blobs(turned.image);
        ASSERT_EQ(blobs.size(), 1u);
        double sx = 0.0, sy = 0.0;
        turned.source_point(blobs[0].cx(), blobs[0].cy(), sx, sy);
        EXPECT_NEAR(sx, 12.0, 1.5);
        EXPECT_NEAR(sy, 7.0, 1.5);
    }
}

// Catches: a diameter sign read as 0 or O left so, a plain 0 or O turned into Ø.
TEST(OcrImage, SlashedRingIsADiameterSign) {
    const struct {
        const char* name;
        bool slash;
        double rx; // ring wider or narrower (O against 0)
        bool expected;
    } cases[] = {
        {"drawn diameter", true, 1.0, true}, {"letter O", false, 1.0, false}, {"digit 0", false, 0.7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(60, 60);
        if (c.rx == 1.0) {
            ink_ring(image, 30, 30, 16, 3);
        } else {
            for (int y = 0; y < 60; ++y) {
                for (int x = 0; x < 60; ++x) {
                    const double dx = (x + 0.5 - 30) / (16 * c.rx);
                    const double dy = (y + 0.5 - 30) / 16.0;
                    if (std::abs(std::hypot(dx, dy) - 1.0) < 0.1) {
                        image.at(x, y) = 0;
                    }
                }
            }
        }
        if (c.slash) {
            ink_line(image, 10, 52, 50, 8, 3);
        }
        const auto blobs = ocr::ink_blobs(image);
        ASSERT_FALSE(blobs.empty());
        const ocr::InkBlob all = ocr::blob_hull(blobs);
        EXPECT_EQ(ocr::is_slashed_ring(image, all), c.expected);
    }
}

// Catches: ± read as + kept, a plain + above unrelated ink turned into ±.
TEST(OcrImage, PlusWithABarBeneathIsPlusMinus) {
    const ocr::InkBlob plus{10, 10, 30, 30, 80};
    const ocr::InkBlob bar{10, 33, 30, 36, 60};
    const ocr::InkBlob narrow_mark{18, 33, 22, 36, 12};
    const ocr::InkBlob far_bar{10, 60, 30, 63, 60};
    EXPECT_TRUE(ocr::has_bar_beneath({plus, bar}, plus));
    EXPECT_FALSE(ocr::has_bar_beneath({plus, narrow_mark}, plus));
    EXPECT_FALSE(ocr::has_bar_beneath({plus, far_bar}, plus));
}

// Catches: a plus-minus drawn as one glyph (read as t, f, x …) left unread, a plain
// plus, a t or a zero taken for one.
TEST(OcrImage, PlusOverABarIsPlusMinus) {
    const struct {
        const char* name;
        bool cross, stem, bar, ring;
        bool expected;
    } cases[] = {{"plus-minus", true, true, true, false, true},
                 {"plus", true, true, false, false, false},
                 {"minus over a bar (=)", true, false, true, false, false},
                 {"zero", false, false, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage image = blank(60, 60);
        if (c.cross) {
            ink_rect(image, 10, 24, 40, 28);
        }
        if (c.stem) {
            ink_rect(image, 23, 10, 27, 42);
        }
        if (c.bar) {
            ink_rect(image, 10, 46, 40, 50);
        }
        if (c.ring) {
            ink_ring(image, 25, 30, 15, 3);
        }
        const auto blobs = ocr::ink_blobs(image);
        ASSERT_FALSE(blobs.empty());
        const ocr::InkBlob all = ocr::blob_hull(blobs);
        EXPECT_EQ(ocr::is_plus_minus(image, blobs, all), c.expected);
    }
}

// Catches: the reading source lost on save or written for text-layer rows (older
// readers would see a member they do not know on every row).
TEST(OcrEntry, SourceIsWrittenOnlyWhenSet) {
    DimEntry entry;
    entry.text = "Ø38";
    EXPECT_FALSE(entry.to_dict().contains("source"));
    entry.source = "ocr";
    const auto dict = entry.to_dict();
    EXPECT_EQ(dict.at("source"), "ocr");
    EXPECT_EQ(DimEntry::from_dict(dict), entry);
    nlohmann::ordered_json older = dict;
    older.erase("source");
    EXPECT_EQ(DimEntry::from_dict(older).source, "");
    older["source"] = 3; // not a text: ignored
    EXPECT_EQ(DimEntry::from_dict(older).source, "");
}

ocr::InkBlob blob(int x0, int y0, int w, int h) {
    return ocr::InkBlob{x0, y0, x0 + w, y0 + h, w * h / 2 + 4};
}

// A row of `n` letters 20 px wide, `h` tall, from x0 with gaps of 6 px.
std::vector<ocr::InkBlob> letters(int x0, int y0, int n, int h) {
    std::vector<ocr::InkBlob> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(blob(x0 + i * 26, y0, 20, h));
    }
    return out;
}

std::vector<int> run_sizes(const std::vector<ocr::InkBlob>& blobs, double letter_px) {
    std::vector<int> sizes;
    for (const ocr::TextRun& r : ocr::text_runs(blobs, letter_px)) {
        sizes.push_back(static_cast<int>(r.blobs.size()));
    }
    return sizes;
}

std::vector<ocr::InkBlob> operator+(std::vector<ocr::InkBlob> a, const std::vector<ocr::InkBlob>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Catches: the lines of a stacked deviation read as one line with the nominal, a
// number cut at its decimal dot, a comma read as a letter of its own, frame cells
// read as one line across their divider, lower-case units split from their number.
TEST(TextRuns, LettersGroupIntoRuns) {
    const struct {
        const char* name;
        std::vector<ocr::InkBlob> blobs;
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
         letters(0, 0, 2, 30) + std::vector<ocr::InkBlob>{blob(52, -10, 2, 50)} + letters(60, 0, 2, 30),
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

// Catches: φ or Ø with an upright or slanted stroke left to the reader (it gives
// 0, D, φ or nothing), a plain 0 or an 8 taken for a diameter sign.
TEST(DrawnSignsInRuns, CrossedRingIsADiameterSign) {
    const ocr::InkBlob band{40, 20, 60, 50, 0}; // the digits after it: 30 px tall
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
            ink_line(image, c.x0, c.y0, c.x1, c.y1, 3);
        }
        const std::vector<ocr::InkBlob> blobs = ocr::ink_blobs(image);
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
// Catches: the part of a neighbouring word's letter inside the box read as a
// character of the dimension ("26/0.24mm T"), a whole letter inside the box or a
// line running out of it whitened.
TEST(CutGlyphs, LetterSizedInkAtTheEdgeIsLeftOut) {
    pdf::GrayImage image = blank(200, 60);
    ink_rect(image, 0, 10, 12, 40);      // a letter cut by the left edge: 13 × 31 px
    ink_rect(image, 60, 10, 80, 40);     // a letter inside
    ink_rect(image, 185, 20, 200, 50);   // cut by the right edge
    ink_line(image, 20, 59, 190, 59, 2); // a line along the bottom edge, longer than a letter
    EXPECT_EQ(ocr::erase_cut_glyphs(image, 45), 2);
    EXPECT_EQ(image.at(5, 20), 255) << "cut letter whitened";
    EXPECT_EQ(image.at(190, 30), 255);
    EXPECT_LT(image.at(70, 20), ocr::INK_LEVEL) << "letter inside kept";
    EXPECT_LT(image.at(100, 59), ocr::INK_LEVEL) << "long line kept";
}

TEST(OcrSignMerge, VectorSignsWinOverTheImageReading) {
    const std::vector<Atom> signs{atom(AtomKind::Symbol, "φ", 100, 108)};
    const struct {
        const char* name;
        Atom text;
        std::vector<std::string> kept; // the texts left, in order
    } cases[] = {
        {"the glyph under the sign", atom(AtomKind::Text, "0", 100.5, 107.5), {}},
        {"the number after it", atom(AtomKind::Text, "25", 108, 122), {"25"}},
        {"a text on another row", atom(AtomKind::Text, "0", 100.5, 107.5, 130, 140), {"0"}},
        {"its slash read as the first digit", atom(AtomKind::Text, "125", 104, 120), {"25"}},
        {"the sign inside a longer reading", atom(AtomKind::Text, "M4Y10", 77.5, 122.5), {"M4", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (const Atom& a : drop_text_under_signs({c.text}, signs)) {
            texts.push_back(a.value);
        }
        EXPECT_EQ(texts, c.kept);
    }
    // The pieces keep their places: the sign stands between them.
    const std::vector<Atom> split =
        drop_text_under_signs({atom(AtomKind::Text, "M4Y10", 77.5, 122.5)}, signs);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_NEAR(split[0].x1(), 95.5, 1e-9);
    EXPECT_NEAR(split[1].x0(), 104.5, 1e-9);
}

using test_support::ghostscript_present;
using test_support::outline;

// A drawing whose lettering is outlines only: written with text, then through
// Ghostscript without fonts, as CAD exports "text as geometry" do.
std::filesystem::path outlined_drawing(const fixture::TempFolder& dir, const std::string& name,
                                       const std::function<void(fixture::PageBuilder&)>& draw) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    draw(page);
    const auto text_file = dir / (name + ".text.pdf");
    pdf.save(text_file);
    const auto outlined = dir / (name + ".pdf");
    EXPECT_TRUE(outline(text_file, outlined));
    return outlined;
}

RecognitionOutcome read(const std::filesystem::path& file, const BBox& box, RecognitionMode mode,
                        EnhancedLevers levers = ALL_ENHANCED_LEVERS) {
    return test_support::read_file_box(file, box, mode, levers);
}

// Catches: outlined lettering answered 未识别到, a vertical or upside-down reading,
// a dimension line read as a character, the reading not marked as OCR.
TEST(OcrReading, OutlinedLetteringIsRead) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* name;
        const char* text;
        double x, y, angle;
        BBox box;
        const char* expected;
    } cases[] = {
        {"horizontal", "25.40", 300, 300, 0.0, {290, 280, 350, 312}, "25.40"},
        {"up the page", "12.5", 300, 300, -90.0, {285, 245, 310, 310}, "12.5"},
        {"with a dimension line", "108", 400, 300, 0.0, {360, 282, 460, 312}, "108"},
    };
    fixture::TempFolder dir("ocr_outlined");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = outlined_drawing(dir, c.name, [&](fixture::PageBuilder& page) {
            page.text(c.text, {c.x, c.y}, 12.0, c.angle, Font::helvetica());
            if (std::string(c.name) == "with a dimension line") {
                page.line({362, 305}, {458, 305}, 0.35);
            }
        });
        const RecognitionOutcome enhanced = read(file, c.box, RecognitionMode::Enhanced);
        EXPECT_EQ(enhanced.text, c.expected);
        EXPECT_EQ(enhanced.source, "ocr");
        EXPECT_EQ(read(file, c.box, RecognitionMode::Strict).text, NOT_RECOGNIZED) << "strict reads no image";
        EXPECT_EQ(read(file, c.box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_OCR).text,
                  NOT_RECOGNIZED)
            << "the lever switches it off";
    }
}

// The page box round `chars` characters of `size` pt Helvetica digits written from
// `origin` at `angle`, `pad` points beyond them.
BBox turned_text_box(Point origin, double size, double angle, int chars, double pad) {
    const double a = angle * 3.14159265358979323846 / 180.0;
    const double along = 0.56 * size * chars;
    const double up = 0.72 * size;
    const Point u{std::cos(a), std::sin(a)};  // along the text
    const Point n{std::sin(a), -std::cos(a)}; // towards the top of its letters
    BBox box{origin.x, origin.y, origin.x, origin.y};
    for (double s : {0.0, along}) {
        for (double t : {0.0, up}) {
            const double x = origin.x + s * u.x + t * n.x;
            const double y = origin.y + s * u.y + t * n.y;
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
        }
    }
    return {box.x0 - pad, box.y0 - pad, box.x1 + pad, box.y1 + pad};
}

// Catches: turned or slanted lettering read at the size of its blobs down the page
// (a vertical row's blobs are as tall as its letters are wide, and strokes are then
// erased as lines or taken for frame dividers), read upside down ("39" as "6",
// "1.5" as "GT"), read along a slanted dimension line instead of its letters.
TEST(OcrReading, TurnedAndSlantedLetteringIsRead) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* name;
        const char* text;
        double angle;
        double size;
        bool sans; // DejaVu Sans (else Helvetica)
        bool dimension_line;
    } cases[] = {
        {"down the page", "39", 90.0, 6.0, true, false},
        {"down the page, a long number", "127.28", 90.0, 6.0, true, false},
        {"up the page", "16.17", 270.0, 12.0, true, true},
        {"falling at 30 degrees", "5.5", 30.0, 12.0, false, true},
        {"upside down at 150 degrees", "1.5", 150.0, 12.0, true, false},
        {"rising", "R3.00", -30.0, 6.0, true, true},
    };
    fixture::TempFolder dir("ocr_turned");
    int without_lever = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point origin{300, 300};
        const int chars = static_cast<int>(std::string(c.text).size());
        const BBox box = turned_text_box(origin, c.size, c.angle, chars, 0.6 * c.size);
        const auto file = outlined_drawing(dir, c.name, [&](fixture::PageBuilder& page) {
            page.text(c.text, origin, c.size, c.angle, c.sans ? Font::dejavu_sans() : Font::helvetica());
            if (c.dimension_line) {
                // Along the text, a little below its baseline, reaching past both ends.
                const double a = c.angle * 3.14159265358979323846 / 180.0;
                const Point u{std::cos(a), std::sin(a)};
                const Point down{-std::sin(a) * 0.2 * c.size, std::cos(a) * 0.2 * c.size};
                const double len = 0.56 * c.size * chars;
                page.line(
                    {origin.x - c.size * u.x + down.x, origin.y - c.size * u.y + down.y},
                    {origin.x + (len + c.size) * u.x + down.x, origin.y + (len + c.size) * u.y + down.y},
                    0.35);
            }
        });
        const RecognitionOutcome enhanced = read(file, box, RecognitionMode::Enhanced);
        EXPECT_EQ(enhanced.text, c.text);
        EXPECT_EQ(enhanced.source, "ocr");
        without_lever +=
            read(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_OCR_TURNED_ROWS).text ==
            c.text;
    }
    EXPECT_LE(without_lever, 3) << "without the lever half of them are misread";
}

// Catches: a stacked deviation read as one line ("16+0.1-0.2" or digits of both
// lines mixed), its lines out of order, the run reading not switched by its lever.
TEST(OcrRuns, StackedDeviationOfOutlinedLetteringIsReadLineByLine) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_runs_stack");
    const auto file = outlined_drawing(dir, "stack", [](fixture::PageBuilder& page) {
        page.text("16", {300, 300}, 14.0, 0.0, fixture::Font::helvetica());
        page.text("+0.1", {318, 293}, 9.0, 0.0, fixture::Font::helvetica());
        page.text("-0.2", {318, 303}, 9.0, 0.0, fixture::Font::helvetica());
    });
    const BBox box{290, 280, 350, 310};
    const RecognitionOutcome runs = read(file, box, RecognitionMode::Enhanced);
    EXPECT_EQ(runs.text, "16(+0.1,-0.2)");
    EXPECT_EQ(runs.source, "ocr");
    EXPECT_NE(read(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_OCR_RUNS).text,
              "16(+0.1,-0.2)")
        << "the block reading has no stack";
}

// One text of a stack, placed in the frame of its nominal: `along` its reading
// direction and `up` towards the tops of its letters, from the nominal's origin.
// Without text: a minus drawn as a line `size` long, `width` wide, in grey `grey`.
struct StackPiece {
    const char* text;
    double along, up, size;
    double width = 0.0, grey = 0.0;
};

// Catches: a stack line that stands on the nominal's line read with the nominal as
// one run ("3,99-0,02", the "0" above it left alone and dropped), a lone 0 or a
// faint minus lost, the lines of a stack after a fit class or at a turn mixed up,
// the stack reading not switched by its lever.
TEST(OcrStacks, StackedDeviationsOfOutlinedLetteringAreAssembled) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* name;
        double angle;
        std::vector<StackPiece> pieces;
        double length; // of the whole callout along its direction
        const char* expected;
        bool by_lever; // read wrong without the stack lever
    } cases[] = {
        {"0 over -0,02 at the nominal's size",
         0.0,
         {{"3,99", 0, 0, 13}, {"-0,02", 30, 0, 13}, {"0", 34.5, 15, 13}},
         66,
         "3,99(0,-0,02)",
         true},
        {"+0,1 over 0, smaller",
         0.0,
         {{"6,50", 0, 0, 12}, {"+0,1", 30, 5, 8}, {"0", 34.7, -3.5, 8}},
         48,
         "6,50(+0,1,0)",
         false},
        {"two signed lines",
         0.0,
         {{"0.5", 0, 0, 12}, {"+0.1", 20, 5, 8}, {"-0.3", 20, -3.5, 8}},
         38,
         "0.5(+0.1,-0.3)",
         false},
        {"after a fit class",
         0.0,
         {{"13,50 H8", 0, 0, 12}, {"+0,027", 53, 5, 8}, {"0", 57.7, -3.5, 8}},
         82,
         "13,50 H8(+0,027,0)",
         false},
        {"a minus drawn thin and faint",
         0.0,
         {{"0.5", 0, 0, 12}, {"+0.1", 20, 5, 8}, {nullptr, 20.5, -0.6, 3.5, 0.12, 0.6}, {"0.3", 25, -3.5, 8}},
         38,
         "0.5(+0.1,-0.3)",
         true},
        {"a long minus",
         0.0,
         {{"120", 0, 0, 12}, {"0", 30, 5, 8}, {nullptr, 26, -0.6, 5, 0.6, 0}, {"0.05", 32, -3.5, 8}},
         52,
         "120(0,-0.05)",
         true},
        {"0 over -0,02, reading up the page",
         -90.0,
         {{"3,99", 0, 0, 13}, {"-0,02", 30, 0, 13}, {"0", 34.5, 15, 13}},
         66,
         "3,99(0,-0,02)",
         true},
    };
    fixture::TempFolder dir("ocr_stacks");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double a = c.angle * 3.14159265358979323846 / 180.0;
        const Point along{std::cos(a), std::sin(a)};
        const Point up{std::sin(a), -std::cos(a)};
        const Point origin{300, 300};
        auto at = [&](double s, double t) {
            return Point{origin.x + s * along.x + t * up.x, origin.y + s * along.y + t * up.y};
        };
        const auto file =
            outlined_drawing(dir, "stack" + std::to_string(n++), [&](fixture::PageBuilder& page) {
                for (const StackPiece& p : c.pieces) {
                    if (p.text == nullptr) {
                        const fixture::Color grey{p.grey, p.grey, p.grey};
                        page.line(at(p.along, p.up), at(p.along + p.size, p.up), p.width, grey);
                        continue;
                    }
                    page.text(p.text, at(p.along, p.up), p.size, c.angle, Font::helvetica());
                }
            });
        BBox box{1e9, 1e9, -1e9, -1e9};
        for (const Point& q : {at(-6, -8), at(c.length + 6, -8), at(-6, 30), at(c.length + 6, 30)}) {
            box = {std::min(box.x0, q.x), std::min(box.y0, q.y), std::max(box.x1, q.x),
                   std::max(box.y1, q.y)};
        }
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced).text, c.expected);
        if (c.by_lever) {
            EXPECT_NE(
                read(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_OCR_STACKS).text,
                c.expected)
                << "without the lever the stack is read as it was";
        }
    }
}

// Catches: a diameter sign drawn as a circle and a slash read from the image as a
// digit or letter ("025", "D25") beside the sign the vector detectors found.
TEST(OcrRuns, DiameterSignDrawnAsLinesWinsOverItsImage) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_runs_sign");
    const auto file = outlined_drawing(dir, "sign", [](fixture::PageBuilder& page) {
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
    EXPECT_EQ(read(file, box, RecognitionMode::Enhanced).text, "φ25");
    EXPECT_NE(read(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_OCR_SIGN_MERGE).text,
              "φ25")
        << "without the lever the image's guess stays";
}

// Catches: a square drawn beside a number read as 0, O, a or left out; a ring
// round a modifier letter read as Ø with a stray letter; the lever not switching
// them. The vector finders of these signs are off: the image alone tells them.
TEST(OcrRuns, SquareAndCircledLetterAreReadFromTheirInk) {
    REQUIRE_OCR_TOOLS();
    enum class Sign { SquareAfter, SquareBefore, CircledP };
    const struct {
        const char* name;
        const char* number;
        Sign sign;
        const char* expected;
    } cases[] = {{"square after", "63mm", Sign::SquareAfter, "63mm □"},
                 {"square before", "7.25", Sign::SquareBefore, "□7.25"},
                 {"circled letter", "45.80", Sign::CircledP, "Ⓟ45.80"}};
    const EnhancedLevers image_only =
        ALL_ENHANCED_LEVERS & ~(LEVER_DRAWN_SQUARE | LEVER_DRAWN_MODIFIERS | LEVER_OCR_SIGN_MERGE);
    fixture::TempFolder dir("ocr_runs_box_signs");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = outlined_drawing(dir, c.number, [&](fixture::PageBuilder& page) {
            // The sign about as tall as the digits (12 pt Helvetica: 8.6 pt).
            const double side = 8.6;
            const double sign_x = c.sign == Sign::SquareAfter ? 338.0 : 300.0;
            const double number_x = c.sign == Sign::SquareAfter ? 300.0 : 312.0;
            if (c.sign == Sign::CircledP) {
                const double r = side / 2.0;
                const Point centre{sign_x + r, 300.0 - r};
                std::vector<Point> ring;
                for (int i = 0; i < 48; ++i) {
                    const double a = 2.0 * 3.14159265358979323846 * i / 48.0;
                    ring.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
                }
                page.polyline(ring, true, 0.6);
                page.text("P", {centre.x - 2.0, centre.y + 2.6}, 7.0, 0.0, Font::helvetica());
            } else {
                page.rect_lines({sign_x, 300.0 - side, sign_x + side, 300.0}, 0.6);
            }
            page.text(c.number, {number_x, 300}, 12.0, 0.0, Font::helvetica());
        });
        const BBox box{290, 285, 360, 306};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced, image_only).text, c.expected);
        EXPECT_NE(read(file, box, RecognitionMode::Enhanced, image_only & ~LEVER_OCR_BOX_SIGNS).text,
                  c.expected)
            << "without the lever the reader's guess stays";
    }
}

// Catches: a look at a run whose letters the reader took for signs ("20.5MA±", the
// times of a count read "±") kept over one that reads the dimension, with the
// grammar lever on; the lever not switching it.
TEST(OcrRuns, DimensionGrammarTakesTheReadingThatIsADimension) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* text;
        double size;
    } cases[] = {{"20.5MAX", 12.0}, {"2 x M4", 7.0}, {"2X R5", 10.0}};
    fixture::TempFolder dir("ocr_runs_grammar");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file =
            outlined_drawing(dir, "grammar" + std::to_string(n++), [&](fixture::PageBuilder& page) {
                page.text(c.text, {300, 300}, c.size, 0.0, Font::helvetica());
            });
        const double width = c.size * 0.75 * std::string(c.text).size();
        const BBox box{290, 300 - 1.4 * c.size, 310 + width, 300 + 0.6 * c.size};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced).text, c.text);
        EXPECT_NE(read(file, box, RecognitionMode::Enhanced,
                       ALL_ENHANCED_LEVERS & ~(LEVER_OCR_DIMENSION_GRAMMAR | LEVER_OCR_SIGN_SHAPES))
                      .text,
                  c.text)
            << "without the lever (nor the sign shapes, which settle some of these looks too) the surer look "
               "stays";
    }
}

// A drawing with `text` in Helvetica at (300, 300), 12 pt, with its text layer.
std::filesystem::path text_drawing(const fixture::TempFolder& dir, const std::string& text) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text(text, {300, 300}, 12.0, 0.0, Font::helvetica());
    const auto file = dir / "text.pdf";
    pdf.save(file);
    return file;
}

// Catches: boxes with a text layer sent through OCR (slower, and marked wrongly).
TEST(OcrReading, TextLayerBoxesAreNotReadFromTheImage) {
    fixture::TempFolder dir("ocr_text_layer");
    const auto file = text_drawing(dir, "25.40");
    const RecognitionOutcome outcome = read(file, {290, 280, 350, 312}, RecognitionMode::Enhanced);
    EXPECT_EQ(outcome.text, "25.40");
    EXPECT_EQ(outcome.source, "");
}

// Catches: a sign glyph that a symbol font maps to ¡ (or to nothing) left out of
// the reading, or mapped glyphs of the same line read again from the image.
TEST(OcrReading, UnmappedSignGlyphIsReadFromItsImage) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_glyph");
    const auto file = text_drawing(dir, "24.00±0.20");
    const pdf::Document doc = pdf::Document::open(file);
    PageReading reading(doc, 0);
    pdf::TextLayer layer = reading.text_layer();
    const BBox box{290, 285, 380, 305};
    EXPECT_FALSE(has_unmapped_signs(layer, box)) << "every glyph mapped";
    int changed = 0;
    for (auto& block : layer.blocks) {
        for (auto& line : block.lines) {
            for (auto& span : line.spans) {
                span.font = "Symbol_Test";
                for (auto& ch : span.chars) {
                    if (ch.c == U'±') {
                        ch.c = U'¡';
                        ++changed;
                    }
                }
            }
        }
    }
    ASSERT_EQ(changed, 1);
    ASSERT_TRUE(has_unmapped_signs(layer, box));
    const std::vector<Atom> signs = read_unmapped_signs(doc, 0, layer, box);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].value, "±");
    EXPECT_GT(signs[0].x, 320.0) << "between 24.00 and 0.20";
    EXPECT_LT(signs[0].x1(), 345.0);
}

// Catches: a misread label leaving its zone to the neighbours, a gap that is no
// missing label (labels far apart, a sequence that skips) filled, I or O made up.
TEST(OcrGrid, MissingLabelsInsideASequenceArePutBack) {
    PageGrid grid;
    for (const auto& [key, x] :
         {std::pair{"1", 100.0}, {"2", 200.0}, {"3", 300.0}, {"5", 500.0}, {"9", 600.0}}) {
        grid.cols.set(key, x);
        grid.col_boxes.set(key, {x - 3, 10, x + 3, 20});
    }
    for (const auto& [key, y] : {std::pair{"G", 100.0}, {"H", 200.0}, {"K", 400.0}}) {
        grid.rows.set(key, y);
        grid.row_boxes.set(key, {10, y - 3, 20, y + 3});
    }
    complete_label_sequences(grid);
    std::vector<std::string> cols, rows;
    for (const auto& [key, x] : grid.cols) {
        cols.push_back(key);
    }
    for (const auto& [key, y] : grid.rows) {
        rows.push_back(key);
    }
    EXPECT_EQ(cols, (std::vector<std::string>{"1", "2", "3", "4", "5", "9"}));
    EXPECT_EQ(*grid.cols.find("4"), 400.0);
    EXPECT_EQ((*grid.col_boxes.find("4"))[0], 397.0);
    EXPECT_EQ(rows, (std::vector<std::string>{"G", "H", "J", "K"})) << "no I";
    EXPECT_EQ(*grid.rows.find("J"), 300.0);
}

// Catches: a sheet whose grid labels are outlines left without zones, the grid of
// text labels replaced by a reading of the image, zones of an image grid that do
// not follow its labels.
TEST(OcrReading, GridLabelsThatAreNotTextAreReadFromTheMargins) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_grid");
    // A sheet border with text labels, and its twin with the labels as outlines.
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a3_landscape());
    fixture::Drafter drafter(pdf, page, 0);
    const fixture::SheetGrid drawn = drafter.sheet_border(8, 6);
    const auto text_file = dir / "grid_text.pdf";
    pdf.save(text_file);
    const auto outlined = dir / "grid_outlined.pdf";
    ASSERT_TRUE(outline(text_file, outlined));

    bool from_image = true;
    const PageGrid text_grid = detect_page_grid_with_image(pdf::Document::open(text_file), 0, &from_image);
    EXPECT_TRUE(text_grid.is_valid());
    EXPECT_FALSE(from_image) << "text labels are read as text";

    const pdf::Document doc = pdf::Document::open(outlined);
    EXPECT_FALSE(detect_page_grid(doc, 0).is_valid()) << "no text labels";
    const PageGrid grid = detect_page_grid_with_image(doc, 0, &from_image);
    ASSERT_TRUE(grid.is_valid());
    EXPECT_TRUE(from_image);
    int agreed = 0;
    int cases = 0;
    for (const auto& [letter, y] : drawn.rows) {
        for (const auto& [number, x] : drawn.cols) {
            ++cases;
            agreed += zone_for_bbox({x - 5, y - 5, x + 5, y + 5}, grid) == letter + number ? 1 : 0;
        }
    }
    EXPECT_GE(agreed * 100, cases * 95) << agreed << " of " << cases << " zones";
}

// Catches: rows lettered a, b (as some templates have them) left without zones
// because only capitals were taken for labels; number labels lost where smaller
// print (a revision table's heading) reaches into the same margin band and sets its
// letter size.
TEST(OcrReading, LowerCaseRowsAndLabelsBesideSmallPrintAreRead) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_grid_lower");
    const auto file = outlined_drawing(dir, "lower", [](fixture::PageBuilder& page) {
        const Rect border{30, 30, page.width() - 15, page.height() - 15};
        page.rect_lines({15, 15, page.width() - 5, page.height() - 5}, 0.25);
        page.rect_lines(border, 0.7);
        const double col_w = border.width() / 4.0;
        const double row_h = border.height() / 2.0;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                page.line({border.x0 + i * col_w, 15}, {border.x0 + i * col_w, border.y0}, 0.25);
            }
            page.text(std::to_string(i + 1), {border.x0 + (i + 0.5) * col_w - 3, 27}, 11.0, 0.0,
                      Font::helvetica());
        }
        for (int j = 0; j < 2; ++j) {
            if (j > 0) {
                page.line({15, border.y0 + j * row_h}, {border.x0, border.y0 + j * row_h}, 0.25);
            }
            page.text(std::string(1, static_cast<char>('a' + j)), {19, border.y0 + (j + 0.5) * row_h + 3},
                      11.0, 0.0, Font::helvetica());
        }
        // A revision table's heading in small print just inside the border.
        for (int k = 0; k < 6; ++k) {
            page.text("REV DATE SIGN", {border.x1 - 330 + 55 * k, border.y0 + 8}, 4.5, 0.0,
                      Font::helvetica());
        }
    });
    const pdf::Document doc = pdf::Document::open(file);
    ASSERT_FALSE(detect_page_grid(doc, 0).is_valid()) << "no text labels";
    bool from_image = false;
    const PageGrid grid = detect_page_grid_with_image(doc, 0, &from_image);
    ASSERT_TRUE(grid.is_valid());
    EXPECT_TRUE(from_image);
    std::vector<std::string> rows, cols;
    for (const auto& [key, y] : grid.rows) {
        rows.push_back(key);
    }
    for (const auto& [key, x] : grid.cols) {
        cols.push_back(key);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cols, (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Catches: a sequence whose first label was not read left without it (no "1" or
// "A" to start from, so no grid at all), a lone letter's neighbour not taken from
// the unread glyph beside it, a label made up where nothing stands or where the
// labels read are not evenly spaced, small print taken for a label beside large
// labels.
TEST(OcrGrid, EndsOfASequenceArePutBack) {
    auto label = [](std::string text, double cx, double cy, double size = 12.0) {
        return GridLabelCandidate{std::move(text), {cx - 4, cy - 5, cx + 4, cy + 5}, size};
    };
    struct Case {
        const char* what;
        std::vector<GridLabelCandidate> read;
        std::vector<GridLabelCandidate> unread;
        std::vector<std::pair<std::string, double>> added; // text, centre along its edge
    };
    const std::vector<Case> cases = {
        {"first number from the step",
         {label("2", 300, 20), label("3", 450, 20), label("4", 600, 20)},
         {},
         {{"1", 150}}},
        {"next number at an unread glyph",
         {label("1", 150, 20), label("2", 300, 20), label("3", 450, 20)},
         {label("", 600, 20), label("", 700, 300)},
         {{"4", 600}}},
        {"a lone letter's neighbour at the glyph in line",
         {label("b", 20, 150)},
         {label("", 20, 400)},
         {{"a", 400}}},
        {"a lone letter without a glyph", {label("B", 20, 150)}, {}, {}},
        {"a glyph not in line", {label("B", 20, 150)}, {label("", 45, 400)}, {}},
        {"uneven labels", {label("2", 300, 20), label("3", 350, 20), label("4", 600, 20)}, {}, {}},
        {"first label off the page", {label("3", 100, 20), label("4", 250, 20)}, {}, {}},
    };
    for (const Case& c : cases) {
        MarginLabels labels;
        labels.area = {0, 0, 800, 560};
        labels.read = c.read;
        labels.unread = c.unread;
        complete_sequence_ends(labels);
        std::vector<std::pair<std::string, double>> added;
        for (std::size_t i = c.read.size(); i < labels.read.size(); ++i) {
            const GridLabelCandidate& l = labels.read[i];
            added.emplace_back(l.text, l.center_y() <= 50 ? l.center_x() : l.center_y());
        }
        EXPECT_EQ(added, c.added) << c.what;
    }

    MarginLabels labels;
    labels.area = {0, 0, 800, 560};
    labels.read = {label("1", 150, 20), label("2", 300, 20), label("1", 20, 500, 4.0), label("B", 20, 150)};
    labels.unread = {label("", 20, 520, 4.0)};
    drop_small_print(labels);
    ASSERT_EQ(labels.read.size(), 3u) << "the small 1 of a title block left out";
    EXPECT_TRUE(labels.unread.empty());
}

// Catches: rows lettered from the bottom whose "a" is a single-storey glyph that
// OCR does not read left without a grid (only the "b" is read, no A to start the
// letters from), and a first number label too thin to read lost with it.
TEST(OcrReading, UnreadFirstLabelsAreTakenFromTheSequence) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_grid_alpha");
    const Rect border{30, 30, 841.89 - 15, 595.276 - 15};
    const double col_w = border.width() / 4.0;
    const double row_h = border.height() / 2.0;
    const auto file = outlined_drawing(dir, "alpha", [&](fixture::PageBuilder& page) {
        page.rect_lines({15, 15, page.width() - 5, page.height() - 5}, 0.25);
        page.rect_lines(border, 0.7);
        for (int i = 0; i < 4; ++i) {
            page.text(std::to_string(i + 1), {border.x0 + (i + 0.5) * col_w - 3, 27}, 11.0, 0.0,
                      Font::helvetica());
        }
        // b above, the single-storey alpha below (the rows run from the bottom).
        page.text("b", {19, border.y0 + 0.5 * row_h + 4}, 12.0, 0.0, Font::dejavu_sans());
        // The alpha as a geometric sans draws it: a ring and, just clear of it, a
        // stem on its right (read as "0|", no label).
        const double cx = 22.5;
        const double cy = border.y0 + 1.5 * row_h;
        const double r = 3.6;
        const double k = 0.5523 * r;
        fixture::Path alpha;
        alpha.move_to({cx + r, cy})
            .curve_to({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r})
            .curve_to({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy})
            .curve_to({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r})
            .curve_to({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy})
            .move_to({cx + r + 2.0, cy - r - 0.4})
            .line_to({cx + r + 2.0, cy + r + 0.4});
        page.path(alpha, {fixture::Paint::Stroke, 1.5, fixture::BLACK, fixture::BLACK});
    });
    const pdf::Document doc = pdf::Document::open(file);
    ASSERT_FALSE(detect_page_grid(doc, 0).is_valid()) << "no text labels";
    const PageGrid grid = detect_page_grid_with_image(doc, 0);
    ASSERT_TRUE(grid.is_valid());
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 4; ++i) {
            const double x = border.x0 + (i + 0.5) * col_w;
            const double y = border.y0 + (j + 0.5) * row_h;
            EXPECT_EQ(zone_for_bbox({x - 5, y - 5, x + 5, y + 5}, &grid),
                      std::string(j == 0 ? "B" : "A") + std::to_string(i + 1));
        }
    }
}

// Catches: a sheet drawn sideways on a portrait page (its labels turned a quarter,
// its frame well inside the page's margins) left without zones.
TEST(OcrReading, LabelsOfASheetDrawnSidewaysAreRead) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_grid_sideways");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_portrait());
    const Rect outer{20, 90, 575, 835};
    const Rect border{outer.x0 + 15, outer.y0 + 15, outer.x1 - 25, outer.y1 - 15};
    page.rect_lines(outer, 0.25);
    page.rect_lines(border, 0.7);
    const double col_w = border.width() / 2.0;  // letters along the top
    const double row_h = border.height() / 4.0; // numbers down the right side
    for (int i = 0; i < 2; ++i) {
        // Turned a quarter clockwise: the letters' tops face right.
        page.text(std::string(1, static_cast<char>('A' + i)),
                  {border.x0 + (i + 0.5) * col_w - 4, outer.y0 + 4}, 11.0, 90.0, Font::helvetica());
    }
    for (int j = 0; j < 4; ++j) {
        page.text(std::to_string(j + 1), {border.x1 + 8, border.y0 + (j + 0.5) * row_h - 3}, 11.0, 90.0,
                  Font::helvetica());
    }
    const auto text_file = dir / "sideways.text.pdf";
    pdf.save(text_file);
    const auto file = dir / "sideways.pdf";
    ASSERT_TRUE(outline(text_file, file));
    const pdf::Document doc = pdf::Document::open(file);
    ASSERT_FALSE(detect_page_grid(doc, 0).is_valid()) << "no text labels";
    const PageGrid grid = detect_page_grid_with_image(doc, 0);
    ASSERT_TRUE(grid.is_valid());
    EXPECT_TRUE(grid.letters_across);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 4; ++j) {
            const double x = border.x0 + (i + 0.5) * col_w;
            const double y = border.y0 + (j + 0.5) * row_h;
            EXPECT_EQ(zone_for_bbox({x - 5, y - 5, x + 5, y + 5}, &grid),
                      std::string(1, static_cast<char>('A' + i)) + std::to_string(j + 1));
        }
    }
}

// Catches: an empty box (no ink) read as something, or a crash on it.
TEST(OcrReading, EmptyBoxStaysUnread) {
    fixture::TempFolder dir("ocr_empty");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.line({10, 10}, {20, 10});
    const auto file = dir / "empty.pdf";
    pdf.save(file);
    EXPECT_EQ(read(file, {300, 300, 400, 340}, RecognitionMode::Enhanced).text, NOT_RECOGNIZED);
    // A box as large as the page gets a capped render and still an answer.
    EXPECT_EQ(read(file, {0, 0, 841, 595}, RecognitionMode::Enhanced).text, NOT_RECOGNIZED);
}

} // namespace
} // namespace kestrona
