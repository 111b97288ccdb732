// Symbol library store and build: configuration files (JSON, config.ini mirror and
// fallback), validation messages, sample folders, the build, row status and summary,
// and lenient reading of malformed files.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "core/common/program_folders.h"
#include "core/pdf/pdf_error.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "core/symbols/sample_writing.h"
#include "symbols_test_support.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using symbols_test::error_of;
using symbols_test::read_file;
using symbols_test::seg;
using symbols_test::TempDir;
using symbols_test::write_file;

// The defaults describe an enabled template row, so a test spells out only what differs from that.
// The texts are stored exactly as given, so any trimming, slash change or name fill-in seen in a
// result was done by the library.
SymbolConfigEntry row(std::string ch, std::string name, std::string folder, bool enabled = true,
                      std::string mode = "template") {
    return {std::move(ch), std::move(name), std::move(folder), enabled, std::move(mode)};
}

// A sample PDF with an L shape (two segments) below root/folder.
void add_sample(const fs::path& root, const std::string& folder, const std::string& file,
                double size = 10.0) {
    // The vertical arm is half the horizontal one, so each sample has an aspect ratio of 2.0
    // whatever its size. Tests vary the size to tell samples apart by their measured width while
    // the scaled shape stays the same.
    write_lines_to_tight_sample_pdf({seg(0, 0, size, 0), seg(0, 0, 0, size / 2)},
                                    root / path_from_utf8(folder) / path_from_utf8(file));
}

// Both files are compared byte for byte, so a change in indentation, key order, line ends or the
// header text fails here.
TEST(LibraryConfig, SavedFilesHaveTheFixedFormat) {
    TempDir dir("kestrona_library");
    const fs::path root = dir / "符号库";
    // Each row exercises one normalisation: the spaces around φ go and the backslash becomes a
    // slash, the empty name takes the folder text, and the row without a character is dropped
    // without an error.
    LibraryConfig config{{row(" φ ", "直径", "a\\b"), row("⊥", "", "垂直", false), row("", "dropped", "x")}};
    // The test never creates root itself, so saving has to create the folder before writing into
    // it.
    EXPECT_EQ(save_library_config(root, config), root / "library_config.json");
    EXPECT_EQ(read_file(root / "library_config.json"),
              "{\n  \"symbols\": [\n    {\n      \"char\": \"φ\",\n      \"name\": \"直径\",\n      "
              "\"folder\": \"a/b\",\n"
              "      \"enabled\": true,\n      \"match_mode\": \"template\"\n    },\n    {\n      \"char\": "
              "\"⊥\",\n"
              "      \"name\": \"垂直\",\n      \"folder\": \"垂直\",\n      \"enabled\": false,\n"
              "      \"match_mode\": \"template\"\n    }\n  ]\n}\n");
    // The mirror has no key for the match mode, so a row read back from it can only get the
    // default one. The section header is the filled-in name, which is why the second row appears
    // under its folder text.
    EXPECT_EQ(
        read_file(root / "config.ini"),
        "# 由应用根据 library_config.json 自动生成，请勿手工编辑。\n# 文件夹路径相对于本文件所在目录。\n\n"
        "[直径]\n符号=φ\n文件夹=a/b\n启用=1\n\n[垂直]\n符号=⊥\n文件夹=垂直\n启用=0\n\n");
    // Loading gives back the normalised rows, not the ones passed to the save.
    const LibraryConfig loaded = load_library_config(root);
    ASSERT_EQ(loaded.symbols.size(), 2u);
    EXPECT_EQ(loaded.symbols[0], row("φ", "直径", "a/b"));
    EXPECT_EQ(loaded.symbols[1], row("⊥", "垂直", "垂直", false));
}

