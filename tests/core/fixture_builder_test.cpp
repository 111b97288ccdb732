// The fixture builder writes what a test asks for: text read back by an outside
// reader (mutool's structured text) at the page-space origin, angle, size and with
// the exact Unicode written, on rotated and offset pages; segments where they were
// drawn; page geometry; document information present or absent; UTF-8 paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/path_segments.h"
#include "tools/fixture/mutool_readback.h"
#include "tools/fixture/temp_folder.h"
#include "tools/fixture/pdf_builder.h"

namespace fs = std::filesystem;
using namespace kestrona::fixture;
using kestrona::Point;
using kestrona::Rect;
using kestrona::pdf::Document;

namespace {

fs::path temp_dir() {
    static const TempFolder folder("kestrona_fixture_builder");
    return folder.path();
}

bool have_mutool() {
    return mutool_available();
}

// Every line of `page` (1-based, as mutool counts) with its first character's origin.
struct Line {
    std::string text;
    std::string font;
    double size;
    Point origin;
    Point dir;
};

std::vector<Line> read_lines(const fs::path& pdf, int page) {
    std::vector<Line> out;
    for (const auto& l : mutool_text_lines(pdf, page - 1)) {
        out.push_back({l.text, l.font, l.size, l.chars.empty() ? Point{} : l.chars.front().origin, l.dir});
    }
    return out;
}

const Line* find_line(const std::vector<Line>& lines, const std::string& text) {
    for (const auto& l : lines) {
        if (l.text == text) {
            return &l;
        }
    }
    return nullptr;
}

struct TextCase {
    std::string text;
    Point origin;
    double angle;
    Font font;
    double size;
};

const std::vector<TextCase>& text_cases() {
    static const std::vector<TextCase> cases = {
        {"Hello 12.5", {100, 50}, 0.0, Font::helvetica(), 10.0},
        {"±0.05 Ø12 30°", {30, 80}, 0.0, Font::helvetica_bold(), 7.0},
        {"Ø25 φ10 ±0.1 30° 2×M8 ⌀6 ⊥ ∥", {60, 120}, 0.0, Font::dejavu_sans(), 10.0},
        {"未注倒角C0.5，共4处", {100, 160}, 0.0, Font::chinese(), 9.0},
        {"名称 材料 比例 图号", {60, 200}, 0.0, Font::chinese(), 5.0},
        {"UP-90", {40, 280}, -90.0, Font::helvetica(), 10.0},
        {"DOWN90", {370, 20}, 90.0, Font::dejavu_sans(), 6.0},
        {"R5 turned", {320, 280}, 180.0, Font::helvetica(), 8.0},
        {"M8x1.25-6H", {200, 220}, 30.0, Font::dejavu_sans(), 8.0},
    };
    return cases;
}

struct PageCase {
    int rotate;
    Point media_origin;
};

class FixturePageGeometry : public ::testing::TestWithParam<PageCase> {};

// Catches: a wrong page->user transform for a rotation or media box origin (text and
// lines land elsewhere or mirrored), wrong Tm for angled text, lost Unicode mapping.
TEST_P(FixturePageGeometry, TextAndLinesComeBackWhereTheyWereDrawn) {
    if (!have_mutool()) {
        GTEST_SKIP() << "mutool not installed";
    }
    const PageCase pc = GetParam();
    const fs::path file = temp_dir() / ("geom_" + std::to_string(pc.rotate) + "_" +
                                        std::to_string(static_cast<int>(pc.media_origin.x)) + ".pdf");
    PdfBuilder pdf;
    auto& page = pdf.add_page(PageSetup{400, 300, pc.rotate, pc.media_origin});
    for (const auto& c : text_cases()) {
        page.text(c.text, c.origin, c.size, c.angle, c.font);
    }
    page.line({10, 10}, {390, 12}, 0.5);
    page.rect({20, 30, 80, 60});
    page.rect_lines({300, 200, 350, 250});
    page.bezier({0, 0}, {10, 100}, {100, 10}, {200, 200});
    pdf.save(file);

    const auto doc = Document::open(file);
    const auto rect = doc.page_rect(0);
    EXPECT_NEAR(rect.width(), 400.0, 1e-3);
    EXPECT_NEAR(rect.height(), 300.0, 1e-3);
    EXPECT_EQ(doc.page_rotation(0), pc.rotate);
    const auto mb = doc.page_mediabox(0);
    EXPECT_NEAR(mb.x0, pc.media_origin.x, 1e-3);
    EXPECT_NEAR(mb.y0, pc.media_origin.y, 1e-3);

    const auto lines = read_lines(file, 1);
    for (const auto& c : text_cases()) {
        SCOPED_TRACE(c.text);
        const Line* l = find_line(lines, c.text);
        ASSERT_NE(l, nullptr) << "text not read back exactly";
        EXPECT_NEAR(l->origin.x, c.origin.x, 0.01);
        EXPECT_NEAR(l->origin.y, c.origin.y, 0.01);
        const Point d = reading_direction(c.angle);
        EXPECT_NEAR(l->dir.x, d.x, 1e-4);
        EXPECT_NEAR(l->dir.y, d.y, 1e-4);
        EXPECT_NEAR(l->size, c.size, 1e-3);
    }

    const auto segs = kestrona::pdf::page_path_segments(doc, 0);
    // line + `re` (4) + m l l l h (3 lines, plus the closing side where the reader
    // sees a rectangle); the curve gives none.
    ASSERT_GE(segs.size(), 8u);
    ASSERT_LE(segs.size(), 9u);
    EXPECT_NEAR(segs[0].p1.x, 10.0, 1e-3);
    EXPECT_NEAR(segs[0].p1.y, 10.0, 1e-3);
    EXPECT_NEAR(segs[0].p2.x, 390.0, 1e-3);
    EXPECT_NEAR(segs[0].p2.y, 12.0, 1e-3);
    // Every end of the `re` sides and of the m l l l h sides is a corner of its rectangle.
    auto on_corners = [&](size_t from, size_t to, Rect r) {
        for (size_t i = from; i < to; ++i) {
            for (const Point p : {segs[i].p1, segs[i].p2}) {
                EXPECT_TRUE(std::abs(p.x - r.x0) < 1e-3 || std::abs(p.x - r.x1) < 1e-3) << i << ": " << p.x;
                EXPECT_TRUE(std::abs(p.y - r.y0) < 1e-3 || std::abs(p.y - r.y1) < 1e-3) << i << ": " << p.y;
            }
        }
    };
    on_corners(1, 5, {20, 30, 80, 60});
    on_corners(5, segs.size(), {300, 200, 350, 250});
}

INSTANTIATE_TEST_SUITE_P(RotationsAndOrigins, FixturePageGeometry,
                         ::testing::Values(PageCase{0, {0, 0}}, PageCase{90, {0, 0}}, PageCase{180, {0, 0}},
                                           PageCase{270, {0, 0}}, PageCase{0, {100, 200}},
                                           PageCase{90, {100, 200}}, PageCase{270, {-50, 30}}));

// Catches: widths that disagree with what the reader advances by (expected boxes and
// the demo layout depend on text_width), and boxes of turned runs.
TEST(FixtureBuilder, TextWidthMatchesReaderAdvanceAndBoundsTurnWithTheRun) {
    if (!have_mutool()) {
        GTEST_SKIP() << "mutool not installed";
    }
    const fs::path file = temp_dir() / "widths.pdf";
    PdfBuilder pdf;
    auto& page = pdf.add_page(PageSetup::a4_landscape());
    const std::vector<TextCase> cases = {
        {"12.5 Ø25±0.1", {50, 50}, 0.0, Font::helvetica(), 10.0},
        {"φ10 ⌀6 M8x1.25", {50, 100}, 0.0, Font::dejavu_sans(), 12.0},
        {"共4处C0.5", {50, 150}, 0.0, Font::chinese(), 10.0},
    };
    for (const auto& c : cases) {
        page.text(c.text, c.origin, c.size, c.angle, c.font);
        page.text("X", {c.origin.x + pdf.text_width(c.font, c.text, c.size), c.origin.y + 200}, c.size, 0.0,
                  c.font);
    }
    pdf.save(file);
    const auto lines = read_lines(file, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A run placed right after the measured width starts where the reader saw
        // the measured run end.
        const std::string joined = c.text;
        const Line* l = find_line(lines, joined);
        ASSERT_NE(l, nullptr);
        const Line* x = nullptr;
        for (const auto& cand : lines) {
            if (cand.text == "X" && std::abs(cand.origin.y - (c.origin.y + 200)) < 0.01) {
                x = &cand;
            }
        }
        ASSERT_NE(x, nullptr);
        EXPECT_NEAR(x->origin.x, c.origin.x + pdf.text_width(c.font, c.text, c.size), 1e-3);
        EXPECT_GT(pdf.text_width(c.font, c.text, c.size), 0.3 * c.size * 8);
    }

    const TextRun up{"12.5", {100, 300}, 10.0, -90.0, Font::helvetica(), BLACK};
    const Rect b = pdf.text_bounds(up);
    const double w = pdf.text_width(up.font, up.text, up.size);
    EXPECT_NEAR(b.y1, 300.0, 1e-9);
    EXPECT_NEAR(b.y0, 300.0 - w, 1e-9);
    EXPECT_LT(b.x0, 100.0 - 7.0); // glyphs stand to the left of an upward run
    EXPECT_GT(b.x1, 100.0);
}

// Catches: Keywords not written, an /Info left in a file that must have none, and
// non-ASCII paths failing.
TEST(FixtureBuilder, InfoPresentOrAbsentAndUtf8Path) {
    const fs::path dir = temp_dir();
    const fs::path with_info = dir / "图纸 带信息.pdf";
    const fs::path without_info = dir / "无信息.pdf";
    {
        PdfBuilder pdf;
        pdf.add_page(PageSetup::a4_portrait()).text("A", {10, 10}, 10);
        pdf.set_keywords("pdf-dim-sidecar=图纸.pdf.dim.json");
        pdf.set_info("Title", "零件");
        pdf.save(with_info);
    }
    {
        PdfBuilder pdf;
        pdf.add_page(PageSetup::a4_portrait()).text("A", {10, 10}, 10);
        pdf.set_keywords("ignored");
        pdf.omit_info();
        pdf.save(without_info);
    }
    EXPECT_EQ(Document::open(with_info).keywords().value_or(""), "pdf-dim-sidecar=图纸.pdf.dim.json");
    EXPECT_FALSE(Document::open(without_info).keywords().has_value());
    std::ifstream in(without_info, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("/Info"), std::string::npos);
}

// Catches: pages of one document sharing or losing their geometry, and bad rotations
// accepted silently.
TEST(FixtureBuilder, SeveralPagesKeepTheirOwnSizeAndRotation) {
    const fs::path file = temp_dir() / "pages.pdf";
    PdfBuilder pdf;
    pdf.add_page(PageSetup::a3_landscape());
    pdf.add_page(200, 100, 90, {10, 10});
    pdf.add_page(PageSetup{300, 500, -90, {}});
    EXPECT_THROW(pdf.add_page(100, 100, 45), std::invalid_argument);
    EXPECT_THROW(pdf.add_page(0, 100), std::invalid_argument);
    pdf.save(file);
    const auto doc = Document::open(file);
    ASSERT_EQ(doc.page_count(), 3);
    EXPECT_NEAR(doc.page_rect(0).width(), 1190.55, 1e-2);
    EXPECT_NEAR(doc.page_rect(1).width(), 200.0, 1e-3);
    EXPECT_NEAR(doc.page_rect(1).height(), 100.0, 1e-3);
    EXPECT_EQ(doc.page_rotation(2), 270);
    EXPECT_NEAR(doc.page_rect(2).height(), 500.0, 1e-3);
}

// Catches: paint modes written with the wrong operator (a `B` path must be filled
// and stroked, fill-then-stroke must be two paths), and raw user-space content being
// moved by the page-space conversion.
TEST(FixtureBuilder, PaintModesAndRawContent) {
    const fs::path file = temp_dir() / "paint.pdf";
    PdfBuilder pdf;
    auto& page = pdf.add_page(PageSetup{400, 300, 90, {0, 0}});
    const Path square = Path::rect_as_lines({10, 10, 50, 50});
    page.path(square, {Paint::Stroke, 0.5, BLACK, BLACK});
    page.path(square, {Paint::Fill, 0.5, BLACK, RED});
    page.path(square, {Paint::FillStroke, 0.5, BLACK, RED});
    page.path(square, {Paint::FillThenStroke, 0.5, BLACK, RED});
    page.raw_content("0 0 1 RG 1 w 100 100 m 150 100 l S");
    pdf.set_compress(false);
    pdf.save(file);
    std::string content;
    {
        std::ifstream in(file, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto count = [&](const std::string& needle) {
        size_t n = 0;
        for (size_t at = content.find(needle); at != std::string::npos; at = content.find(needle, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("h\nB\n"), 1u);
    EXPECT_EQ(count("h\nf\n"), 2u);
    EXPECT_EQ(count("h\nS\n"), 2u);
    const auto doc = Document::open(file);
    const auto segs = kestrona::pdf::page_path_segments(doc, 0);
    const size_t per_path = 3; // m l l l h: the reader drops the closing side here
    // stroke, fill, B (fill + stroke), f then S: six paths' worth of segments, plus the raw line.
    ASSERT_EQ(segs.size() % per_path, 1u) << segs.size();
    EXPECT_EQ((segs.size() - 1) / per_path, 6u);
    // The raw line is in user space: on a /Rotate 90 page (user 100,100)-(150,100) is
    // page (100,100)-(100,150).
    const auto& raw = segs.back();
    EXPECT_NEAR(raw.p1.x, 100.0, 1e-3);
    EXPECT_NEAR(raw.p1.y, 100.0, 1e-3);
    EXPECT_NEAR(raw.p2.x, 100.0, 1e-3);
    EXPECT_NEAR(raw.p2.y, 150.0, 1e-3);
}

} // namespace
