// Damaged and hostile files around the document store, the settings and the symbol
// library: the one atomic writer and its clean-up of killed writes, JSON nested too
// deep or with very many keys, FIFOs in place of files, damaged sidecars kept aside,
// pointers that name other files, and a library configuration that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/common/atomic_file.h"
#include "core/common/file_read.h"
#include "core/common/json_document.h"
#include "core/pdf/document.h"
#include "core/settings/settings_file.h"
#include "core/store/sidecar_store.h"
#include "core/store/sidecar_text.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "tests/core/sidecar_test_support.h"
#include "tests/support/read_only_folder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempProgramDir;
using testing_support::write_file;
using testing_support::write_fixture_pdf;
using Json = nlohmann::ordered_json;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(path_to_utf8(item.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string nested_arrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A sidecar whose "grid_by_page" page 0 has `count` rows, in a known order.
std::string sidecar_with_many_rows(int count) {
    std::string text = R"({"version": 1, "grid_by_page": {"0": {"rows": {)";
    for (int i = count - 1; i >= 0; --i) {
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ".5" + (i ? ", " : "");
    }
    return text +
           R"(}, "cols": {}}}, "entries": [{"page": 0, "zone": "B3", "text": "φ8", "bbox": [1, 2, 3, 4]}]})";
}

// ---------------------------------------------------------------- atomic writer

// Catches: a writer that leaves its temporary file, or writes in place.
TEST(AtomicFile, ReplacesTheTargetAndLeavesNothingElse) {
    TempProgramDir dir;
    const fs::path target = dir.file("a.json");
    write_file_atomically(target, "one");
    write_file_atomically(target, "two");
    EXPECT_EQ(read_file(target), "two");
    write_file_atomically(target, "three", AtomicWriteOptions{".tmp"});
    EXPECT_EQ(read_file(target), "three");
    EXPECT_EQ(names_in(dir.root()), (std::vector<std::string>{"a.json", "prog"}));
}

#ifndef _WIN32
// Catches: a failed write that loses the old file or leaves a temporary file, and a
// failure that does not say it happened before anything was written.
TEST(AtomicFile, ReadOnlyFolderFailsAtTheCreateStepAndKeepsTheOldFile) {
    TempProgramDir dir;
    const fs::path folder = dir.file("ro");
    fs::create_directories(folder);
    write_file(folder / "a.json", "old");
    test_support::ReadOnlyFolder read_only(folder);
    if (!read_only.locked()) {
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    }
    try {
        write_file_atomically(folder / "a.json", "new");
        ADD_FAILURE() << "no error";
    } catch (const AtomicWriteError& e) {
        EXPECT_EQ(e.step(), AtomicWriteError::Step::create_temporary);
    }
    read_only.release();
    EXPECT_EQ(read_file(folder / "a.json"), "old");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.json"});
}

pid_t dead_process_id() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

void set_age(const fs::path& path, std::chrono::seconds age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Catches: temporary files of killed writes piling up forever (a killed --resave
// left 12 MB behind), and a clean-up that removes a running writer's file or a
// file of the user's that merely looks alike.
TEST(AtomicFile, NextWriteRemovesLeftoversOfKilledWritesOnly) {
    TempProgramDir dir;
    const fs::path target = dir.file("p.pdf.dim.json");
    const std::string dead = std::to_string(dead_process_id());
    const std::string alive = std::to_string(::getppid()); // a process that runs
    struct Case {
        std::string suffix;
        std::chrono::seconds age;
        bool removed;
    };
    const Case cases[] = {
        {".tmp-" + dead + "-0-123456", std::chrono::seconds(0), true},      // killed writer
        {".tmp-" + alive + "-3-99", std::chrono::seconds(0), false},        // a writer still running
        {".tmp-" + alive + "-3-98", std::chrono::seconds(2 * 86400), true}, // its id long reused
        {".tmp7-123456", std::chrono::seconds(600), true},                  // earlier store version
        {".tmp7-123457", std::chrono::seconds(0), false},                   // …perhaps still writing
        {".12345.7.tmp", std::chrono::seconds(600), true},                  // earlier library version
        {".aB3xYz", std::chrono::seconds(600), true},                       // libzip's rewrite of a zip
        {".backup", std::chrono::seconds(600), false},                      // the user's copy
        {".damaged-20260101-120000", std::chrono::seconds(600), false},     // a kept damaged file
        {".tmp-x-1-2", std::chrono::seconds(600), false},
    };
    for (const auto& c : cases) {
        fs::path file = target;
        file += c.suffix;
        write_file(file, c.suffix == ".aB3xYz" ? std::string("PK\x03\x04 partial", 12) : "left over");
        set_age(file, c.age);
    }
    write_file_atomically(target, "{}");
    for (const auto& c : cases) {
        fs::path file = target;
        file += c.suffix;
        EXPECT_EQ(fs::exists(file), !c.removed) << c.suffix;
    }
    EXPECT_EQ(read_file(target), "{}");
}

// Catches: a killed save that leaves its temporary file for good (a killed
// --resave left 12 MB). The child is killed while its write of the sidecar is
// half done; the next save in this process leaves only the sidecar.
TEST(AtomicFile, KilledSaveLeavesNoTemporaryFileAfterTheNextSave) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("k.pdf");
    write_fixture_pdf(pdf_path);
    const fs::path target = sidecar_path(pdf_path);
    std::vector<std::string> previous;
    for (int killed = 0; killed < 3; ++killed) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            replace_file_atomically(target, [](const fs::path& temp) {
                write_file(temp, std::string(1 << 20, 'x'));
                ::pause(); // killed here, half-way through the save
            });
            _exit(0);
        }
        std::vector<std::string> names;
        for (int i = 0; i < 600; ++i) {
            names = names_in(dir.data());
            if (names.size() == 1 && names != previous) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Each new write removed the leftover of the one killed before it.
        ASSERT_EQ(names.size(), 1u);
        ASSERT_NE(names, previous);
        ASSERT_EQ(names[0].rfind("k.pdf.dim.json.tmp-" + std::to_string(child) + "-", 0), 0u) << names[0];
        previous = names;
    }
    auto doc = pdf::Document::open(pdf_path);
    SidecarData data;
    save_sidecar(pdf_path, data, doc);
    EXPECT_EQ(names_in(dir.data()), std::vector<std::string>{"k.pdf.dim.json"});
}
#endif

// ---------------------------------------------------------------- JSON documents

// Catches: unbounded nesting (a stack overflow in a reader) and a limit that also
// refuses what the program itself writes.
TEST(JsonDocument, RefusesNestingBeyondTheLimit) {
    EXPECT_NO_THROW(json_document::parse(nested_arrays(json_document::MAX_JSON_DEPTH)));
    EXPECT_THROW(json_document::parse(nested_arrays(json_document::MAX_JSON_DEPTH + 1)),
                 json_document::JsonDocumentError);
    EXPECT_THROW(json_document::parse(nested_arrays(100000)), json_document::JsonDocumentError);
    EXPECT_THROW(json_document::parse(std::string(100000, '[')), json_document::JsonDocumentError);
    std::string objects;
    for (int i = 0; i < 100000; ++i) {
        objects += "{\"a\":";
    }
    EXPECT_THROW(json_document::parse(objects), json_document::JsonDocumentError);
}

// Catches: a parser that reorders members, keeps both copies of a repeated key, or
// differs from nlohmann's own on ordinary documents.
TEST(JsonDocument, KeepsMemberOrderAndTakesTheLastOfRepeatedKeys) {
    const std::string texts[] = {
        R"({"z": 1, "a": [1, 2.5, "x", null, true], "m": {"q": {}, "b": []}})",
        R"([{"k": "φ"}, 1e-06, -0.0, 18446744073709551615, -9223372036854775808])",
        R"("only a text")",
    };
    for (const auto& text : texts) {
        EXPECT_EQ(json_document::parse(text).dump(), Json::parse(text).dump()) << text;
    }
    std::string big = "{";
    for (int i = 0; i < 40; ++i) {
        big += "\"k" + std::to_string(i % 30) + "\": " + std::to_string(i) + (i < 39 ? ", " : "}");
    }
    EXPECT_EQ(json_document::parse(big).dump(), Json::parse(big).dump());
    EXPECT_EQ(json_document::parse(R"({"a": 1, "b": 2, "a": 3})").dump(), R"({"a":3,"b":2})");
    EXPECT_THROW(json_document::parse("{\"a\": \"\xff\"}"), json_document::JsonDocumentError);
    EXPECT_THROW(json_document::parse("[1,]"), json_document::JsonDocumentError);
}

// Catches: a quadratic load of big objects (100k keys took half a minute); the
// benchmark sidecar_bench measures the time, this checks the content survives.
TEST(JsonDocument, HundredThousandKeysLoadInFileOrder) {
    const SidecarData data = sidecar_from_text(sidecar_with_many_rows(100000));
    const auto& rows = data.grid_by_page.at(0).rows;
    ASSERT_EQ(rows.size(), 100000u);
    EXPECT_EQ(rows.items().front().first, "k99999");
    EXPECT_EQ(rows.items().back().first, "k0");
    EXPECT_EQ(rows.items()[1].second, 99998.5);
    const std::string text = sidecar_to_text(data);
    EXPECT_EQ(sidecar_from_text(text).grid_by_page.at(0).rows, rows);
}

// Catches: a crash or a hang of each loader on a deeply nested file; each takes
// its usual damaged-file path instead.
TEST(JsonDocument, EveryLoaderTreatsDeepNestingAsDamage) {
    TempProgramDir dir;
    const std::string deep = "{\"a\": " + nested_arrays(100000) + "}";
    write_file(settings_path(), deep);
    EXPECT_EQ(load_settings().to_dict(), AppSettings{}.to_dict());

    const auto pdf_path = dir.file("deep.pdf");
    write_fixture_pdf(pdf_path);
    fs::create_directories(dir.data());
    write_file(dir.data() / "deep.pdf.dim.json", deep);
    auto doc = pdf::Document::open(pdf_path);
    const auto loaded = load_sidecar(pdf_path, doc);
    ASSERT_EQ(loaded.hints.size(), 1u);
    EXPECT_EQ(loaded.hints[0].rfind("尺寸数据文件损坏（deep.pdf.dim.json），已忽略", 0), 0u);

    const fs::path root = dir.file("lib");
    fs::create_directories(root / "built");
    write_file(root / "built" / "symbols.json", deep);
    EXPECT_TRUE(load_built_symbols(root).empty());
    write_file(root / "library_config.json", deep);
    const auto config = load_library_config_with_notice(root);
    EXPECT_TRUE(config.config.symbols.empty());
    EXPECT_EQ(config.notice, LIBRARY_CONFIG_UNREADABLE_NOTICE);
    EXPECT_EQ(read_file(root / "library_config.json"), deep);
}

#ifndef _WIN32
// ---------------------------------------------------------------- FIFOs

// Runs `work` on a thread and reports whether it finished within a generous time
// (a reader that opens a FIFO blocks forever).
template <class Work> bool finishes(Work work) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done, work] {
        work();
        *done = true;
    }).detach();
    for (int i = 0; i < 600 && !*done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return *done;
}

