// Box recognition on generated drawings: horizontal, vertical and rotated
// dimensions, stacked tolerances, tolerance frames with dividers and a library
// symbol, two reading angles in one box, exclusion, the line limit, the Alt bypass,
// keyword discards, bad input, and one page reading giving the same results as
// reading the page again for every box.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <fstream>
#include <limits>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/pdf/text_layer.h"
#include "core/recognition/pipeline.h"
#include "core/settings/app_settings.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "core/symbols/line_extraction.h"
#include "core/symbols/sample_writing.h"
#include "core/symbols/symbol_matching.h"
#include "symbols_test_support.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

using fixture::Font;
using fixture::PdfBuilder;

constexpr double SIZE = 10.0;

BBox around(const Rect& r, double margin) {
    return {r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
}

// Places text in a local frame (u along the reading direction, v down across it)
// turned by `angle` about `origin` on the page.
struct Frame {
    Point origin;
    double angle = 0.0;
    Point at(double u, double v) const {
        const double a = angle * std::numbers::pi / 180.0;
        return {origin.x + u * std::cos(a) - v * std::sin(a), origin.y + u * std::sin(a) + v * std::cos(a)};
    }
};

class PipelineTest : public test_support::ReadingTest {
  protected:
    PipelineTest() : ReadingTest("pipeline") {}

    // The request the application makes from default settings, in strict mode.
    RecognitionRequest app_request(bool bypass = false, std::vector<BBox> excludes = {}) {
        return request(RecognitionMode::Strict, bypass, std::move(excludes));
    }

    // Stacked "nominal(+upper,lower)" drawn along `frame`; returns the page box around it.
    BBox draw_stacked(PdfBuilder& pdf, fixture::PageBuilder& page, const Frame& frame,
                      const std::string& nominal, const std::string& upper, const std::string& lower) {
        const double w = pdf.text_width(Font::helvetica(), nominal, SIZE);
        page.text(nominal, frame.at(0, 0), SIZE, frame.angle);
        page.text(upper, frame.at(w + 1.0, -4.0), SIZE / 2, frame.angle);
        page.text(lower, frame.at(w + 1.0, 1.0), SIZE / 2, frame.angle);
        const double tw = std::max(pdf.text_width(Font::helvetica(), upper, SIZE / 2),
                                   pdf.text_width(Font::helvetica(), lower, SIZE / 2));
        BBox box{1e9, 1e9, -1e9, -1e9};
        for (const Point p :
             {frame.at(-3, -14), frame.at(w + tw + 4, -14), frame.at(w + tw + 4, 6), frame.at(-3, 6)}) {
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                   std::max(box.y1, p.y)};
        }
        return box;
    }
};

TEST_F(PipelineTest, HorizontalDimensionHasAxisAlignedBox) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("25.4", {100, 100}, SIZE);
    page.line({90, 104}, {160, 104});
    const auto file = dir_ / "h.pdf";
    pdf.save(file);
    const BBox box = around(pdf.text_bounds({"25.4", {100, 100}, SIZE, 0.0, Font::helvetica(), {}}), 4);

    const auto o = recognize(file, box, app_request());
    EXPECT_EQ(o.text, "25.4");
    ASSERT_EQ(o.clusters.size(), 1u);
    const auto& c = o.clusters[0];
    EXPECT_EQ(c.angle, 0.0);
    // Not turned: the oriented box is the hull itself.
    EXPECT_NEAR(c.box_w, c.bbox.width(), 1e-9);
    EXPECT_NEAR(c.box_h, c.bbox.height(), 1e-9);
    EXPECT_EQ(o.content_bbox, c.bbox);
    EXPECT_EQ(o.ref_font_height, SIZE);
    EXPECT_FALSE(o.line_limit_exceeded);
}

