// Text-layer extraction in a box: the box tests, span selection, partial clipping,
// exclusion and character-set runs on hand-made text layers; then the MuPDF side on
// generated PDFs (rotated text, rotated pages, offset media boxes, symbols, Chinese,
// superscripts, characters off the page) and the `text` command of the CLI.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/text_layer.h"
#include "core/text/utf8.h"
#include "core/recognition/orientation.h"
#include "core/extraction/text_extraction.h"
#include "tests/core/process_support.h"
#include "tools/fixture/pdf_builder.h"
#include "tests/support/test_files.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using fixture::Font;
using fixture::PdfBuilder;
using fixture::TextRun;

// ---------------------------------------------------------------- hand-made layers

// A horizontal span of equal-width characters starting at (x, y).
pdf::TextSpan make_span(const std::u32string& text, double x, double y, double char_w = 10, double h = 10,
                        double size = 10) {
    pdf::TextSpan span;
    span.size = size;
    span.font = "Helvetica";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const double x0 = x + char_w * static_cast<double>(i);
        span.chars.push_back({text[i], {x0, y, x0 + char_w, y + h}});
    }
    span.text = u32_to_utf8(text);
    span.box = {x, y, x + char_w * static_cast<double>(text.size()), y + h};
    return span;
}

pdf::TextLayer layer_of(std::vector<pdf::TextSpan> spans, Point dir = {1, 0}) {
    pdf::TextLine line;
    line.dir = dir;
    line.spans = std::move(spans);
    pdf::TextBlock block;
    block.lines.push_back(std::move(line));
    pdf::TextLayer layer;
    layer.blocks.push_back(std::move(block));
    return layer;
}

std::vector<Atom> extract(const pdf::TextLayer& layer, const BBox& box, TextExtractionOptions options = {}) {
    return extract_text_atoms_in_bbox(layer, 3, box, options);
}

std::vector<std::string> values(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    for (const auto& a : atoms) {
        out.push_back(a.value);
    }
    return out;
}

TEST(BoxTests, OverlapAndExclusion) {
    const BBox candidate{0, 0, 10, 10};
    // Exactly 80 % covered is excluded; 79.9 % is not.
    EXPECT_TRUE(covered_by_exclude_bboxes(candidate, {{2, 0, 10, 10}}, 80.0));
    EXPECT_FALSE(covered_by_exclude_bboxes(candidate, {{2.01, 0, 10, 10}}, 80.0));
    EXPECT_FALSE(covered_by_exclude_bboxes(candidate, {}, 0.0));
    // A zero-area candidate is never covered unless the threshold is 0 or less.
    const BBox flat{5, 5, 5, 8};
    EXPECT_EQ(bbox_overlap_ratio(flat, {0, 0, 10, 10}), 0.0);
    EXPECT_FALSE(covered_by_exclude_bboxes(flat, {{0, 0, 10, 10}}, 1.0));
    EXPECT_TRUE(covered_by_exclude_bboxes(flat, {{0, 0, 10, 10}}, 0.0));
    EXPECT_TRUE(covered_by_exclude_bboxes(flat, {{100, 100, 110, 110}}, -5.0));
    EXPECT_DOUBLE_EQ(bbox_overlap_ratio(candidate, {5, 5, 20, 20}), 0.25);
    EXPECT_EQ(bbox_overlap_ratio(candidate, {20, 20, 30, 30}), 0.0); // disjoint: no negative area

    Atom a;
    a.kind = AtomKind::Text;
    a.x = 0;
    a.y = 0;
    a.w = 10;
    a.h = 10;
    Atom b = a;
    b.x = 50;
    EXPECT_EQ(filter_atoms_by_exclude_bboxes({a, b}, {{0, 0, 9, 10}}).size(), 1u);
    EXPECT_EQ(filter_atoms_by_exclude_bboxes({a, b}, {}).size(), 2u);

    EXPECT_TRUE(center_inside_bbox({10.5, 0}, candidate));
    EXPECT_FALSE(center_inside_bbox({10.51, 0}, candidate));
    EXPECT_TRUE(center_inside_bbox({10.9, 0}, candidate, 1.0));
}