// Catches: readers that open a FIFO in a file's place and block forever.
TEST(RegularFilesOnly, FifoInPlaceOfAFileNeverBlocks) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("f.pdf");
    write_fixture_pdf(pdf_path);
    fs::create_directories(dir.data());
    const fs::path root = dir.file("lib");
    fs::create_directories(root / "built");
    for (const fs::path& fifo : {dir.data() / "f.pdf.dim.json", root / "library_config.json",
                                 root / "built" / "symbols.json", fs::path(settings_path())}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    }
    EXPECT_EQ(read_regular_file(root / "library_config.json").status, FileRead::Status::not_regular);
    ASSERT_TRUE(finishes([&] { (void)load_settings(); }));
    ASSERT_TRUE(finishes([&] { (void)load_built_symbols(root); }));
    ASSERT_TRUE(finishes([&] { (void)load_library_config_with_notice(root); }));
    ASSERT_TRUE(finishes([&] {
        auto doc = pdf::Document::open(pdf_path);
        const auto loaded = load_sidecar(pdf_path, doc);
        EXPECT_EQ(loaded.hints.size(), 1u);
    }));
    EXPECT_EQ(fs::status(root / "library_config.json").type(), fs::file_type::fifo) << "never rewritten";
}
#endif

// ---------------------------------------------------------------- damaged sidecars

