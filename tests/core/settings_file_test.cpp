// "settings.json": byte-exact layout, loading from the program folder, atomic save
// and its failures, and the CLI's view of the loaded settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "core/common/program_folders.h"
#include "core/settings/settings_file.h"
#include "tests/core/process_support.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/test_files.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The default record's file, written out from the layout rules by hand.
const char* const DEFAULT_FILE_TEXT = R"({
  "version": 19,
  "clarity": "ultra",
  "smooth_pixmap": true,
  "center_view_on_table_select": true,
  "start_maximized": false,
  "recognition_charset": "0123456789.ABCDEFGHIJKLMRWQX\ngd×±φ°'+-,d※()＇:\n小径清根保持尖角处",
  "filter_text_patterns": "处;:;II",
  "filter_text_exact_patterns": "J;K;L;M;N;0\n丨;丨丨;丨丨丨;丨丨丨丨;丨丨丨丨丨\nA-A;B-B;C-C;D-D;E-E;F-F;G-G;H-H;I-I",
  "table_panel_width": 260,
  "selection_expand_percent": 5.0,
  "prevent_duplicate_recognition": true,
  "prevent_duplicate_overlap_percent": 80.0,
  "alt_bypass_recognition_filters": true,
  "shrink_bbox_after_recognition": true,
  "shrink_bbox_margin_font_ratio": 5.0,
  "table_padding_rows": 3,
  "export_cell_map": [
    {
      "text": "D2",
      "zone": ""
    },
    {
      "text": "D4",
      "zone": "B4"
    },
    {
      "text": "",
      "zone": ""
    },
    {
      "text": "",
      "zone": ""
    },
    {
      "text": "",
      "zone": ""
    }
  ],
  "symbol_match_enabled": true,
  "symbol_no_text_height_ratio": 0.85,
  "symbol_match_tolerance_percent": 1.0,
  "isolation_cell_enabled": true,
  "isolation_cell_char": "丨",
  "isolation_cell_connection_percent": 1.0,
  "cluster_x_expand_height_percent": 80.0,
  "max_recognition_line_count": 300,
  "symbol_text_height_deviation_percent": 60.0,
  "cell_divider_height_deviation_percent": 50.0,
  "ignore_large_symbol_chars": ")(",
  "ignore_large_symbol_ratio_percent": 125.0,
  "editor_page_click": "confirm",
  "editor_float_side": "right",
  "inspection_columns": false,
  "keep_drawings_unmodified": false,
  "extra": {}
})";

using kestrona::test_support::read_file;

using kestrona::test_support::write_file;

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               path_from_utf8("kestrona-设置-" + std::to_string(process_test::process_id()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        set_program_dir_override(dir_);
    }
    void TearDown() override {
        set_program_dir_override({});
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(SettingsFile, PathIsInTheProgramFolder) {
    EXPECT_EQ(settings_path(), dir_ / "settings.json");
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndIsNotCreated) {
    EXPECT_EQ(load_settings(), AppSettings{});
    EXPECT_FALSE(fs::exists(settings_path()));
}

TEST_F(SettingsFile, DefaultRecordIsWrittenByteExact) {
    AppSettings s;
    s.version = 3;
    EXPECT_EQ(save_settings(s), settings_path());
    EXPECT_EQ(s.version, SETTINGS_VERSION); // the caller's record is updated
    EXPECT_EQ(read_file(settings_path()), DEFAULT_FILE_TEXT);
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
}

TEST_F(SettingsFile, LayoutMatchesPythonsJsonWriter) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "needs Debian's /usr/bin/python3 (not in a Windows build)";
    }
    // A second writer with the same layout rules: Python's json.dumps(indent=2,
    // ensure_ascii=False) writes floats in shortest round-trip form too.
    AppSettings s;
    s.selection_expand_percent = 0.1 + 0.2;
    s.shrink_bbox_margin_font_ratio = 1e-06;
    s.symbol_no_text_height_ratio = 0.3333333333333333;
    s.filter_text_patterns = "引号\"与\\反斜杠\t制表";
    s.extra = Json::parse(R"({"nested": {"list": [1, 2.5, "φ±°", null, true, []], "empty": {}}})");
    save_settings(s);
    const auto script = dir_ / "dump.py";
    write_file(script, "import json,sys\n"
                       "t=open(sys.argv[1],encoding='utf-8').read()\n"
                       "sys.stdout.write('same' if json.dumps(json.loads(t),indent=2,ensure_ascii=False)==t "
                       "else 'differs')\n");
    const auto run =
        process_test::run_process("/usr/bin/python3", {path_to_utf8(script), path_to_utf8(settings_path())});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "same");
}

