// The image route on tolerance frames and on Chinese lettering: runs split at a
// frame's cells, the script of a run told from its glyphs, and whole boxes of
// generated drawings whose lettering Ghostscript turned into outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/ocr/ideographs.h"
#include "core/ocr/image_frames.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/text_runs.h"
#include "core/pdf/clip_render.h"
#include "core/pdf/document.h"
#include "core/recognition/ocr_frames.h"
#include "core/recognition/pipeline.h"
#include "tests/support/reading_fixture.h"
#include "tests/support/ocr_tools.h"
#include "tests/support/outlined_pages.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;

using test_support::outlined_page;

// Boxes read as the application reads them (its settings), with some levers only.
class OcrFrameAndScript : public test_support::ReadingTest {
  protected:
    OcrFrameAndScript() : ReadingTest("ocr_frame_script") {}
};

ocr::InkBlob blob(int x0, int y0, int x1, int y1) {
    return {x0, y0, x1, y1, (x1 - x0) * (y1 - y0)};
}

LineSegment segment(double x0, double y0, double x1, double y1) {
    LineSegment l;
    l.p1 = {x0, y0};
    l.p2 = {x1, y1};
    return l;
}

// Catches: a run across a cell divider read as one (the cells' texts joined into
// one atom), a run split by a line that does not cross it, by a line along it.
TEST(FrameCells, RunsEndAtTheCellEdges) {
    ocr::TextRun run;
    run.letter_px = 20;
    run.blobs = {blob(10, 10, 22, 30), blob(26, 10, 38, 30), blob(60, 10, 72, 30)};
    run.box = ocr::blob_hull(run.blobs);
    ocr::TurnedImage turned; // not turned: source and turned points agree
    const struct {
        const char* name;
        LineSegment cut;
        std::vector<int> sizes; // blobs per run, left to right
    } cases[] = {
        {"a divider between the cells", segment(50, 0, 50, 40), {2, 1}},
        {"a divider above the run", segment(50, -40, 50, 5), {3}},
        {"a line along the run", segment(0, 35, 80, 35), {3}},
        {"a divider past the run", segment(90, 0, 90, 40), {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ocr::TextRun> out = runs_split_at_cells({run}, {c.cut}, turned);
        ASSERT_EQ(out.size(), c.sizes.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].blobs.size(), static_cast<std::size_t>(c.sizes[i]));
            EXPECT_EQ(out[i].box.x1, ocr::blob_hull(out[i].blobs).x1);
        }
    }
}

// Catches: a frame's edges and dividers not found for erasing (they are too short
// to be erased as long lines and are read as "i" or "l"), a sign's strokes or a
// lone rectangle's sides taken for a frame's.
TEST(FrameCells, FrameSegmentsAreItsEdgesAndDividers) {
    std::vector<LineSegment> lines = {
        segment(100, 100, 200, 100), segment(200, 100, 200, 120),
        segment(200, 120, 100, 120), segment(100, 120, 100, 100), // the frame
        segment(122, 100, 122, 120), segment(178, 100, 178, 120), // its dividers
        segment(105, 104, 117, 116),                              // a stroke of a sign inside
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].lid = static_cast<int>(i);
    }
    const std::vector<LineSegment> found = frame_segments({90, 90, 210, 130}, lines);
    std::vector<int> ids;
    for (const LineSegment& l : found) {
        ids.push_back(*l.lid);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    const std::vector<LineSegment> rectangle(lines.begin(), lines.begin() + 4);
    EXPECT_TRUE(frame_segments({90, 90, 210, 130}, rectangle).empty()) << "no divider, no frame";
}

// A circle as a closed polygon of short chords.
std::vector<Point> circle_points(Point c, double r) {
    std::vector<Point> points;
    for (int k = 0; k < 48; ++k) {
        const double a = 2.0 * PI * k / 48.0;
        points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return points;
}

// The image of a page drawn by `draw` over `box`, at 3 px per point.
pdf::GrayImage rendered(const fixture::TempFolder& dir, const std::string& name, const BBox& box,
                        const std::function<void(fixture::PageBuilder&)>& draw) {
    fixture::PdfBuilder pdf;
    draw(pdf.add_page(fixture::PageSetup::a4_landscape()));
    const auto file = dir / (name + ".pdf");
    pdf.save(file);
    const pdf::Document doc = pdf::Document::open(file);
    return pdf::render_box_gray(doc, 0, box, 3.0, std::size_t{4} << 20);
}

// Catches: a frame drawn only as ink (a raster page) not found, its dividers
// missed, a box of lines without dividers, or two lines too far apart, taken for one.
TEST(FrameCells, FramesOfARasterImageAreFoundFromTheirInk) {
    constexpr double LETTER = 28.0; // px: 9.3 pt lettering
    fixture::TempFolder dir("image_frames");
    const struct {
        const char* name;
        double height;                // of the frame
        std::vector<double> uprights; // x of its uprights
        std::size_t frames;
    } cases[] = {
        {"a frame of three cells", 20.0, {100, 120, 180, 210}, 1},
        {"two cells", 18.5, {100, 125, 210}, 1},
        {"a box without dividers", 20.0, {100, 210}, 0},
        {"lines too far apart", 50.0, {100, 120, 180, 210}, 0},
    };
    const BBox box{90, 90, 220, 160};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double top = 100.0, bottom = top + c.height;
        const pdf::GrayImage image = rendered(dir, c.name, box, [&](fixture::PageBuilder& page) {
            page.line({100, top}, {210, top}, 0.7);
            page.line({100, bottom}, {210, bottom}, 0.7);
            for (double x : c.uprights) {
                page.line({x, top}, {x, bottom}, 0.7);
            }
            page.line({150, top + 5.0}, {150, bottom - 5.0}, 1.0); // a digit 1 inside
        });
        const std::vector<ocr::ImageFrame> found = ocr::image_frames(image, LETTER);
        ASSERT_EQ(found.size(), c.frames);
        if (c.frames == 1) {
            EXPECT_EQ(found[0].dividers.size(), c.uprights.size() - 2);
            EXPECT_NEAR(found[0].dividers[0], (c.uprights[1] - box.x0) * 3.0, 2.0);
            EXPECT_NEAR(found[0].bottom - found[0].top, c.height * 3.0, 2.0);
        }
    }
}

