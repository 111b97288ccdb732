// kestrona-cli lines and library commands, and the symbol side on a real GD&T
// frame from the corpus (SolidWorks: arcs flattened into short lines).
#include <gtest/gtest.h>

#include "tests/core/corpus_support.h"
#include <nlohmann/json.hpp>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/symbols/cell_dividers.h"
#include "core/symbols/line_extraction.h"
#include "process_support.h"
#include "symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"
#include "tests/support/test_paths.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using symbols_test::TempDir;

struct CliResult {
    int exit_code = -1;
    nlohmann::json output;
};

CliResult run_cli(const std::string& args, const TempDir&) {
    const process_test::ProcessResult run = process_test::run_cli_words(args);
    CliResult result;
    result.exit_code = run.exit_code;
    result.output = nlohmann::json::parse(run.out, nullptr, false);
    return result;
}

TEST(LinesCli, SegmentsInBoxWithIds) {
    TempDir dir("lines_cli");
    fixture::PdfBuilder pdf;
    pdf.add_page(fixture::PageSetup::a4_portrait());
    pdf.add_page(fixture::PageSetup::a4_portrait()).rect({100, 100, 200, 150}).line({300, 300}, {310, 310});
    pdf.save(dir / "图纸.pdf");
    const CliResult r =
        run_cli("lines \"" + path_to_utf8(dir / "图纸.pdf") + "\" --page 2 --box 210,160,90,90", dir);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output["page"], 1);
    EXPECT_EQ(r.output["box"], nlohmann::json({90.0, 90.0, 210.0, 160.0}));
    EXPECT_EQ(r.output["count"], 4);
    ASSERT_EQ(r.output["lines"].size(), 4u);
    EXPECT_EQ(r.output["lines"][3]["lid"], 3);
    EXPECT_NEAR(r.output["lines"][0]["p1"][0].get<double>(), 100.0, 1e-3);
    EXPECT_NEAR(r.output["lines"][0]["p2"][0].get<double>(), 200.0, 1e-3);
    EXPECT_EQ(run_cli("lines \"" + path_to_utf8(dir / "图纸.pdf") + "\" --page 3", dir).exit_code, 2);
}

TEST(LibraryCli, StatusAndBuildExitCodes) {
    TempDir dir("lines_cli");
    const fs::path root = dir / "lib";
    symbols_test::write_file(root / "config.ini", "[直径]\n符号=φ\n文件夹=直径\n");
    const CliResult status = run_cli("library status --root \"" + path_to_utf8(root) + "\"", dir);
    ASSERT_EQ(status.exit_code, 0);
    ASSERT_EQ(status.output["symbols"].size(), 1u);
    EXPECT_EQ(status.output["symbols"][0]["status"], "文件夹不存在");
    EXPECT_EQ(status.output["symbols"][0]["variant_count"], 0);
    EXPECT_EQ(status.output["summary"], "尚未构建 symbols.json");
    const CliResult build = run_cli("library build --root \"" + path_to_utf8(root) + "\"", dir);
    EXPECT_EQ(build.exit_code, 1);
    EXPECT_EQ(build.output["success"], false);
    EXPECT_EQ(build.output["message"], "没有成功构建任何符号。\n「φ」：文件夹不存在 (直径)");
    // Without --root the program folder's library is used.
    const CliResult fallback =
        run_cli("--program-dir \"" + path_to_utf8(dir.path()) + "\" library status", dir);
    ASSERT_EQ(fallback.exit_code, 0);
    EXPECT_EQ(fallback.output["root"], path_to_utf8(dir.path() / path_from_utf8(SYMBOL_LIBRARY_DIR_NAME)));
}

// The pulley drawing's frame (three cells: flattened symbol circle, ⌀ with "0,02",
// datum A) yields its two inner dividers from the real line work.
TEST(CorpusFrame, PulleyFrameDividers) {
    const fs::path file =
        fs::path(kestrona::test_paths::corpus_dir()) / "pulley-gdt-stacked-tol-solidworks2017-a4.pdf";
    KESTRONA_REQUIRE_CORPUS_FILE(file);
    const pdf::Document doc = pdf::Document::open(file);
    const BBox box{320, 85, 420, 120};
    std::vector<LineSegment> lines = extract_lines_fully_in_bbox(pdf::PageCapture(doc, 0), box);
    ASSERT_GT(lines.size(), 100u); // circles come as many short straight lines, not curves
    assign_line_ids(lines);
    const CellDividerResult d = detect_cell_divider_symbols(box, lines, {}, "丨", 0, 1.0);
    ASSERT_EQ(d.atoms.size(), 2u);
    EXPECT_NEAR(d.atoms[0].x, 345.6, 0.1);
    EXPECT_NEAR(d.atoms[1].x, 396.0, 0.1);
    EXPECT_NEAR(d.atoms[0].font_size, 19.8, 0.1);
}

} // namespace
} // namespace kestrona
