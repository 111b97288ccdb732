// Symbol sample writing: names, de-duplication, tight sample PDFs read back, box
// export failures, and the register/append capture operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/common/program_folders.h"
#include "core/extraction/output_suggestion.h"
#include "core/pdf/document.h"
#include "core/symbols/library_config.h"
#include "core/symbols/line_extraction.h"
#include "core/symbols/sample_writing.h"
#include "symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using symbols_test::error_of;
using symbols_test::same_segments;
using symbols_test::seg;
using symbols_test::TempDir;

// Forbidden characters are dropped, not replaced. Blanks must also be trimmed after that step: " x
// : " without its colon still ends in blanks, yet "x" is expected.
TEST(SampleNames, SanitizedFolderNames) {
    EXPECT_EQ(sanitize_symbol_folder_name("直径:1"), "直径1");
    EXPECT_EQ(sanitize_symbol_folder_name("  <a>|\"b\"?*/\\ "), "ab");
    EXPECT_EQ(sanitize_symbol_folder_name(" x : "), "x");
    // A name may vanish completely. register_new_symbol answers such a name with a message of its
    // own, see the name_only_forbidden_chars case below.
    EXPECT_EQ(sanitize_symbol_folder_name("::**"), "");
}

TEST(SampleNames, NextFreeNumberFillsGaps) {
    TempDir dir("sample");
    const fs::path folder = dir / "新/直径";
    EXPECT_EQ(next_sample_pdf_path(folder), folder / path_from_utf8("样本1.pdf"));
    // Asking for a path has a side effect: it creates the folder, missing parents included, but
    // not the sample file.
    EXPECT_TRUE(fs::is_directory(folder));
    for (const char* name : {"样本1.pdf", "样本3.pdf", "样本x.pdf", "a样本2.pdf"}) {
        symbols_test::write_file(folder / path_from_utf8(name), "x");
    }
    // Numbers 1 and 3 are taken; "样本x.pdf" has no number and "a样本2.pdf" has a prefix, so neither
    // occupies one. The lowest gap is 2.
    EXPECT_EQ(next_sample_pdf_path(folder), folder / path_from_utf8("样本2.pdf"));
    // The extension counts in either case. Otherwise 2 would be offered again, which names the
    // same file on a file system that ignores case.
    symbols_test::write_file(folder / path_from_utf8("样本2.PDF"), "x");
    EXPECT_EQ(next_sample_pdf_path(folder), folder / path_from_utf8("样本4.pdf"));
}

// Of the five inputs the second is the first reversed, the third differs from it by 0.000001 and
// the fifth repeats it, so these three go. The fourth is 0.00002 away and stays.
TEST(SampleWriting, DedupeKeepsFirstOfEachUnorderedPair) {
    const auto out = dedupe_line_segments(
        {seg(0, 0, 1, 1), seg(1, 1, 0, 0), seg(0, 0, 1.000001, 1), seg(0, 0, 1.00002, 1), seg(0, 0, 1, 1)});
    EXPECT_TRUE(same_segments(out, {seg(0, 0, 1, 1), seg(0, 0, 1.00002, 1)}, 0.0));
}

// Round trip: the page is the tight extent, segments translated to its corner, each
// written once and read back in order and direction.
TEST(SampleWriting, TightSampleReadsBack) {
    TempDir dir("sample");
    const fs::path path = dir / "a/样本1.pdf";
    // The extent runs from (100, 190) to (130, 210.25), so 100 is taken from x and 190 from y:
    // (115.5, 210.25) becomes (15.5, 20.25). Of the four segments one is a reversed copy and one a
    // plain copy, which leaves two.
    const int n = write_lines_to_tight_sample_pdf({seg(100, 200, 130, 200), seg(130, 200, 100, 200),
                                                   seg(115.5, 190, 115.5, 210.25), seg(100, 200, 130, 200)},
                                                  path);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(
        same_segments(extract_lines_from_pdf(path), {seg(0, 10, 30, 10), seg(15.5, 0, 15.5, 20.25)}, 1e-4));
    const pdf::Document doc = pdf::Document::open(path);
    EXPECT_EQ(doc.page_count(), 1);
    EXPECT_NEAR(doc.page_rect(0).width(), 30.0, 1e-4);
    EXPECT_NEAR(doc.page_rect(0).height(), 20.25, 1e-4);
}