// Catches: the first save after loading a damaged sidecar replacing it, so every
// row in it is gone with no copy kept.
TEST(DamagedSidecar, FirstSaveKeepsTheDamagedFileAside) {
    const std::string damaged[] = {
        std::string("{\"version\": 1, \"entries\": [{\"text\": \"\xff\"}]}"),  // invalid UTF-8
        std::string("{\"version\": 1, \"entries\": [{\"text\": \"Ø8\", \"bb"), // truncated
        std::string("{\"version\": 1,\0 \"entries\": []}", 30),                // a NUL
    };
    for (const auto& text : damaged) {
        TempProgramDir dir;
        const auto pdf_path = dir.file("d.pdf");
        write_fixture_pdf(pdf_path);
        fs::create_directories(dir.data());
        write_file(dir.data() / "d.pdf.dim.json", text);
        auto doc = pdf::Document::open(pdf_path);
        auto loaded = load_sidecar(pdf_path, doc);
        EXPECT_EQ(loaded.hints, std::vector<std::string>{
                                    "尺寸数据文件损坏（d.pdf.dim.json），已忽略；保存时原文件将改名保留"});
        const auto saved = save_sidecar(pdf_path, loaded.data, doc);
        const auto names = names_in(dir.data());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "d.pdf.dim.json");
        ASSERT_EQ(names[1].rfind("d.pdf.dim.json.damaged-", 0), 0u) << names[1];
        EXPECT_EQ(names[1].size(), std::string("d.pdf.dim.json.damaged-yyyymmdd-hhmmss").size());
        EXPECT_EQ(read_file(dir.data() / names[1]), text);
        EXPECT_EQ(saved.hints, std::vector<std::string>{"损坏的尺寸数据文件已保留为 data/" + names[1]});
        // Later saves replace the good file they wrote, keeping nothing more.
        save_sidecar(pdf_path, loaded.data, doc);
        EXPECT_EQ(names_in(dir.data()).size(), 2u);
    }
}

