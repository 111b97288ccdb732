// Text atoms of boxes on real CAD drawings, as a person reading the drawing expects
// them: values, reading angles and where they sit. Covers rotated pages (/Rotate
// 270), vertical and slanted dimensions, stacked tolerances written as separate
// spans, Chinese drawings, and the settings' default character set splitting at
// spaces.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/pdf/document.h"
#include "tests/core/corpus_support.h"
#include "core/pdf/page_capture.h"
#include "core/extraction/text_extraction.h"
#include "core/settings/app_settings.h"
#include "tests/support/test_paths.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

struct CorpusCase {
    const char* file;
    int page;
    BBox box;
    bool all_chars; // false: the settings' default recognition character set
    std::vector<std::string> values;
    double angle;
    const char* what;
};

TEST(TextExtractionCorpus, BoxesReadAsOnTheDrawing) {
    const fs::path corpus = test_paths::corpus_dir();
    const std::vector<CorpusCase> cases{
        {"controller-board-fusion360-a3-grid.pdf",
         0,
         {1115, 340, 1145, 372},
         false,
         {"46"},
         -90.0,
         "vertical dimension running up the page"},
        {"pulley-gdt-stacked-tol-solidworks2017-a4.pdf",
         0,
         {190, 45, 270, 70},
         false,
         {"9,14", "±0,02"},
         0.0,
         "nominal and symmetric tolerance, the space outside the character set splits them"},
        {"pulley-gdt-stacked-tol-solidworks2017-a4.pdf",
         0,
         {560, 65, 600, 135},
         true,
         {"3,99 ", "-", "0", "0,02"},
         -90.0,
         "vertical stacked tolerance: separate spans, the sign its own"},
        {"stepper-gear-msprint-emptyset-a4-rot270-cn.pdf",
         0,
         {500, 58, 548, 72},
         false,
         {"43.84±0.1"},
         0.0,
         "page with /Rotate 270: text reads horizontally as displayed"},
        {"stepper-gear-msprint-emptyset-a4-rot270-cn.pdf",
         0,
         {558, 265, 578, 310},
         false,
         {"80±20"},
         -90.0,
         "page with /Rotate 270: vertical dimension"},
        {"arm-link-gb-solidworks2020-a3-grid-cn.pdf",
         0,
         {440, 570, 495, 603},
         false,
         {"24", "±0.02"},
         16.87,
         "slanted dimension on a Chinese GB drawing"},
    };
    for (const auto& c : cases) {
        KESTRONA_REQUIRE_CORPUS_FILE(corpus / c.file);
    }
    const std::string default_charset = AppSettings{}.recognition_charset_for_match();
    for (const auto& c : cases) {
        const auto doc = pdf::Document::open(corpus / c.file);
        const pdf::PageCapture capture(doc, c.page);
        TextExtractionOptions options;
        if (!c.all_chars) {
            options.charset = default_charset;
        }
        const auto atoms = extract_text_atoms_in_bbox(capture, c.page, c.box, options);
        std::vector<std::string> got;
        for (const auto& a : atoms) {
            got.push_back(a.value);
            EXPECT_NEAR(a.angle, c.angle, 0.01) << c.what;
            // Segments of slanted spans are laid axis-aligned about their centre, so
            // only the centre is sure to lie inside.
            EXPECT_TRUE(center_inside_bbox({a.cx(), a.cy()}, c.box)) << c.what;
            EXPECT_GT(a.font_size, 5.0) << c.what;
        }
        EXPECT_EQ(got, c.values) << c.what;
    }
}

TEST(TextExtractionCorpus, RotatedPageMatchesItsDisplayedSize) {
    // /Rotate 270 on a portrait media box: the page as displayed is landscape and
    // every atom of the page lies on it.
    const fs::path file =
        fs::path(test_paths::corpus_dir()) / "stepper-gear-msprint-emptyset-a4-rot270-cn.pdf";
    KESTRONA_REQUIRE_CORPUS_FILE(file);
    const auto doc = pdf::Document::open(file);
    const pdf::PageCapture capture(doc, 0);
    EXPECT_EQ(capture.rotation(), 270);
    const Rect page = capture.page_rect();
    EXPECT_GT(page.width(), page.height());
    const auto atoms =
        extract_text_atoms_in_bbox(capture, 0, {page.x0, page.y0, page.x1, page.y1}, TextExtractionOptions{});
    EXPECT_GT(atoms.size(), 100u);
    int horizontal = 0;
    for (const auto& a : atoms) {
        EXPECT_TRUE(bbox_fully_inside(a.bbox(), {page.x0, page.y0, page.x1, page.y1}, 0.0)) << a.value;
        horizontal += std::abs(a.angle) < 0.5 ? 1 : 0;
    }
    // Most of the lettering reads left to right once the page is shown turned.
    EXPECT_GT(horizontal, static_cast<int>(atoms.size()) / 2);
}

} // namespace
} // namespace kestrona