// A level stroke has an extent of zero height, so the page height is raised to 1 pt. The stroke
// itself still moves to the corner and lies at y = 0.
TEST(SampleWriting, SingleHorizontalStrokeGivesOnePointHighPage) {
    TempDir dir("sample");
    write_lines_to_tight_sample_pdf({seg(10, 50, 40, 50)}, dir / "h.pdf");
    const pdf::Document doc = pdf::Document::open(dir / "h.pdf");
    EXPECT_NEAR(doc.page_rect(0).height(), 1.0, 1e-6);
    EXPECT_TRUE(same_segments(extract_lines_from_pdf(dir / "h.pdf"), {seg(0, 0, 30, 0)}, 1e-4));
}

// Segments that collapse when saved (closer than the file's precision) fail the
// check, and the unverifiable file is deleted.
TEST(SampleWriting, CountMismatchDeletesTheFile) {
    TempDir dir("sample");
    const fs::path path = dir / "bad.pdf";
    // The end points are 0.00001 apart: enough to pass de-duplication as two segments, too little
    // to stay apart in the file. The count is compared after saving, so the file already exists
    // when the check fails and has to be removed again.
    EXPECT_EQ(error_of([&] {
                  write_lines_to_tight_sample_pdf({seg(0, 0, 1000.00001, 5), seg(0, 0, 1000.00002, 5)}, path);
              }),
              "样本 PDF 线段数异常（提取 2 条，保存后 1 条）");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(error_of([&] { write_lines_to_tight_sample_pdf({}, path); }), "未提取到矢量线段");
}

// Gives the capture tests a drawing with a small symbol, one of whose two strokes is drawn twice,
// and a separate 40 pt line. The box around the symbol therefore holds three drawn lines but two
// distinct segments, and the tests use that difference to tell counting from exporting.
class Capture : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.line({100, 110}, {110, 110}).line({105, 100}, {105, 110});
        page.line({100, 110}, {110, 110}); // drawn twice
        page.line({300, 300}, {340, 300});
        pdf.save(dir_ / "drawing.pdf");
        doc_ = std::make_unique<pdf::Document>(pdf::Document::open(dir_ / "drawing.pdf"));
        root_ = dir_ / "符号库";
    }
    // Members are destroyed in reverse order, so the open document goes before the folder holding
    // its file.
    TempDir dir_{"sample"};
    std::unique_ptr<pdf::Document> doc_;
    fs::path root_;
    // Leaves 5 pt around the symbol, which spans 100 to 110 in both directions.
    const BBox symbol_box_{95, 95, 115, 115};
};

TEST_F(Capture, ExportFailures) {
    EXPECT_EQ(error_of([&] {
                  // One short side is enough for a refusal: this box is 40 pt high but only 0.5 pt
                  // wide.
                  export_bbox_to_sample_pdf(*doc_, 0, {10, 10, 10.5, 50}, dir_ / "x.pdf");
              }),
              "框选区域过小");
    EXPECT_EQ(error_of([&] {
                  export_bbox_to_sample_pdf(*doc_, 0, {10, 10, 50, 50}, dir_ / "x.pdf");
              }),
              "框选区域内未提取到矢量线段，请重新框选");
    EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
    // Corners given in any order.
    export_bbox_to_sample_pdf(*doc_, 0, {115, 115, 95, 95}, dir_ / "x.pdf");
    // Two, not three: the stroke drawn twice is written once.
    EXPECT_EQ(extract_lines_from_pdf(dir_ / "x.pdf").size(), 2u);
}