TEST(TextExtraction, FullyInsideTolerance) {
    struct Case {
        double overshoot;
        bool kept;
    };
    // 0.4 pt beyond the box still counts as inside; 0.6 does not. Every edge.
    const Case cases[] = {{0.0, true}, {0.4, true}, {0.5, true}, {0.6, false}};
    for (const auto& c : cases) {
        const auto layer = layer_of({make_span(U"12", 10, 10)});
        const std::array<BBox, 4> boxes{BBox{10 + c.overshoot, 0, 100, 100},
                                        BBox{0, 10 + c.overshoot, 100, 100},
                                        BBox{0, 0, 30 - c.overshoot, 100}, BBox{0, 0, 100, 20 - c.overshoot}};
        for (const auto& box : boxes) {
            EXPECT_EQ(extract(layer, box).size(), c.kept ? 1u : 0u) << c.overshoot;
        }
    }
}

TEST(TextExtraction, CharsetRuns) {
    const auto layer = layer_of({make_span(U"R12.5", 0, 0)}); // box 0..50 × 0..10
    const BBox box{-1, -1, 60, 20};
    TextExtractionOptions digits;
    digits.charset = "0123456789";
    const auto atoms = extract(layer, box, digits);
    ASSERT_EQ(values(atoms), (std::vector<std::string>{"12", "5"}));
    EXPECT_DOUBLE_EQ(atoms[0].x, 10); // proportional share of the span, centred on it
    EXPECT_DOUBLE_EQ(atoms[0].w, 20);
    EXPECT_DOUBLE_EQ(atoms[1].x, 40);
    EXPECT_DOUBLE_EQ(atoms[1].w, 10);
    EXPECT_DOUBLE_EQ(atoms[1].h, 10);
    EXPECT_EQ(atoms[1].page, 3);
    EXPECT_EQ(atoms[1].font_size, 10);

    TextExtractionOptions none;
    none.charset = "";
    EXPECT_TRUE(extract(layer, box, none).empty());                              // empty set: nothing at all
    EXPECT_EQ(values(extract(layer, box)), (std::vector<std::string>{"R12.5"})); // absent: everything
    TextExtractionOptions all;
    all.charset = "R.0123456789";
    EXPECT_EQ(values(extract(layer, box, all)), (std::vector<std::string>{"R12.5"}));
    TextExtractionOptions letters;
    letters.charset = "XYZ";
    EXPECT_TRUE(extract(layer, box, letters).empty()); // no run: no atom
    // Characters count by code point, not by byte.
    const auto symbols = layer_of({make_span(U"φ12±0.1°", 0, 0)});
    TextExtractionOptions ascii;
    ascii.charset = "0123456789.";
    const auto sym_atoms = extract(symbols, {-1, -1, 100, 20}, ascii);
    ASSERT_EQ(values(sym_atoms), (std::vector<std::string>{"12", "0.1"}));
    EXPECT_DOUBLE_EQ(sym_atoms[1].x, 40);
}

TEST(TextExtraction, SegmentsOfRotatedSpanFollowTheRun) {
    // A span running up the page: box 10 wide, 50 tall, reading angle -90.
    const auto layer = layer_of({make_span(U"R12.5", 0, 0)}, {0, -1});
    pdf::TextLayer up = layer;
    up.blocks[0].lines[0].spans[0].box = {0, 0, 10, 50};
    TextExtractionOptions digits;
    digits.charset = "0123456789";
    const auto atoms = extract(up, {-1, -1, 20, 60}, digits);
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_NEAR(atoms[0].angle, -90, 1e-12);
    // "12" is characters 1..3 of 5 counted from the bottom (u grows up the page):
    // centre at y = 50 - 20 = 30; the box is laid with the run's width along x.
    EXPECT_NEAR(atoms[0].cy(), 30, 1e-9);
    EXPECT_NEAR(atoms[0].cx(), 5, 1e-9);
    EXPECT_NEAR(atoms[0].w, 20, 1e-9);
    EXPECT_NEAR(atoms[0].h, 50, 1e-9);
}