TEST_F(PipelineTest, VerticalDimensionReadsUpThePage) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("48.5", {200, 300}, SIZE, -90.0);
    const auto file = dir_ / "v.pdf";
    pdf.save(file);
    const BBox box = around(pdf.text_bounds({"48.5", {200, 300}, SIZE, -90.0, Font::helvetica(), {}}), 4);

    const auto o = recognize(file, box, app_request());
    EXPECT_EQ(o.text, "48.5");
    ASSERT_EQ(o.clusters.size(), 1u);
    const auto& c = o.clusters[0];
    EXPECT_EQ(c.angle, -90.0);
    // Along the text: Helvetica width plus 0.05 font sizes of margin on both ends;
    // across it 1.1 font sizes. The page hull is tall and narrow.
    EXPECT_NEAR(c.box_w, pdf.text_width(Font::helvetica(), "48.5", SIZE) + 0.1 * SIZE, 1e-6);
    EXPECT_NEAR(c.box_h, 1.1 * SIZE, 1e-6);
    EXPECT_NEAR(c.bbox.height(), c.box_w, 1e-6);
    EXPECT_NEAR(c.bbox.width(), c.box_h, 1e-6);
    EXPECT_EQ(o.content_angle, -90.0);
    EXPECT_EQ(o.content_box_w, c.box_w);
}

struct RotatedCase {
    const char* name;
    double angle;
};

class RotatedStacked : public PipelineTest, public ::testing::WithParamInterface<RotatedCase> {};

// A stacked tolerance read at 0, −90, 30 and 90 degrees comes out in the
// "(+a,−b)" form with the angle of its text (catches a pass that is not turned, or
// a tolerance assembled in page space).
TEST_P(RotatedStacked, GivesToleranceFormAtItsAngle) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    const Frame frame{{300, 300}, GetParam().angle};
    const BBox box = draw_stacked(pdf, page, frame, "20", "+0.1", "-0.2");
    const auto file = dir_ / "r.pdf";
    pdf.save(file);

    const auto o = recognize(file, box, app_request());
    EXPECT_EQ(o.text, "20(+0.1,-0.2)");
    ASSERT_EQ(o.clusters.size(), 1u);
    EXPECT_NEAR(o.clusters[0].angle, GetParam().angle, 1e-9);
    EXPECT_NEAR(o.ref_font_height, SIZE, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Angles, RotatedStacked,
                         ::testing::Values(RotatedCase{"horizontal", 0.0}, RotatedCase{"up", -90.0},
                                           RotatedCase{"slanted", 30.0}, RotatedCase{"down", 90.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tolerance frame of three cells (library symbol, value, datum) gives the symbol,
// the value and the datum separated by the divider character; the frame lines are
// used up and no divider-only cluster survives.
TEST_F(PipelineTest, ToleranceFrameWithSymbolAndDividers) {
    // Library with one symbol, ⊥ (base line first, so it anchors the match).
    const auto root = symbol_library_dir();
    const std::vector<LineSegment> perp{symbols_test::seg(0, 8, 8, 8), symbols_test::seg(4, 8, 4, 0)};
    std::filesystem::create_directories(root / u8"垂直度");
    write_lines_to_tight_sample_pdf(perp, root / u8"垂直度" / u8"样本1.pdf");
    save_library_config(root, LibraryConfig{{SymbolConfigEntry{"⊥", "垂直度", "垂直度"}}});
    ASSERT_TRUE(rebuild_symbol_library(root).success);

    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    const double baseline = 200.0;
    const double cy = baseline - 0.388 * SIZE; // centre of a Helvetica text box
    const double top = cy - 6.0;
    const double bottom = cy + 6.0;
    const double x0 = 100.0;
    const double d1 = 114.0;
    const double w002 = pdf.text_width(Font::helvetica(), "0.02", SIZE);
    const double d2 = d1 + w002 + 4.0;
    const double x3 = d2 + 12.0;
    page.rect({x0, top, x3, bottom});
    page.line({d1, top}, {d1, bottom});
    page.line({d2, top}, {d2, bottom});
    // ⊥ centred in the first cell and on the text centre line.
    page.line({103, cy + 4}, {111, cy + 4});
    page.line({107, cy + 4}, {107, cy - 4});
    page.text("0.02", {d1 + 2.0, baseline}, SIZE);
    page.text("A", {d2 + 3.0, baseline}, SIZE);
    const auto file = dir_ / "frame.pdf";
    pdf.save(file);

    const BBox box{x0 - 5, top - 5, x3 + 5, bottom + 5};
    const auto o = recognize(file, box, app_request());
    EXPECT_EQ(o.text, "⊥丨0.02丨A");
    EXPECT_EQ(o.clusters.size(), 1u);

    // With dividers off the frame gives no separators, and the symbol still matches.
    auto r = app_request();
    r.options.symbol_pass.isolation_cell_enabled = false;
    EXPECT_EQ(recognize(file, box, r).text, "⊥0.02A");
}

// Frame dividers alone (no text in the cells) form a cluster of 丨 characters that
// the default exact keywords drop: nothing recognised.
TEST_F(PipelineTest, DividerOnlyClustersAreDropped) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.rect({100, 100, 160, 112});
    page.line({120, 100}, {120, 112});
    page.line({140, 100}, {140, 112});
    const auto file = dir_ / "empty-frame.pdf";
    pdf.save(file);
    const BBox box{95, 95, 165, 117};
    const auto o = recognize(file, box, app_request());
    EXPECT_EQ(o.text, NOT_RECOGNIZED);
    EXPECT_EQ(o, not_recognized_outcome());
    // With the keyword filters bypassed, each divider is a cluster of its own.
    EXPECT_EQ(recognize(file, box, app_request(true)).text, "丨 丨");
}

// A horizontal and a vertical dimension in one box: one pass per angle, both
// clusters in reading order of their page boxes, the content fields of the first.
TEST_F(PipelineTest, TwoAnglesInOneBox) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("12.5", {100, 100}, SIZE);
    page.text("30", {160, 160}, SIZE, -90.0);
    const auto file = dir_ / "two.pdf";
    pdf.save(file);

    const auto o = recognize(file, {90, 80, 175, 170}, app_request());
    ASSERT_EQ(o.clusters.size(), 2u);
    EXPECT_EQ(o.clusters[0].text, "12.5");
    EXPECT_EQ(o.clusters[0].angle, 0.0);
    EXPECT_EQ(o.clusters[1].text, "30");
    EXPECT_EQ(o.clusters[1].angle, -90.0);
    EXPECT_EQ(o.text, "12.5 30");
    EXPECT_EQ(o.content_angle, 0.0);
    EXPECT_EQ(o.content_box_cx, o.clusters[0].box_cx);
}

// Two dimensions at −90 and 90 without horizontal text: a symbols-only pass and one
// pass per angle.
TEST_F(PipelineTest, TwoRotatedAnglesWithoutHorizontalText) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("41", {100, 160}, SIZE, -90.0);
    page.text("77", {160, 100}, SIZE, 90.0);
    const auto file = dir_ / "updown.pdf";
    pdf.save(file);
    const auto o = recognize(file, {80, 80, 180, 180}, app_request());
    // Reading order of the page boxes: "77" stands higher on the page.
    ASSERT_EQ(o.clusters.size(), 2u);
    EXPECT_EQ(o.clusters[0].text, "77");
    EXPECT_EQ(o.clusters[0].angle, 90.0);
    EXPECT_EQ(o.clusters[1].text, "41");
    EXPECT_EQ(o.clusters[1].angle, -90.0);
}