// Without a usable JSON file the mirror is read; a missing JSON is recreated at once,
// one that is there but cannot be read is left exactly as it is (it may hold rows
// the mirror cannot, such as rule rows).
TEST(LibraryConfig, FallsBackToConfigIniAndRecreatesJson) {
    for (const char* broken : {"", "{\"symbols\": [", "[1, 2]", "\xff\xfe garbage"}) {
        TempDir dir("kestrona_library");
        const fs::path root = dir.path();
        // The pass that writes no file covers the missing JSON. The others leave behind a
        // truncated object, valid JSON whose top level is a list, and bytes that are not UTF-8.
        if (*broken) {
            write_file(root / "library_config.json", broken);
        }
        // Four sections give three rows because the one without 符号 is skipped. Spaces around the
        // equals sign and the value are ignored, Yes counts as on regardless of case, and a
        // section without 启用 is enabled.
        write_file(
            root / "config.ini",
            "# comment\n; other comment\n[直径]\n符号 = φ \n文件夹=直径\n启用= Yes\n\n"
            "[关]\n符号=⊥\n文件夹=垂直\n启用=no\n[缺符号]\n文件夹=x\n[默认启用]\n符号=∥\n文件夹=平行\n");
        const LibraryConfig config = load_library_config(root);
        ASSERT_EQ(config.symbols.size(), 3u) << broken;
        EXPECT_EQ(config.symbols[0], row("φ", "直径", "直径"));
        EXPECT_EQ(config.symbols[1], row("⊥", "关", "垂直", false));
        EXPECT_EQ(config.symbols[2], row("∥", "默认启用", "平行"));
        if (*broken) {
            EXPECT_EQ(read_file(root / "library_config.json"), broken);
        } else {
            EXPECT_NE(read_file(root / "library_config.json").find("\"char\": \"∥\""), std::string::npos);
        }
    }
}

// Rows read from the mirror are validated during the load, so a duplicate throws instead of
// returning a config. Rows are counted from 1, which makes section b row 2.
TEST(LibraryConfig, FallbackRowsFailingValidationFailTheLoad) {
    TempDir dir("kestrona_library");
    write_file(dir / "config.ini", "[a]\n符号=φ\n文件夹=x\n[b]\n符号=φ\n文件夹=y\n");
    EXPECT_EQ(error_of([&] { load_library_config(dir.path()); }), "第 2 行：符号「φ」重复");
}

TEST(LibraryConfig, LenientJsonReading) {
    TempDir dir("kestrona_library");
    // Only the four objects among the six elements become rows. Numbers keep their written text,
    // so 1.50 does not turn into 1.5, null reads as empty and true as the word. For enabled, 0 and
    // an empty list are false and a missing key is true. Nothing is validated here, so rows with
    // an empty folder or character load too.
    write_file(dir / "library_config.json",
               R"({"symbols": [1, "x", {"char": 1.50, "name": null, "folder": true, "enabled": 0},
                   {"char": "⌀", "enabled": "no"}, {"char": 7, "enabled": [], "match_mode": "cell_divider"}, {}]})");
    const LibraryConfig config = load_library_config(dir.path());
    ASSERT_EQ(config.symbols.size(), 4u);
    EXPECT_EQ(config.symbols[0], row("1.50", "", "true", false));
    EXPECT_EQ(config.symbols[1], row("⌀", "", "", true)); // a non-empty text is true
    EXPECT_EQ(config.symbols[2], row("7", "", "", false, "cell_divider"));
    EXPECT_EQ(config.symbols[3], row("", "", "", true));
    // A symbols value that is not a list, or no such key at all, gives an empty config and no
    // exception.
    write_file(dir / "library_config.json", R"({"symbols": {"char": "φ"}})");
    EXPECT_TRUE(load_library_config(dir.path()).symbols.empty());
    write_file(dir / "library_config.json", R"({"other": []})");
    EXPECT_TRUE(load_library_config(dir.path()).symbols.empty());
}