TEST(TextExtraction, PartialClip) {
    // "123456" from x 0 to 60; the box ends at x 35: centres 5..35 are inside.
    const auto layer = layer_of({make_span(U"123456", 0, 0)});
    TextExtractionOptions clip;
    clip.partial_clip = true;
    const auto atoms = extract(layer, {0, 0, 35, 10}, clip);
    ASSERT_EQ(values(atoms), (std::vector<std::string>{"1234"}));
    EXPECT_EQ(atoms[0].w, 40);
    EXPECT_TRUE(extract(layer, {0, 0, 35, 10}).empty()); // normal mode: not fully inside

    // Kept characters only white space: skipped, unless the whole span is inside.
    const auto spaced = layer_of({make_span(U"12  ", 0, 0)});
    EXPECT_TRUE(extract(spaced, {22, 0, 50, 10}, clip).empty());
    const auto blank_inside = layer_of({make_span(U"  ", 0, 0)});
    EXPECT_TRUE(extract(blank_inside, {-5, -5, 50, 50}, clip).empty()); // blank text is never taken whole
    // A span that does not touch the box is skipped.
    EXPECT_TRUE(extract(layer, {61, 0, 90, 10}, clip).empty());
    // Touching within 0.5 but no centre inside, not fully inside: skipped.
    EXPECT_TRUE(extract(layer, {60.4, 0, 90, 10}, clip).empty());

    // The union of kept boxes is a plain min/max, zero-width boxes included.
    pdf::TextLayer zero = layer_of({make_span(U"12", 0, 0)});
    zero.blocks[0].lines[0].spans[0].chars[1].box = {15, -4, 15, 14};
    const auto z = extract(zero, {0, -5, 30, 15}, clip);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].y, -4);
    EXPECT_EQ(z[0].h, 18);
    EXPECT_EQ(z[0].w, 15);
}

TEST(TextExtraction, ExclusionAndFontSizeFallback) {
    const auto layer = layer_of({make_span(U"12", 0, 0)}); // 0..20 × 0..10
    TextExtractionOptions ex;
    ex.exclude_bboxes = {{4, 0, 20, 10}}; // exactly 80 %
    EXPECT_TRUE(extract(layer, {-1, -1, 30, 30}, ex).empty());
    ex.exclude_bboxes = {{4.02, 0, 20, 10}}; // 79.9 %
    EXPECT_EQ(extract(layer, {-1, -1, 30, 30}, ex).size(), 1u);
    ex.exclude_overlap_percent = 79.0;
    EXPECT_TRUE(extract(layer, {-1, -1, 30, 30}, ex).empty());

    // No size: the (clipped) box height, at least 0.1.
    pdf::TextLayer unsized = layer_of({make_span(U"12", 0, 0, 10, 7, 0)});
    EXPECT_EQ(extract(unsized, {-1, -1, 30, 30})[0].font_size, 7);
    pdf::TextLayer flat = layer_of({make_span(U"12", 0, 0, 10, 0, 0)});
    const auto f = extract(flat, {-1, -1, 30, 30});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].font_size, 0.1);
    EXPECT_EQ(f[0].h, 0.1);
}

TEST(TextExtraction, LineAnglesAndOrder) {
    struct Case {
        Point dir;
        double angle;
    };
    // No direction counts as 0; -180 is reported as 180.
    const Case cases[] = {{{0, 0}, 0.0},       {{1, 0}, 0.0},    {{0, -1}, -90.0},        {{0, 1}, 90.0},
                          {{-1, -0.0}, 180.0}, {{-1, 0}, 180.0}, {{0.8660254, 0.5}, 30.0}};
    for (const auto& c : cases) {
        const auto atoms = extract(layer_of({make_span(U"7", 0, 0)}, c.dir), {-1, -1, 20, 20});
        ASSERT_EQ(atoms.size(), 1u);
        EXPECT_NEAR(atoms[0].angle, c.angle, 1e-6) << c.dir.x << "," << c.dir.y;
    }
    // Order: blocks, lines, spans as given; untrimmed values.
    pdf::TextLayer layer = layer_of({make_span(U" b", 0, 20), make_span(U"a ", 0, 0)});
    layer.blocks.insert(layer.blocks.begin(), layer_of({make_span(U"c", 0, 40)}).blocks[0]);
    EXPECT_EQ(values(extract(layer, {-1, -1, 100, 100})), (std::vector<std::string>{"c", " b", "a "}));
    // Blank spans are skipped in normal mode.
    EXPECT_TRUE(extract(layer_of({make_span(U"\u3000 ", 0, 0)}), {-1, -1, 100, 100}).empty());
}

// ---------------------------------------------------------------- generated PDFs

using TempDir = test_support::TempFolder;

BBox to_bbox(const Rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}
BBox grown(const Rect& r, double m) {
    return {r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m};
}