// Catches: the concentricity sign of a raster frame read as 0 or O, a ring with a
// dot, rings off centre or a tall zero round a ring taken for it.
TEST(FrameCells, ConcentricRingsAreTheConcentricitySign) {
    fixture::TempFolder dir("image_rings");
    const struct {
        const char* name;
        double inner;  // radius of the inner ring (0: a dot instead)
        double offset; // of the inner ring's centre
        double aspect; // of the outer ring (its height by its width)
        bool expected;
    } cases[] = {
        {"concentric rings", 2.5, 0.0, 1.0, true},          {"a small inner ring", 1.6, 0.0, 1.0, true},
        {"a ring and a dot", 0.0, 0.0, 1.0, false},         {"rings off centre", 2.0, 1.7, 1.0, false},
        {"a tall zero round a ring", 2.0, 0.0, 1.6, false},
    };
    const Point centre{110, 110};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pdf::GrayImage image =
            rendered(dir, c.name, {100, 98, 120, 122}, [&](fixture::PageBuilder& page) {
                std::vector<Point> outer = circle_points(centre, 5.0);
                for (Point& p : outer) {
                    p.y = centre.y + (p.y - centre.y) * c.aspect;
                }
                page.polyline(outer, true, 0.5);
                if (c.inner > 0.0) {
                    page.polyline(circle_points({centre.x + c.offset, centre.y}, c.inner), true, 0.5);
                } else {
                    page.fill_rect({centre.x - 0.6, centre.y - 0.6, centre.x + 0.6, centre.y + 0.6},
                                   fixture::BLACK);
                }
            });
        EXPECT_EQ(ocr::is_concentric_rings(ocr::ink_blobs(image), image), c.expected);
    }
}

// Catches: a frame's cells not read cell by cell from the image (a divider read as
// a letter, cells joined into one atom or into a stacked deviation), the drawn sign
// of its first cell lost.
TEST_F(OcrFrameAndScript, OutlinedFrameIsReadCellByCell) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_frame_cells");
    const struct {
        const char* name;
        const char* value;
        double height; // of the frame
        double size;   // of its lettering
        bool diameter; // a diameter sign drawn before the value
    } cases[] = {
        {"concentricity", "0,02", 20.0, 13.0, false},
        {"a taller frame", "0,001", 22.0, 14.0, false},
        {"smaller lettering", "0,05", 20.0, 11.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double x = 200.0, y = 200.0, h = c.height;
        const auto file = outlined_page(dir, c.name, [&](fixture::PageBuilder& page) {
            page.rect({x, y, x + 100.0, y + h}, 0.7);
            page.line({x + 18.0, y}, {x + 18.0, y + h}, 0.7);
            page.line({x + 78.0, y}, {x + 78.0, y + h}, 0.7);
            page.polyline(circle_points({x + 9.0, y + h / 2.0}, 7.5), true, 0.5);
            page.polyline(circle_points({x + 9.0, y + h / 2.0}, 4.0), true, 0.5);
            const double base = y + h / 2.0 + 0.36 * c.size;
            if (c.diameter) {
                page.polyline(circle_points({x + 30.0, base - 0.36 * c.size}, 0.3 * c.size), true, 0.5);
                page.line({x + 25.0, base + 0.5}, {x + 35.0, base - 0.72 * c.size - 0.5}, 0.5);
            }
            page.text(c.value, {x + (c.diameter ? 38.0 : 30.0), base}, c.size);
            page.text("A", {x + 85.0, base}, c.size);
        });
        const BBox box{x - 4.0, y - 3.0, x + 104.0, y + h + 3.0};
        const std::string expected = std::string("◎丨") + (c.diameter ? "φ" : "") + c.value + "丨A";
        EXPECT_EQ(enhanced_text(file, box, ALL_ENHANCED_LEVERS), expected);
    }
}