TEST_F(SettingsFile, SaveThenLoadGivesTheSameRecord) {
    AppSettings s;
    s.clarity = "standard";
    s.table_panel_width = 333;
    s.recognition_charset = "12\n34";
    s.prevent_duplicate_overlap_percent = 66.6;
    s.export_cell_map = {{"C3", "A3"}, {}, {"C10", ""}, {}, {}};
    s.extra = Json::parse(R"({"from_dialog": "值"})");
    save_settings(s);
    EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsFile, OlderKeysAndUnknownKeysDisappearOnSave) {
    write_file(settings_path(),
               R"({"version": 7, "start_fullscreen": true, "unknown": 1, "extra": {"kept": 2}})");
    AppSettings s = load_settings();
    EXPECT_EQ(s.version, 7);
    EXPECT_TRUE(s.start_maximized);
    save_settings(s);
    const Json saved = Json::parse(read_file(settings_path()));
    EXPECT_EQ(saved.at("version"), 19);
    EXPECT_EQ(saved.at("start_maximized"), true);
    EXPECT_FALSE(saved.contains("start_fullscreen"));
    EXPECT_FALSE(saved.contains("unknown"));
    EXPECT_EQ(saved.at("extra"), Json::parse(R"({"kept": 2})"));
}

TEST_F(SettingsFile, BrokenFileLoadsAsDefaultsAndStaysOnDisk) {
    const std::string broken = "{\"table_panel_width\": 300,";
    write_file(settings_path(), broken);
    EXPECT_EQ(load_settings(), AppSettings{});
    EXPECT_EQ(read_file(settings_path()), broken);
}

TEST_F(SettingsFile, UnreadableFileLoadsAsDefaults) {
    fs::create_directories(settings_path()); // a folder where the file should be
    EXPECT_EQ(load_settings(), AppSettings{});
}

TEST_F(SettingsFile, FailedWriteLeavesTheOldFileAndReportsTheError) {
    write_file(settings_path(), "old");
    // A folder in the place of the temporary file makes the write fail even for root.
    fs::create_directories(dir_ / "settings.json.tmp" / "keep");
    AppSettings s;
    EXPECT_THROW(save_settings(s), std::system_error);
    EXPECT_EQ(read_file(settings_path()), "old");
    EXPECT_TRUE(fs::exists(dir_ / "settings.json.tmp" / "keep")); // not ours to delete
}

TEST_F(SettingsFile, FailedReplaceRemovesTheTemporaryFile) {
    // A non-empty folder named settings.json cannot be replaced by a rename.
    fs::create_directories(settings_path() / "keep");
    AppSettings s;
    try {
        save_settings(s);
        ADD_FAILURE() << "save into an unreplaceable target succeeded";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("settings.json"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
    EXPECT_TRUE(fs::exists(settings_path() / "keep"));
}

TEST_F(SettingsFile, ReadOnlyFolderFailsCleanly) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only mark does not stop writing into it on Windows";
#else
    write_file(settings_path(), "old");
    test_support::ReadOnlyFolder read_only(dir_);
    if (!read_only.locked()) {
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    }
    AppSettings s;
    EXPECT_THROW(save_settings(s), std::system_error);
    read_only.release();
    EXPECT_EQ(read_file(settings_path()), "old");
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
#endif
}

TEST_F(SettingsFile, CliPrintsTheLoadedSettings) {
    write_file(settings_path(), R"({"table_panel_width": 900, "clarity": "high", "smooth_pixmap": "false",
                                    "export_cell_map": [{"text": " e5 "}], "extra": {"k": "值"}})");
    const auto run = process_test::run_cli({"--program-dir", path_to_utf8(dir_), "settings"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_EQ(Json::parse(out), load_settings().to_dict());
    EXPECT_EQ(Json::parse(out).at("table_panel_width"), 500);
    EXPECT_EQ(Json::parse(out).at("export_cell_map").at(0).at("text"), "e5");
}

TEST_F(SettingsFile, CliWithoutAFilePrintsDefaults) {
    const auto run = process_test::run_cli({"--program-dir", path_to_utf8(dir_), "settings"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_EQ(Json::parse(out).dump(2, ' ', false), DEFAULT_FILE_TEXT);
    EXPECT_FALSE(fs::exists(settings_path()));
}

} // namespace
} // namespace kestrona