std::vector<Atom> read_box(const fs::path& file, int page, const BBox& box,
                           TextExtractionOptions options = {}) {
    const auto doc = pdf::Document::open(file);
    const pdf::PageCapture capture(doc, page);
    return extract_text_atoms_in_bbox(capture, page, box, options);
}

struct PageCase {
    int rotate;
    Point origin;
};

TEST(TextExtractionPdf, RotatedTextOnRotatedPagesAndOffsetMediaBoxes) {
    // Each page shape gets the same five runs at 0, 90, -90, 180 and 30 degrees; each
    // must come back with its reading angle in page space and its box where the
    // builder put it. Catches a missing un-rotation of the text space, a wrong map
    // back, and media-box origins left in.
    const PageCase pages[] = {{0, {0, 0}},     {90, {0, 0}},     {180, {0, 0}},   {270, {0, 0}},
                              {0, {100, 200}}, {90, {-50, 300}}, {270, {40, -60}}};
    const double angles[] = {0, 90, -90, 180, 30};
    TempDir dir;
    PdfBuilder pdf;
    std::vector<std::vector<TextRun>> runs;
    for (const auto& pc : pages) {
        auto& page = pdf.add_page(600, 500, pc.rotate, pc.origin);
        std::vector<TextRun> page_runs;
        for (std::size_t i = 0; i < 5; ++i) {
            TextRun run{"4" + std::to_string(i) + ".5",
                        {150.0 + 80.0 * static_cast<double>(i), 250},
                        12,
                        angles[i],
                        Font::helvetica(),
                        fixture::BLACK};
            page.text(run);
            page_runs.push_back(run);
        }
        runs.push_back(page_runs);
    }
    const fs::path file = dir.path() / "rotated.pdf";
    pdf.save(file);
    const auto doc = pdf::Document::open(file);
    for (std::size_t p = 0; p < runs.size(); ++p) {
        const pdf::PageCapture capture(doc, static_cast<int>(p));
        EXPECT_EQ(capture.rotation(), pages[p].rotate);
        for (const auto& run : runs[p]) {
            const Rect expected = pdf.text_bounds(run);
            const auto atoms = extract_text_atoms_in_bbox(capture, static_cast<int>(p), grown(expected, 1.0),
                                                          TextExtractionOptions{});
            ASSERT_EQ(atoms.size(), 1u) << "page " << p << " angle " << run.angle;
            const Atom& a = atoms[0];
            EXPECT_EQ(a.value, run.text);
            EXPECT_NEAR(a.angle, run.angle, 0.01) << "page " << p;
            EXPECT_NEAR(a.x, expected.x0, 0.05) << "page " << p << " angle " << run.angle;
            EXPECT_NEAR(a.y, expected.y0, 0.05) << "page " << p << " angle " << run.angle;
            EXPECT_NEAR(a.x1(), expected.x1, 0.05) << "page " << p << " angle " << run.angle;
            EXPECT_NEAR(a.y1(), expected.y1, 0.05) << "page " << p << " angle " << run.angle;
            EXPECT_NEAR(a.font_size, 12.0, 1e-4);
            EXPECT_EQ(a.page, static_cast<int>(p));
        }
    }
}