// The name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores. The messages are listed in the order validation reports them, and an empty list
// means the rows are valid.
struct ValidationCase {
    const char* name;
    std::vector<SymbolConfigEntry> rows;
    std::vector<std::string> messages;
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

// Rows go straight to validation here, without the dropping of blank rows that saving does first.
// That is why a blank character is an error in this test but disappears silently in a save.
TEST_P(Validation, Messages) {
    EXPECT_EQ(validate_symbols(GetParam().rows), GetParam().messages);
}

// One row can yield several messages, since checking goes on after the first fault. Folders are
// compared after slash conversion, so p\q and p/q collide. Two dots are refused anywhere in the
// path, even inside a name such as a..b. A rule row may leave its folder empty, but a folder it
// does name must still be unique.
INSTANTIATE_TEST_SUITE_P(
    Library, Validation,
    ::testing::Values(
        ValidationCase{"valid", {row("φ", "", "直径"), row("丨", "", "", true, "cell_divider")}, {}},
        ValidationCase{"empty_char", {row("  ", "n", "f")}, {"第 1 行：符号不能为空"}},
        ValidationCase{"duplicate_char_goes_on",
                       {row("φ", "", "a"), row("φ", "", "a")},
                       {"第 2 行：符号「φ」重复", "第 2 行：文件夹「a」重复"}},
        ValidationCase{"empty_folder", {row("φ", "", " ")}, {"第 1 行：样本文件夹不能为空"}},
        ValidationCase{"parent_escape", {row("a", "", "..\\x")}, {"第 1 行：文件夹路径无效"}},
        ValidationCase{"absolute", {row("a", "", "/x")}, {"第 1 行：文件夹路径无效"}},
        ValidationCase{"inner_parent", {row("a", "", "x/../y")}, {"第 1 行：文件夹路径无效"}},
        ValidationCase{"double_dot_in_name", {row("a", "", "a..b")}, {"第 1 行：文件夹路径无效"}},
        ValidationCase{"rule_row_folder_checked",
                       {row("a", "", "x"), row("b", "", "x", true, "cell_divider")},
                       {"第 2 行：文件夹「x」重复"}},
        ValidationCase{"backslash_folder_same_as_slash",
                       {row("a", "", "p\\q"), row("b", "", "p/q")},
                       {"第 2 行：文件夹「p/q」重复"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank rows are dropped before validation, so the third row passed in is reported as row 2.
// Validation comes before any writing, so neither file may appear.
TEST(LibraryConfig, SaveRejectsInvalidRowsAndWritesNothing) {
    TempDir dir("kestrona_library");
    EXPECT_EQ(error_of([&] {
                  save_library_config(dir.path(), {{row("φ", "", "a"), row("", "", "b"), row("φ", "", "c")}});
              }),
              "第 2 行：符号「φ」重复");
    EXPECT_FALSE(fs::exists(dir / "library_config.json"));
    EXPECT_FALSE(fs::exists(dir / "config.ini"));
}

TEST(LibraryConfig, LookupsOverNormalisedRows) {
    TempDir dir("kestrona_library");
    // The four rows cover the ways into and out of the enabled list: a disabled row and a rule row
    // are both left out, and the remaining two keep their configured order.
    save_library_config(dir.path(), {{row("φ", "直径", "d"), row("⊥", "", "p", false),
                                      row("丨", "", "", true, "cell_divider"), row("∥", "", "par")}});
    const LibraryConfig config = load_library_config(dir.path());
    EXPECT_EQ(find_symbol_entry(config, " ⊥ ")->folder, "p");
    EXPECT_FALSE(find_symbol_entry(config, ""));
    EXPECT_FALSE(find_symbol_entry(config, "x"));
    EXPECT_EQ(enabled_symbols_in_order(dir.path()), (std::vector<std::string>{"φ", "∥"}));
    // Old and new rows are matched by folder. The same folder d going from φ to ⌀ is a change, a
    // new name alone is not, and a different character in a different folder does not count
    // either.
    EXPECT_TRUE(template_output_chars_changed({row("φ", "", "d")}, {row("⌀", "", "d")}));
    EXPECT_FALSE(template_output_chars_changed({row("φ", "a", "d")}, {row("φ", "b", "d")}));
    EXPECT_FALSE(template_output_chars_changed({row("φ", "", "d")}, {row("⌀", "", "e")}));
}

TEST(SampleFolders, ResolveOnlyBelowTheRoot) {
    TempDir dir("kestrona_library");
    // Expected paths are built from the resolved root, so both sides of each comparison have the
    // same form.
    const fs::path root = resolve_library_root(dir.path());
    EXPECT_EQ(resolve_symbol_sample_folder(root, " /直径/ "), root / path_from_utf8("直径"));
    EXPECT_EQ(resolve_symbol_sample_folder(root, "a\\b"), root / "a" / "b");
    // These name the root itself, something that leaves it, or the built folder that holds
    // symbols.json. Since ./built is refused as well, a leading dot does not hide the reserved
    // name. Deletion refuses the parent folder too, which keeps it from removing anything outside
    // the library.
    for (const char* bad : {"", "/", ".", "..", "a/../b", "built", "built/x", "./built"}) {
        EXPECT_FALSE(resolve_symbol_sample_folder(root, bad)) << bad;
    }
    // The folder is filled first to show that deletion removes contents as well. The second call
    // returns false because nothing is left to delete.
    write_file(root / u8"直径" / u8"样本1.pdf", "x");
    EXPECT_TRUE(delete_symbol_sample_folder(root, "直径"));
    EXPECT_FALSE(fs::exists(root / path_from_utf8("直径")));
    EXPECT_FALSE(delete_symbol_sample_folder(root, "直径"));
    EXPECT_FALSE(delete_symbol_sample_folder(root, ".."));
}

// Names are compared as text without regard to case, not as numbers: a comes before B, and 样本10
// before 样本2. The extension matches in either case, while the text file and the directory named
// sub.pdf are left out.
TEST(SampleFolders, SamplesOrderedCaseInsensitively) {
    TempDir dir("kestrona_library");
    for (const char* name : {"样本2.pdf", "样本10.pdf", "样本1.PDF", "notes.txt", "B.pdf", "a.pdf"}) {
        write_file(dir / name, "x");
    }
    fs::create_directories(dir / "sub.pdf");
    std::vector<std::string> names;
    for (const fs::path& p : list_sample_pdfs(dir.path())) {
        names.push_back(path_to_utf8(p.filename()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.pdf", "B.pdf", "样本1.PDF", "样本10.pdf", "样本2.pdf"}));
}

// A folder with no configuration loads as an empty config, and a build with nothing to do reports
// failure through the outcome instead of throwing.
TEST(LibraryBuild, EmptyRootFails) {
    TempDir dir("kestrona_library");
    EXPECT_TRUE(load_library_config(dir.path()).symbols.empty());
    EXPECT_EQ(format_built_summary(dir.path()), "尚未构建 symbols.json");
    const LibraryOutcome outcome = rebuild_symbol_library(dir.path());
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, "没有成功构建任何符号。\n请检查符号配置与样本 PDF。");
}

TEST(LibraryBuild, BuildsVariantsInSampleOrderWithStatusAndSummary) {
    TempDir dir("kestrona_library");
    const fs::path root = dir.path();
    add_sample(root, "直径", "样本1.pdf", 10);
    add_sample(root, "直径", "样本2.pdf", 20);
    add_sample(root, "直径", "样本10.pdf", 30);
    // Only φ can be built. ⊥ has no folder and ∥ has an empty one, so both appear as skipped,
    // whereas the rule row and the disabled row are not mentioned at all. Skipped rows do not make
    // the build fail.
    save_library_config(root, {{row("φ", "直径", "直径"), row("⊥", "", "垂直"), row("∥", "", "空"),
                                row("丨", "", "", true, "cell_divider"), row("x", "", "关", false)}});
    fs::create_directories(root / path_from_utf8("空"));
    const LibraryOutcome outcome = rebuild_symbol_library(root);
    ASSERT_TRUE(outcome.success) << outcome.message;
    // The timestamp varies from run to run, so it is matched by pattern. The whole message must
    // match, and the parentheses are escaped because they are literal text in it.
    EXPECT_TRUE(std::regex_match(
        outcome.message,
        std::regex("符号库重建成功（\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d），共 1 个符号。\n\n已跳过：\n"
                   "「⊥」：文件夹不存在 \\(垂直\\)\n「∥」：文件夹内无 PDF 样本 \\(空\\)")))
        << outcome.message;

    const SymbolLibrary built = load_built_symbols(root);
    ASSERT_EQ(built.size(), 1u);
    const BuiltSymbolEntry& entry = *built[0].second;
    EXPECT_EQ(built[0].first, "φ");
    EXPECT_EQ(entry.name, "直径");
    EXPECT_EQ(entry.variant_count, 3);
    ASSERT_EQ(entry.variants.size(), 3u);
    // Sources are relative to the root with forward slashes. Text order puts 样本10 second, so index
    // 1 below is the sample of size 30.
    EXPECT_EQ(entry.variants[0].source, "直径/样本1.pdf");
    EXPECT_EQ(entry.variants[1].source, "直径/样本10.pdf");
    EXPECT_EQ(entry.variants[2].source, "直径/样本2.pdf");
    // Paths are stored scaled while meta keeps the measured size: 30 by 15 becomes 1 by 0.5, with
    // width 30 and aspect ratio 30 / 15 = 2.0.
    EXPECT_TRUE(
        symbols_test::same_segments(entry.variants[1].paths, {seg(0, 0, 1, 0), seg(0, 0, 0, 0.5)}, 1e-6));
    EXPECT_NEAR(entry.variants[1].meta.width, 30.0, 1e-3);
    EXPECT_EQ(entry.variants[1].meta.line_count, 2);
    EXPECT_EQ(entry.variants[1].meta.aspect_ratio, 2.0);

    // From here on nothing is rebuilt, so each status comes from comparing the folders on disk
    // with the file built above.
    EXPECT_EQ(row_status(root, row("φ", "", "直径")).status, "正常");
    EXPECT_EQ(row_status(root, row("φ", "", "直径")).variant_count, 3);
    EXPECT_EQ(row_status(root, row("⊥", "", "垂直")).status, "文件夹不存在");
    EXPECT_EQ(row_status(root, row("∥", "", "空")).status, "无样本 PDF");
    EXPECT_EQ(row_status(root, row("丨", "", "", true, "cell_divider")).status, "规则识别");
    // A sample is now present, but the built file has no entry for ∥, so its status moves from no
    // samples to not built.
    add_sample(root, "空", "样本1.pdf");
    EXPECT_EQ(row_status(root, row("∥", "", "空")).status, "未构建");
    // The folder now holds four samples against three built variants, which asks for a rebuild.
    // The count stays 3 because it comes from the built file.
    add_sample(root, "直径", "样本3.pdf");
    EXPECT_EQ(row_status(root, row("φ", "", "直径")).status, "需重建");
    EXPECT_EQ(row_status(root, row("φ", "", "直径")).variant_count, 3);
    EXPECT_TRUE(std::regex_match(format_built_summary(root),
                                 std::regex("上次构建：\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  \\|  φ×3")))
        << format_built_summary(root);
}

// A bad sample (degenerate, or not a PDF at all) fails the whole build and leaves
// the previous built file as it was.
TEST(LibraryBuild, BadSampleFailsAndKeepsBuiltFile) {
    TempDir dir("kestrona_library");
    const fs::path root = dir.path();
    add_sample(root, "a", "样本1.pdf");
    // Folder b does not exist yet, so the first build skips ⊥ and succeeds, leaving a file with φ
    // only to compare against.
    save_library_config(root, {{row("φ", "", "a"), row("⊥", "", "b")}});
    ASSERT_TRUE(rebuild_symbol_library(root).success);
    const std::string before = read_file(root / "built" / "symbols.json");

    // A single horizontal line has a bounding box of zero height, so it cannot be scaled. The
    // error stops the whole build even though the sample for φ is still good.
    write_lines_to_tight_sample_pdf({seg(0, 5, 10, 5)}, root / "b" / u8"样本1.pdf");
    EXPECT_EQ(error_of([&] { rebuild_symbol_library(root); }), "degenerate bbox");
    EXPECT_EQ(read_file(root / "built" / "symbols.json"), before);

    fs::remove(root / "b" / path_from_utf8("样本1.pdf"));
    write_file(root / "b" / u8"样本1.pdf", "this is not a PDF");
    // Unlike a missing folder, which is only skipped, an unreadable sample throws out of the
    // rebuild.
    EXPECT_THROW(rebuild_symbol_library(root), pdf::PdfError);
    EXPECT_EQ(read_file(root / "built" / "symbols.json"), before);
    // The sample file exists but the preserved built file has no entry for ⊥.
    EXPECT_EQ(row_status(root, row("⊥", "", "b")).status, "未构建");
}

TEST(LibraryBuild, NothingToBuildKeepsExistingFile) {
    TempDir dir("kestrona_library");
    const fs::path root = dir.path();
    add_sample(root, "a", "样本1.pdf");
    save_library_config(root, {{row("φ", "", "a")}});
    ASSERT_TRUE(rebuild_symbol_library(root).success);
    const std::string before = read_file(root / "built" / "symbols.json");
    // φ is disabled and the folder for ⊥ does not exist, so no row can contribute. The result then
    // depends on whether a built file is already there: with one the call succeeds and leaves it
    // alone, φ included; without one it fails.
    save_library_config(root, {{row("φ", "", "a", false), row("⊥", "", "gone")}});
    const LibraryOutcome outcome = rebuild_symbol_library(root);
    EXPECT_TRUE(outcome.success);
    EXPECT_TRUE(std::regex_match(
        outcome.message,
        std::regex("无模板符号参与构建（[-0-9: ]{19}），已保留现有 symbols.json。\n\n已跳过：\n"
                   "「⊥」：文件夹不存在 \\(gone\\)")))
        << outcome.message;
    EXPECT_EQ(read_file(root / "built" / "symbols.json"), before);

    // With the built file gone the same configuration is a failure, and the message lists the
    // skipped rows in place of the general hint given for an empty root.
    fs::remove(root / "built" / "symbols.json");
    const LibraryOutcome none = rebuild_symbol_library(root);
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.message, "没有成功构建任何符号。\n「⊥」：文件夹不存在 (gone)");
}

TEST(LibraryBuild, InvalidConfigurationRaisesValidationText) {
    TempDir dir("kestrona_library");
    // The file is written by hand because saving would refuse this folder. Reading JSON does not
    // validate, so the rebuild has to do it and throws the message.
    write_file(dir / "library_config.json", R"({"symbols": [{"char": "φ", "folder": "../x"}]})");
    EXPECT_EQ(error_of([&] { rebuild_symbol_library(dir.path()); }), "第 1 行：文件夹路径无效");
}

// Malformed built files read as empty (or as empty entries) and never throw.
TEST(BuiltFile, MalformedContentReadsLeniently) {
    TempDir dir("kestrona_library");
    const fs::path root = dir.path();
    add_sample(root, "a", "样本1.pdf");
    const fs::path built = root / "built" / "symbols.json";
    // Text after a complete object spoils the whole file, so φ is not picked up from the last
    // case. The file exists in every pass, so the summary says it is empty, not that it was never
    // built.
    for (const char* bad : {"", "{", "[]", "\"text\"", "{\"φ\": 1} trailing"}) {
        write_file(built, bad);
        EXPECT_TRUE(load_built_symbols(root).empty()) << bad;
        EXPECT_EQ(format_built_summary(root), "symbols.json 为空") << bad;
        EXPECT_EQ(row_status(root, row("φ", "", "a")).status, "未构建") << bad;
    }
    // Entries keep their order in the file. An empty object or a plain text becomes an empty
    // entry, and elements of variants that cannot be used still take a place, so ∥ has three
    // variants of which only the last has paths.
    write_file(built, R"({"φ": {}, "⊥": "x", "∥": {"variants": [1, {"paths": [{"p1": [0, 0]}]},
                      {"paths": [{"p1": [0, 0], "p2": [1.0, 0.5]}]}]}, "⌀": {"variant_count": 2.0, "variants": 5}})");
    const SymbolLibrary library = load_built_symbols(root);
    ASSERT_EQ(library.size(), 4u);
    EXPECT_TRUE(library[0].second->is_empty);
    EXPECT_TRUE(library[1].second->is_empty);
    const BuiltSymbolEntry& parallel = *library[2].second;
    EXPECT_EQ(parallel.variants_array_length, 3);
    ASSERT_EQ(parallel.variants.size(), 3u);
    EXPECT_TRUE(parallel.variants[0].paths.empty());
    EXPECT_TRUE(parallel.variants[1].paths.empty()); // unreadable path: variant unusable
    EXPECT_TRUE(symbols_test::same_segments(parallel.variants[2].paths, {seg(0, 0, 1, 0.5)}, 0.0));
    // A count written as 2.0 is accepted as 2, and a variants value that is not a list does no
    // harm to it.
    EXPECT_EQ(library[3].second->variant_count, 2);
    EXPECT_EQ(row_status(root, row("∥", "", "a")).variant_count, 3); // from the array length
    // An empty entry counts as not built, although its key is in the file and folder a holds a
    // sample.
    EXPECT_EQ(row_status(root, row("φ", "", "a")).status, "未构建");
    // The summary shows the stored count, which ∥ lacks, hence 0 here while its row status falls
    // back to the array length of 3.
    EXPECT_NE(format_built_summary(root).find("φ×0、⊥×0、∥×0、⌀×2"), std::string::npos);
}

// The values need full double precision or a small exponent: 0.30000000000000004 would collapse to
// 0.3 if written with fewer than 17 significant digits. The checks are exact on purpose, with no
// tolerance to hide a rounded digit.
TEST(BuiltFile, WrittenNumbersReadBackExactly) {
    auto entry = std::make_shared<BuiltSymbolEntry>();
    entry->char_ = "φ";
    SymbolVariant v;
    v.source = "直径/样本1.pdf";
    v.paths = {seg(0.1, 1.0 / 3.0, 0.123456, 1e-7)};
    v.meta.bbox[2] = 595.2760009765625;
    v.meta.width = 0.30000000000000004;
    entry->variants.push_back(v);
    entry->variant_count = 1;
    // The round trip goes through the JSON text alone, so no files are involved.
    const SymbolLibrary parsed = parse_built_symbols(built_symbols_to_json({{"φ", entry}}));
    ASSERT_EQ(parsed.size(), 1u);
    const SymbolVariant& back = parsed[0].second->variants.at(0);
    EXPECT_EQ(back.paths, v.paths);
    EXPECT_EQ(back.meta.bbox[2], v.meta.bbox[2]);
    EXPECT_EQ(back.meta.width, v.meta.width);
    EXPECT_EQ(back.source, v.source);
}

} // namespace
} // namespace kestrona