// The lettering of `text` in the image of a generated page with a text layer, as
// the image route sees it: the runs of its ink.
struct Lettering {
    pdf::GrayImage image;
    std::vector<ocr::TextRun> runs;
    double letter_px = 0.0;
};

Lettering lettering(const fixture::TempFolder& dir, const std::string& name, const std::string& text,
                    const fixture::Font& font) {
    fixture::PdfBuilder pdf;
    pdf.add_page(fixture::PageSetup::a4_landscape()).text(text, {100, 100}, 12.0, 0.0, font);
    const auto file = dir / (name + ".pdf");
    pdf.save(file);
    const pdf::Document doc = pdf::Document::open(file);
    Lettering l;
    l.image = pdf::render_box_gray(doc, 0, {95, 80, 260, 110}, 3.0, std::size_t{4} << 20);
    const std::vector<ocr::InkBlob> blobs = ocr::ink_blobs(l.image);
    l.letter_px = ocr::letter_height_px(ocr::letter_blobs(blobs, l.image));
    l.runs = ocr::text_runs(blobs, l.letter_px);
    return l;
}

// Catches: ideographs left to the English reader (garbage such as "aR > ="), Latin
// lettering, digits or a diameter sign taken for ideographs, a mixed run not split
// where its script changes.
TEST(Ideographs, RunsSplitWhereIdeographsBeginAndEnd) {
    fixture::TempFolder dir("ideograph_runs");
    const struct {
        const char* name;
        const char* text;
        fixture::Font font;
        std::vector<bool> parts; // ideographs or not, left to right
    } cases[] = {
        {"a number and ideographs", "M3 完全贯穿", fixture::Font::chinese(), {false, true}},
        {"ideographs alone", "对侧同理", fixture::Font::chinese(), {true}},
        {"ideographs between numbers", "12 大径同理 22", fixture::Font::chinese(), {false, true, false}},
        {"Latin lettering", "M22X1.5-7H", fixture::Font::helvetica(), {false}},
        {"lower case and signs", "Ø12 mm ±0.05 B8", fixture::Font::dejavu_sans(), {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lettering l = lettering(dir, c.name, c.text, c.font);
        std::vector<bool> parts;
        std::vector<ocr::ScriptRun> found = ocr::script_runs(l.runs, l.image, l.letter_px);
        std::sort(found.begin(), found.end(), [](const ocr::ScriptRun& a, const ocr::ScriptRun& b) {
            return a.run.box.x0 < b.run.box.x0;
        });
        for (const ocr::ScriptRun& part : found) {
            parts.push_back(part.ideographs);
        }
        EXPECT_EQ(parts, c.parts);
    }
}

// Catches: a Chinese reading that gives no ideographs taken for one, ideographs of
// a reading not counted.
TEST(Ideographs, ChineseReadingMustGiveIdeographs) {
    const auto result = [](std::vector<std::string> chars) {
        ocr::OcrResult r;
        ocr::OcrWord w;
        for (std::string& c : chars) {
            ocr::OcrChar ch;
            ch.text = std::move(c);
            w.chars.push_back(std::move(ch));
        }
        r.words.push_back(std::move(w));
        return r;
    };
    EXPECT_TRUE(ocr::mostly_ideographs(result({"完", "全", "贯", "穿"})));
    EXPECT_TRUE(ocr::mostly_ideographs(result({"大", "径", "φ", "2"})));
    EXPECT_FALSE(ocr::mostly_ideographs(result({"四"})));
    EXPECT_FALSE(ocr::mostly_ideographs(result({"二", "0", ".", "0", "5"})));
    EXPECT_EQ(ocr::count_ideographs("M3 完全贯穿 ±"), 4);
}

// Catches: outlined Chinese lettering read in English ("RR ØX 4 aR > ="), the
// Latin part of its run read in Chinese, the lever not switching it. Ghostscript
// draws the built-in Chinese font with its CID substitute (fonts-droid-fallback).
TEST_F(OcrFrameAndScript, OutlinedChineseLetteringIsReadInChinese) {
    REQUIRE_CHINESE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_ideographs");
    const struct {
        const char* name;
        const char* latin; // before the ideographs, in Helvetica
        const char* ideographs;
    } cases[] = {
        {"a thread and a note", "M3", "完全贯穿"},
        {"a note alone", "", "对侧同理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = outlined_page(dir, c.name, [&](fixture::PageBuilder& page) {
            page.text(c.latin, {300, 300}, 12.0);
            page.text(c.ideographs, {320, 300}, 12.0, 0.0, fixture::Font::chinese());
        });
        const BBox box{292, 284, 375, 306};
        const std::string expected = std::string(c.latin) + c.ideographs;
        EXPECT_EQ(enhanced_text(file, box, ALL_ENHANCED_LEVERS), expected);
        EXPECT_EQ(ocr::count_ideographs(enhanced_text(file, box, ALL_ENHANCED_LEVERS & ~LEVER_OCR_CJK)), 0);
    }
}

} // namespace
} // namespace kestrona