TEST(TextExtractionPdf, ReplayedCaptureEqualsDirectRead) {
    TempDir dir;
    PdfBuilder pdf;
    for (const int rotate : {0, 90, 270}) {
        auto& page = pdf.add_page(500, 400, rotate, {30, 70});
        page.text("12.5", {100, 100}, 10, 0);
        page.text("Ø8 H7", {200, 200}, 8, -90, Font::dejavu_sans());
        page.text("±0.02", {300, 120}, 5, 30, Font::dejavu_sans());
        page.text("中文 A-A", {120, 300}, 9, 0, Font::chinese());
    }
    const fs::path file = dir.path() / "replay.pdf";
    pdf.save(file);
    const auto doc = pdf::Document::open(file);
    for (int p = 0; p < doc.page_count(); ++p) {
        const pdf::TextLayer a = pdf::read_text_layer(pdf::PageCapture(doc, p));
        const pdf::TextLayer b = pdf::read_text_layer_direct(doc, p);
        ASSERT_EQ(a.blocks.size(), b.blocks.size());
        std::size_t spans = 0;
        for (std::size_t i = 0; i < a.blocks.size(); ++i) {
            ASSERT_EQ(a.blocks[i].lines.size(), b.blocks[i].lines.size());
            for (std::size_t j = 0; j < a.blocks[i].lines.size(); ++j) {
                const auto& la = a.blocks[i].lines[j];
                const auto& lb = b.blocks[i].lines[j];
                EXPECT_NEAR(la.dir.x, lb.dir.x, 1e-6);
                EXPECT_NEAR(la.dir.y, lb.dir.y, 1e-6);
                ASSERT_EQ(la.spans.size(), lb.spans.size());
                for (std::size_t k = 0; k < la.spans.size(); ++k) {
                    const auto& sa = la.spans[k];
                    const auto& sb = lb.spans[k];
                    EXPECT_EQ(sa.text, sb.text);
                    EXPECT_EQ(sa.font, sb.font);
                    EXPECT_EQ(sa.flags, sb.flags);
                    EXPECT_EQ(sa.size, sb.size);
                    EXPECT_NEAR(sa.box.x0, sb.box.x0, 1e-3);
                    EXPECT_NEAR(sa.box.y0, sb.box.y0, 1e-3);
                    EXPECT_NEAR(sa.box.x1, sb.box.x1, 1e-3);
                    EXPECT_NEAR(sa.box.y1, sb.box.y1, 1e-3);
                    ++spans;
                }
            }
        }
        EXPECT_GE(spans, 4u);
    }
}

TEST(TextExtractionPdf, SymbolsAndChineseReadBackExactly) {
    TempDir dir;
    PdfBuilder pdf;
    auto& page = pdf.add_page(400, 300);
    page.text("φ12±0.1°", {50, 50}, 10, 0, Font::dejavu_sans());
    page.text("⌀8", {50, 100}, 10, 0, Font::dejavu_sans());
    page.text("小径12", {50, 150}, 10, 0, Font::chinese());
    const fs::path file = dir.path() / "symbols.pdf";
    pdf.save(file);
    EXPECT_EQ(values(read_box(file, 0, {40, 35, 200, 60})), (std::vector<std::string>{"φ12±0.1°"}));
    EXPECT_EQ(values(read_box(file, 0, {40, 85, 200, 110})), (std::vector<std::string>{"⌀8"}));
    EXPECT_EQ(values(read_box(file, 0, {40, 135, 200, 160})), (std::vector<std::string>{"小径12"}));
    // The default-like character set keeps φ ± ° and the Chinese words, drops ⌀.
    TextExtractionOptions cs;
    cs.charset = "0123456789.φ±°小径";
    EXPECT_EQ(values(read_box(file, 0, {40, 35, 200, 60}, cs)), (std::vector<std::string>{"φ12±0.1°"}));
    EXPECT_EQ(values(read_box(file, 0, {40, 85, 200, 110}, cs)), (std::vector<std::string>{"8"}));
    EXPECT_EQ(values(read_box(file, 0, {40, 135, 200, 160}, cs)), (std::vector<std::string>{"小径12"}));
}

TEST(TextExtractionPdf, RaisedCharactersOpenANewSpan) {
    // "30" and a raised "+0.2" of the same font and size on one line: the superscript
    // bit separates them; a lowered "-0.1" stays a span of its own too.
    TempDir dir;
    PdfBuilder pdf;
    auto& page = pdf.add_page(400, 300);
    const double w = pdf.text_width(Font::helvetica(), "30", 10);
    page.text("30", {100, 100}, 10);
    page.text("+0.2", {100 + w, 97}, 10);
    page.text("50", {100, 200}, 10);
    page.text("5", {100 + w, 199.5}, 10); // raised by less than 0.1 size: same span
    const fs::path file = dir.path() / "super.pdf";
    pdf.save(file);
    EXPECT_EQ(values(read_box(file, 0, {90, 80, 200, 110})), (std::vector<std::string>{"30", "+0.2"}));
    EXPECT_EQ(values(read_box(file, 0, {90, 185, 200, 210})), (std::vector<std::string>{"505"}));
}

TEST(TextExtractionPdf, CharactersOffThePageAreDropped) {
    TempDir dir;
    PdfBuilder pdf;
    auto& page = pdf.add_page(400, 300, 90, {10, 20});
    page.text("9876", {-4, 100}, 10);  // the 9 starts left of the page
    page.text("1234", {380, 150}, 10); // the 4 runs past the right edge
    const fs::path file = dir.path() / "edge.pdf";
    pdf.save(file);
    EXPECT_EQ(values(read_box(file, 0, {-20, 80, 100, 110})), (std::vector<std::string>{"876"}));
    EXPECT_EQ(values(read_box(file, 0, {300, 130, 420, 160})), (std::vector<std::string>{"123"}));
}

