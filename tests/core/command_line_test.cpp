// Command lines and console output as UTF-8: the UTF-16 conversion, and kestrona-cli
// run as a separate process with Chinese file and folder names in its arguments
// (on Windows these arrive through the UTF-16 command line), printing UTF-8 JSON with
// LF line ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/common/command_line.h"
#include "core/common/program_folders.h"
#include "core/symbols/library_config.h"
#include "core/symbols/sample_writing.h"
#include "tests/core/process_support.h"
#include "tests/core/symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Utf16Case {
    std::u16string utf16;
    std::string utf8;
};

TEST(CommandLine, Utf16BecomesUtf8) {
    const std::vector<Utf16Case> cases = {
        {u"", ""},
        {u"info", "info"},
        {u"图纸-测试.pdf", "\xE5\x9B\xBE\xE7\xBA\xB8-\xE6\xB5\x8B\xE8\xAF\x95.pdf"},
        {u"\u00D8\u00B1\u2300", "\xC3\x98\xC2\xB1\xE2\x8C\x80"}, // two- and three-byte forms
        {u"\U0001D538x", "\xF0\x9D\x94\xB8x"},                   // a surrogate pair
        {std::u16string(1, char16_t(0xD800)) + u"a", "\xEF\xBF\xBD"
                                                     "a"},     // lone high surrogate
        {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"}, // lone low surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.utf8;
    }
}

// Catches arguments read in the local code page ("cannot open ??-??.pdf" on Windows)
// and console output with CRLF line ends or in another encoding.
TEST(CommandLine, CliOpensAChineseFileNameAndPrintsUtf8) {
    const fixture::TempFolder dir("kestrona-命令行");
    const fs::path pdf = dir / "图纸-测试.pdf";
    fixture::PdfBuilder builder;
    builder.add_page(fixture::PageSetup::a4_landscape()).text("Ø12", {100, 100}, 10);
    builder.save(pdf);
    const fs::path program = dir / "程序目录";
    const auto run =
        process_test::run_cli({"--program-dir", path_to_utf8(program), "info", path_to_utf8(pdf)});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "line ends must be LF";
    const Json info = Json::parse(run.out);
    EXPECT_EQ(info["file"], path_to_utf8(pdf));
    EXPECT_EQ(info["page_count"], 1);
    EXPECT_NEAR(info["pages"][0]["width"].get<double>(), 841.89, 0.01);

    const auto text =
        process_test::run_cli({"--program-dir", path_to_utf8(program), "text", path_to_utf8(pdf), "--page",
                               "1", "--box", "90,85,140,105", "--all-chars"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(Json::parse(text.out).at(0).at("value"), "Ø12");

    const auto missing = process_test::run_cli({"info", path_to_utf8(dir / "没有-这个.pdf")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("没有-这个.pdf"), std::string::npos) << missing.err;
}

// Catches symbol folders whose UTF-8 names are turned into paths in the local code
// page: the folder "直径" is then not found ("文件夹不存在").
TEST(CommandLine, CliLibraryStatusFindsAChineseSymbolFolder) {
    const fixture::TempFolder dir("kestrona-符号");
    const fs::path root = dir / "符号库";
    write_lines_to_tight_sample_pdf({symbols_test::seg(0, 0, 10, 0), symbols_test::seg(0, 0, 0, 5)},
                                    root / path_from_utf8("直径") / path_from_utf8("样本1.pdf"));
    save_library_config(
        root, {{SymbolConfigEntry{"⌀", "直径", "直径"}, SymbolConfigEntry{"⊥", "垂直度", "垂直度"}}});
    const auto status = process_test::run_cli({"library", "status", "--root", path_to_utf8(root)});
    ASSERT_EQ(status.exit_code, 0) << status.err;
    const Json rows = Json::parse(status.out).at("symbols");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["folder"], "直径");
    EXPECT_EQ(rows[0]["status"], "未构建");
    EXPECT_EQ(rows[1]["status"], "文件夹不存在");

    const auto build = process_test::run_cli({"library", "build", "--root", path_to_utf8(root)});
    ASSERT_EQ(build.exit_code, 0) << build.out << build.err;
    const auto after = process_test::run_cli({"library", "status", "--root", path_to_utf8(root)});
    EXPECT_EQ(Json::parse(after.out).at("symbols").at(0).at("status"), "正常") << after.out;
}

} // namespace
} // namespace kestrona