TEST_F(Capture, RegisterNewSymbolWritesSampleAndRow) {
    // Both texts are cleaned before use: " ⊥ " is stored as "⊥", and "垂直:度" loses its colon and
    // serves as symbol name and folder name alike.
    const LibraryOutcome out =
        register_new_symbol(root_, " ⊥ ", "垂直:度", *doc_, 0, symbol_box_, "drawing.pdf");
    ASSERT_TRUE(out.success) << out.message;
    EXPECT_EQ(out.message, "已添加符号「⊥」到 垂直度/\n样本：垂直度/样本1.pdf");
    EXPECT_EQ(extract_lines_from_pdf(root_ / path_from_utf8("垂直度/样本1.pdf")).size(), 2u);
    const LibraryConfig config = load_library_config(root_);
    ASSERT_EQ(config.symbols.size(), 1u);
    EXPECT_EQ(config.symbols[0], (SymbolConfigEntry{"⊥", "垂直度", "垂直度", true, "template"}));

    // Appending finds the folder through the existing row and takes the next free number there, so
    // the second sample becomes 样本2.pdf.
    const LibraryOutcome again = append_symbol_sample(root_, "⊥", *doc_, 0, symbol_box_, "drawing.pdf");
    ASSERT_TRUE(again.success) << again.message;
    EXPECT_EQ(again.message, "已追加样本到符号「⊥」（垂直度/）\n样本：垂直度/样本2.pdf");
    // An appended sample is just one more file in the folder; the configuration stays as it was.
    EXPECT_EQ(load_library_config(root_), config);
}

// A symbol name that names no folder below the library ("..", ".", "built") is
// refused before anything is written: no sample lands beside or above the library.
// Catches: the sample written to the program folder first and the row refused after.
TEST_F(Capture, NameThatLeavesTheLibraryWritesNothing) {
    for (const char* name : {"..", ".", "built"}) {
        const LibraryOutcome out =
            register_new_symbol(root_, "⊥", name, *doc_, 0, symbol_box_, "drawing.pdf");
        EXPECT_FALSE(out.success) << name;
        EXPECT_EQ(out.message, std::string("样本文件夹「") + name + "」无效，请换一个符号名称") << name;
    }
    // The three checks follow the three names: ".." would put the sample into the folder above the
    // library, "." into the library itself and "built" into its subfolder of that name.
    EXPECT_FALSE(fs::exists(dir_.path() / path_from_utf8("样本1.pdf")));
    EXPECT_FALSE(fs::exists(root_ / path_from_utf8("样本1.pdf")));
    EXPECT_FALSE(fs::exists(root_ / "built" / path_from_utf8("样本1.pdf")));
    EXPECT_TRUE(load_library_config(root_).symbols.empty());
}

// One refused call with the exact message it must return. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique in the list.
struct RefusalCase {
    const char* name;
    std::function<LibraryOutcome(const fs::path&, const pdf::Document&)> call;
    std::string message;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from Capture.
class CaptureRefusals : public Capture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CaptureRefusals, ReportMessageAndAddNoRow) {
    // The cases depend on these rows: φ is disabled but still blocks a new φ, 丨 is a rule row that
    // takes no samples, and ∥ owns the folder 平行. Changing a row can make a case fail for another
    // reason than the one it names.
    save_library_config(root_, {{{"φ", "直径", "直径", false, "template"},
                                 {"丨", "", "", true, "cell_divider"},
                                 {"∥", "", "平行", true, "template"}}});
    const LibraryOutcome out = GetParam().call(root_, *doc_);
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.message, GetParam().message);
    EXPECT_EQ(load_library_config(root_).symbols.size(), 3u);
}

// Same numbers as symbol_box_, repeated because the lambdas below are not members of the fixture
// and cannot reach it.
const BBox BOX{95, 95, 115, 115};