TEST(TextExtractionPdf, ThreadsReadTheirOwnCopiesAlike) {
    // Workers open their own copy by path and measure in their own context: every
    // thread must get the single-thread result (run under ThreadSanitizer too).
    TempDir dir;
    PdfBuilder pdf;
    auto& page = pdf.add_page(500, 400, 90, {20, 30});
    for (int i = 0; i < 30; ++i) {
        page.text("Ø" + std::to_string(10 + i) + "±0.1", {40.0 + 14.0 * i, 60.0 + 9.0 * i}, 6,
                  i % 2 ? -90 : 30, Font::dejavu_sans());
    }
    const fs::path file = dir.path() / "threads.pdf";
    pdf.save(file);
    const BBox all{0, 0, 500, 400};
    const auto work = [&] {
        std::vector<Atom> out;
        for (const auto& a : read_box(file, 0, all)) {
            out.push_back(rotate_text_atom(a, 250, 200, -a.angle));
        }
        return out;
    };
    const std::vector<Atom> expected = work();
    ASSERT_EQ(expected.size(), 30u);
    std::vector<std::vector<Atom>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) {
        threads.emplace_back([&r, &work] {
            for (int k = 0; k < 5; ++k) {
                r = work();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r, expected);
    }
}

// ---------------------------------------------------------------- CLI

std::string run_cli(const std::string& args, int* status) {
    const process_test::ProcessResult run = process_test::run_cli_words(args);
    *status = run.exit_code;
    return run.out;
}

TEST(TextCommand, PrintsAtomsWithFixedFields) {
    TempDir dir;
    PdfBuilder pdf;
    auto& page = pdf.add_page(400, 300);
    page.text("R12.5", {50, 50}, 10);
    page.text("40", {50, 100}, 10);
    const fs::path file = dir.path() / u8"图纸 cli.pdf";
    pdf.save(file);
    const std::string f = "'" + path_to_utf8(file) + "'";
    const std::string prefix = "--program-dir '" + path_to_utf8(dir.path()) + "' ";
    int status = 0;
    auto json = nlohmann::json::parse(
        run_cli(prefix + "text " + f + " --page 1 --box 40,35,200,60 --charset 0123456789", &status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(json.size(), 2u);
    std::vector<std::string> keys;
    for (auto it = json[0].begin(); it != json[0].end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(json[0]["value"], "12");
    EXPECT_EQ(json[0]["kind"], "text");
    EXPECT_EQ(json[0]["page"], 0);
    EXPECT_NEAR(json[0]["font_size"].get<double>(), 10.0, 1e-4);
    EXPECT_EQ(json[0].size(), 9u);
    for (const char* k : {"kind", "value", "x", "y", "w", "h", "angle", "page", "font_size"}) {
        EXPECT_TRUE(json[0].contains(k)) << k;
    }
    json = nlohmann::json::parse(
        run_cli(prefix + "text " + f + " --page 1 --box 40,35,200,60 --all-chars", &status));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["value"], "R12.5");
    // The default character set (settings defaults) keeps R, digits and the point.
    json = nlohmann::json::parse(run_cli(prefix + "text " + f + " --page 1 --box 40,35,200,60", &status));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["value"], "R12.5");
    // Exclusion and partial clip.
    json = nlohmann::json::parse(run_cli(
        prefix + "text " + f + " --page 1 --box 40,35,200,110 --all-chars --exclude 40,35,200,60", &status));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["value"], "40");
    json = nlohmann::json::parse(
        run_cli(prefix + "text " + f + " --page 1 --box 40,35,57,110 --all-chars --partial-clip", &status));
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["value"], "R");
    EXPECT_EQ(json[1]["value"], "4");
    // Usage errors exit 2.
    run_cli(prefix + "text " + f + " --page 1", &status);
    EXPECT_EQ(status, 2);
    run_cli(prefix + "text " + f + " --page 1 --box 0,0,1,1 --charset 1 --all-chars", &status);
    EXPECT_EQ(status, 2);
}

} // namespace
} // namespace kestrona