// The box of a row already in the table excludes its text (duplicate prevention);
// with the setting off the same box is ignored.
TEST_F(PipelineTest, ExcludedBoxesOfExistingRows) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("12", {100, 100}, SIZE);
    page.text("34", {100, 140}, SIZE);
    const auto file = dir_ / "ex.pdf";
    pdf.save(file);
    const BBox row = around(pdf.text_bounds({"12", {100, 100}, SIZE, 0.0, Font::helvetica(), {}}), 2);
    const BBox box{90, 80, 130, 150};

    EXPECT_EQ(recognize(file, box, app_request()).text, "12 34");
    EXPECT_EQ(recognize(file, box, app_request(false, {row})).text, "34");

    AppSettings off;
    set_recognition_mode(off, RecognitionMode::Strict);
    off.prevent_duplicate_recognition = false;
    auto r = recognition_request_from_settings(off, false, {row});
    EXPECT_TRUE(r.options.exclude_bboxes.empty());
}

// 301 segments over a limit of 300: the line-limit outcome; 300 are allowed; a
// limit of 0 never stops.
TEST_F(PipelineTest, LineLimit) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("75", {100, 100}, SIZE);
    for (int i = 0; i < 301; ++i) {
        const double y = 120.0 + i * 0.1;
        page.line({100, y}, {110, y});
    }
    const auto file = dir_ / "dense.pdf";
    pdf.save(file);
    const BBox box{90, 80, 130, 160};

    auto r = app_request();
    r.options.max_line_count = 300;
    const auto limited = recognize(file, box, r);
    EXPECT_TRUE(limited.line_limit_exceeded);
    EXPECT_EQ(limited.line_count, 301);
    EXPECT_EQ(limited, line_limit_exceeded_outcome(301));
    r.options.max_line_count = 301;
    EXPECT_EQ(recognize(file, box, r).text, "75");
    r.options.max_line_count = 0;
    EXPECT_EQ(recognize(file, box, r).text, "75");
    const auto doc = pdf::Document::open(file);
    EXPECT_EQ(count_lines_in_recognition_bbox(doc, 0, box), 301);
}