// Catches: a pointer to any plain file of the data folder being followed: a PDF
// whose pointer names the export renamed the export into its sidecar.
TEST(SidecarPointer, FollowsOnlySidecarNames) {
    TempProgramDir dir;
    fs::create_directories(dir.data());
    write_file(dir.data() / "导出尺寸.xlsx", "the export");
    write_file(dir.data() / "notes.txt", "a note");
    write_file(dir.data() / "x.dim.json", sidecar_to_text(SidecarData{}));
    write_file(dir.data() / "old.PDF.dim.json", sidecar_to_text(SidecarData{}));
    const std::pair<std::string, bool> pointers[] = {
        {"导出尺寸.xlsx", false}, {"notes.txt", false}, {"x.dim.json", false}, {"old.PDF.dim.json", true}};
    int n = 0;
    for (const auto& [key, followed] : pointers) {
        const auto pdf_path = dir.file("p" + std::to_string(n++) + ".pdf");
        write_fixture_pdf(pdf_path, {.keywords = "pdf-dim-sidecar=" + key});
        auto doc = pdf::Document::open(pdf_path);
        auto loaded = load_sidecar(pdf_path, doc);
        EXPECT_EQ(fs::exists(dir.data() / path_from_utf8(key)), !followed) << key;
        SidecarData data;
        save_sidecar(pdf_path, data, doc);
    }
    EXPECT_EQ(read_file(dir.data() / "导出尺寸.xlsx"), "the export");
    EXPECT_EQ(read_file(dir.data() / "notes.txt"), "a note");
}

// ---------------------------------------------------------------- library configuration

const char* const CONFIG_WITH_RULE_ROW = R"({"symbols": [
  {"char": "φ", "name": "直径", "folder": "直径", "enabled": true, "match_mode": "template"},
  {"char": "|", "name": "分隔", "folder": "", "enabled": true, "match_mode": "cell_divider"},
]})";

const char* const CONFIG_INI = "[直径]\n符号=φ\n文件夹=直径\n启用=1\n\n[圆度]\n符号=○\n文件夹=圆度\n启用=1\n";

// Catches: an unreadable configuration (one trailing comma) rewritten from
// config.ini by any command that loads the library, losing the rule row.
TEST(LibraryConfigDamage, UnreadableConfigurationIsNeverRewrittenByLoadsOrBuilds) {
    TempProgramDir dir;
    const fs::path root = dir.file("lib");
    fs::create_directories(root);
    write_file(root / "library_config.json", CONFIG_WITH_RULE_ROW);
    write_file(root / "config.ini", CONFIG_INI);
    const auto load = load_library_config_with_notice(root);
    ASSERT_EQ(load.config.symbols.size(), 2u);
    EXPECT_EQ(load.config.symbols[1].char_, "○");
    EXPECT_EQ(load.notice, LIBRARY_CONFIG_UNREADABLE_NOTICE);
    EXPECT_EQ(enabled_symbols_in_order(root), (std::vector<std::string>{"φ", "○"}));
    (void)rebuild_symbol_library(root); // no samples: fails, but must not touch the configuration
    EXPECT_EQ(read_file(root / "library_config.json"), CONFIG_WITH_RULE_ROW);
    EXPECT_EQ(read_file(root / "config.ini"), CONFIG_INI);
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"built", "config.ini", "library_config.json"}));

    // A missing configuration is still recreated from config.ini, without a notice.
    fs::remove(root / "library_config.json");
    const auto fresh = load_library_config_with_notice(root);
    EXPECT_TRUE(fresh.notice.empty());
    EXPECT_TRUE(fs::exists(root / "library_config.json"));
}

// Catches: an explicit save over an unreadable configuration throwing it away.
TEST(LibraryConfigDamage, ExplicitSaveKeepsTheUnreadableFileAside) {
    TempProgramDir dir;
    const fs::path root = dir.file("lib");
    fs::create_directories(root);
    write_file(root / "library_config.json", CONFIG_WITH_RULE_ROW);
    LibraryConfig config;
    config.symbols.push_back({"φ", "直径", "直径", true, "template"});
    save_library_config(root, config);
    const auto names = names_in(root);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "config.ini");
    EXPECT_EQ(names[1], "library_config.json");
    ASSERT_EQ(names[2].rfind("library_config.json.damaged-", 0), 0u);
    EXPECT_EQ(read_file(root / names[2]), CONFIG_WITH_RULE_ROW);
    EXPECT_EQ(load_library_config(root), config);
}

} // namespace
} // namespace kestrona