INSTANTIATE_TEST_SUITE_P(
    Sample, CaptureRefusals,
    ::testing::Values(
        RefusalCase{"empty_output",
                    [](auto& r, auto& d) { return register_new_symbol(r, "  ", "x", d, 0, BOX, ""); },
                    "输出内容不能为空"},
        RefusalCase{"existing_even_disabled",
                    [](auto& r, auto& d) { return register_new_symbol(r, "φ", "x", d, 0, BOX, ""); },
                    "输出符号「φ」已存在，请使用「添加样本」。"},
        RefusalCase{"name_only_forbidden_chars",
                    [](auto& r, auto& d) { return register_new_symbol(r, "⊥", " :?* ", d, 0, BOX, ""); },
                    "请填写符号名称"},
        RefusalCase{"folder_of_other_symbol",
                    [](auto& r, auto& d) { return register_new_symbol(r, "⊥", "平行", d, 0, BOX, ""); },
                    "文件夹「平行」已被符号「∥」使用，请换一个符号名称"},
        RefusalCase{"empty_box",
                    [](auto& r, auto& d) {
                        // Output and name are acceptable here, so the call gets as far as reading
                        // the lines, and the refusal has to leave no row behind.
                        return register_new_symbol(r, "⊥", "垂直", d, 0, {0, 0, 50, 50}, "");
                    },
                    "框选区域内未提取到矢量线段，请重新框选"},
        RefusalCase{"append_empty",
                    [](auto& r, auto& d) { return append_symbol_sample(r, "", d, 0, BOX, ""); },
                    "输出符号不能为空"},
        RefusalCase{"append_unknown",
                    [](auto& r, auto& d) { return append_symbol_sample(r, "⊥", d, 0, BOX, ""); },
                    "符号「⊥」不存在，请使用「添加新符号」。"},
        RefusalCase{"append_rule_row",
                    [](auto& r, auto& d) { return append_symbol_sample(r, "丨", d, 0, BOX, ""); },
                    "符号「丨」为规则型，不能添加 PDF 样本。"},
        RefusalCase{"append_small_box",
                    [](auto& r, auto& d) {
                        // ∥ is a template row and passes the row checks; the box, 0.5 pt wide, is
                        // what stops the call.
                        return append_symbol_sample(r, "∥", d, 0, {1, 1, 1.5, 9}, "");
                    },
                    "框选区域过小"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Capture, PanelHelpersCountAndPreview) {
    EXPECT_EQ(count_lines_in_bbox(*doc_, 0, {115, 115, 95, 95}), 3); // not de-duplicated
    // A box without lines gives no image at all, not an empty one.
    EXPECT_FALSE(render_lines_preview(*doc_, 0, {0, 0, 50, 50}));
    const auto image = render_lines_preview(*doc_, 0, symbol_box_);
    ASSERT_TRUE(image);
    // 10 x 10 pt symbol: zoom min(24, 24, 8) = 8 → 80 x 80 pixels, with black ink.
    EXPECT_EQ(image->width, 80);
    EXPECT_EQ(image->height, 80);
    EXPECT_NE(std::find(image->pixels.begin(), image->pixels.end(), 0), image->pixels.end());
    // At the zoom cap of 8 the 40 pt line would be 320 pixels wide. The limit of 240 lowers the
    // zoom to 6, so this case tests the limit and the one above tests the cap.
    const auto line = render_lines_preview(*doc_, 0, {290, 290, 350, 310}, 240);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->width, 240); // 40 x 1 pt: zoom min(6, 240, 8) = 6
}

// The capture panel's suggestion: the box's text in reading order, one space
// between lines; nothing for a box without text.
TEST(CapturePanel, SuggestsTheBoxText) {
    TempDir dir("sample");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    // B is written before A on purpose: the result must follow position on the page, not drawing
    // order. C lies 20 pt lower and forms the second line.
    page.text("B", {130, 100}, 10).text("A", {100, 100}, 10).text("C", {100, 120}, 10);
    pdf.save(dir / "t.pdf");
    const pdf::Document doc = pdf::Document::open(dir / "t.pdf");
    EXPECT_EQ(suggest_output_text(doc, 0, {90, 85, 150, 125}, std::nullopt), "AB C");
    // The optional text names the characters to keep. B is dropped, and the space between the
    // lines remains.
    EXPECT_EQ(suggest_output_text(doc, 0, {90, 85, 150, 125}, std::string("AC")), "A C");
    EXPECT_EQ(suggest_output_text(doc, 0, {300, 300, 350, 350}, std::nullopt), "");
}

} // namespace
} // namespace kestrona