// The Alt bypass: characters outside the charset are read, keyword filters are off
// and a run cut by the box edge is clipped to the characters inside.
TEST_F(PipelineTest, BypassReadsEverything) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("Zz", {100, 100}, SIZE);
    page.text("A-A", {100, 140}, SIZE);
    page.text("98765", {100, 180}, SIZE);
    const auto file = dir_ / "bypass.pdf";
    pdf.save(file);

    const BBox letters{90, 85, 130, 106};
    EXPECT_EQ(recognize(file, letters, app_request()).text, NOT_RECOGNIZED);
    EXPECT_EQ(recognize(file, letters, app_request(true)).text, "Zz");

    const BBox section{90, 125, 130, 146};
    EXPECT_EQ(recognize(file, section, app_request()).text, NOT_RECOGNIZED);
    EXPECT_EQ(recognize(file, section, app_request(true)).text, "A-A");

    // The box ends in the middle of "98765": only with the bypass is a part read.
    const double cut = 100.0 + pdf.text_width(Font::helvetica(), "98", SIZE) + 1.0;
    const BBox half{90, 165, cut, 186};
    EXPECT_EQ(recognize(file, half, app_request()).text, NOT_RECOGNIZED);
    EXPECT_EQ(recognize(file, half, app_request(true)).text, "98");
}

// Bad boxes and damaged files never throw and never give NaN.
TEST_F(PipelineTest, BadInputGivesNotRecognized) {
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("55", {100, 100}, SIZE);
    const auto file = dir_ / "bad.pdf";
    pdf.save(file);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto r = app_request();
    for (const BBox& box : std::vector<BBox>{{0, 0, 0, 0},
                                             {100, 100, 100, 100},
                                             {5000, 5000, 6000, 6000},
                                             {-500, -500, -400, -400},
                                             {nan, 0, 10, 10},
                                             {0, 0, inf, inf}}) {
        EXPECT_EQ(recognize(file, box, r), not_recognized_outcome());
    }
    // An inverted box is read as its normalised form.
    EXPECT_EQ(recognize(file, {130, 110, 90, 80}, r).text, "55");
    // A page index that does not exist: nothing read, and the page named unreadable.
    const auto doc = pdf::Document::open(file);
    const RecognitionOutcome missing_page = recognize_bbox(doc, 7, {90, 80, 130, 110}, r.charset, r.options);
    EXPECT_EQ(missing_page.text, NOT_RECOGNIZED);
    EXPECT_TRUE(missing_page.clusters.empty());
    EXPECT_FALSE(missing_page.page_error.empty());

    // A page whose content stream is garbage and an absurd transformation.
    PdfBuilder broken;
    auto& bp = broken.add_page(fixture::PageSetup::a4_landscape());
    bp.raw_content("q 1e300 0 0 1e300 0 0 cm 0 0 m 1 1 l S Q BT /Nope 12 Tf (x) Tj ET ]] >> 5 0 obj");
    bp.text("66", {100, 100}, SIZE);
    const auto bfile = dir_ / "broken.pdf";
    broken.save(bfile);
    const auto o = recognize(bfile, {0, 0, 842, 595}, r);
    EXPECT_TRUE(o.text == "66" || o.text == NOT_RECOGNIZED) << o.text;

    // A truncated file: opening may repair it or fail, recognition never throws.
    std::string bytes = symbols_test::read_file(file);
    symbols_test::write_file(dir_ / "cut.pdf", bytes.substr(0, bytes.size() / 2));
    try {
        const auto cut = pdf::Document::open(dir_ / "cut.pdf");
        const auto oc = recognize_bbox(cut, 0, {90, 80, 130, 110}, r.charset, r.options);
        EXPECT_FALSE(oc.line_limit_exceeded);
    } catch (const pdf::PdfError&) {
    }
}

// One page reading shared by many boxes gives exactly what a fresh reading per box
// gives, and what reading text and paths straight from the page (no display list)
// gives.
TEST_F(PipelineTest, OneReadingEqualsReadingAgain) {
    PdfBuilder pdf;
    auto& page = pdf.add_page({841.89, 595.276, 90, {20, 30}});
    std::vector<BBox> boxes;
    boxes.push_back(draw_stacked(pdf, page, {{100, 100}, 0.0}, "12", "+0.2", "0"));
    boxes.push_back(draw_stacked(pdf, page, {{300, 300}, -90.0}, "40", "+0.1", "-0.1"));
    page.rect({400, 100, 460, 112});
    page.line({420, 100}, {420, 112});
    page.text("0.1", {423, 109}, SIZE);
    page.text("B", {445, 109}, SIZE);
    boxes.push_back({395, 95, 465, 117});
    boxes.push_back({0, 0, 841.89, 595.276});
    const auto file = dir_ / "once.pdf";
    pdf.save(file);

    const auto r = app_request();
    const auto doc = pdf::Document::open(file);
    PageReading shared(doc, 0);
    PageReading direct(0, extract_page_lines(doc, 0), pdf::read_text_layer_direct(doc, 0));
    for (const BBox& box : boxes) {
        clear_page_reading_cache();
        const auto fresh = recognize_bbox(doc, 0, box, r.charset, r.options);
        EXPECT_EQ(recognize_bbox(doc, 0, box, r.charset, r.options), fresh); // cached reading
        EXPECT_EQ(recognize_bbox(shared, box, r.charset, r.options), fresh);
        EXPECT_EQ(recognize_bbox(direct, box, r.charset, r.options), fresh);
        EXPECT_NE(fresh.text, NOT_RECOGNIZED);
    }
}

// A cached reading is used only while the file is unchanged: a file rewritten at the
// same path is read again.
TEST_F(PipelineTest, CachedReadingFollowsFileChanges) {
    const auto file = dir_ / "changing.pdf";
    const BBox box{90, 80, 140, 110};
    const auto r = app_request();
    for (const char* value : {"11", "2222"}) {
        PdfBuilder pdf;
        pdf.add_page(fixture::PageSetup::a4_landscape()).text(value, {100, 100}, SIZE);
        pdf.save(file);
        const auto doc = pdf::Document::open(file);
        EXPECT_EQ(recognize_bbox(doc, 0, box, r.charset, r.options).text, value);
    }
}

// Every dimension of the demo drawing, boxed as a user would and enlarged as the
// application does, reads as written on the sheet (with the Alt bypass, so that
// characters outside the default set such as Ø, h and Chinese notes are kept) and at
// the angle of its text.
TEST_F(PipelineTest, DemoDrawingDimensionsReadAsWritten) {
    const auto file = dir_ / "demo-drawing.pdf";
    fixture::write_demo_drawing(file);
    const auto doc = pdf::Document::open(file);
    const auto r = app_request(true);
    for (const auto& dim : fixture::demo_drawing_dimensions()) {
        const BBox box = expand_bbox({dim.box.x0, dim.box.y0, dim.box.x1, dim.box.y1}, 5.0);
        const auto o = recognize_bbox(doc, dim.page, box, r.charset, r.options);
        EXPECT_EQ(o.text, dim.text) << dim.kind << " on page " << dim.page;
        if (!o.clusters.empty()) {
            EXPECT_NEAR(o.content_angle, dim.angle, 1e-6) << dim.text;
        }
    }
}

TEST(ExpandBbox, GrowsHalfThePercentOnEachSide) {
    EXPECT_EQ(expand_bbox({10, 20, 110, 60}, 5.0), (BBox{7.5, 19.0, 112.5, 61.0}));
    EXPECT_EQ(expand_bbox({10, 20, 110, 60}, 0.0), (BBox{10, 20, 110, 60}));
    EXPECT_EQ(expand_bbox({10, 20, 110, 60}, -5.0), (BBox{10, 20, 110, 60}));
}

} // namespace
} // namespace kestrona
