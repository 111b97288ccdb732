// The Excel export against kills and hostile templates: a kill at any moment
// leaves the previous or the new export (never a bare template copy) and the next
// export cleans up after it; a template whose parts inflate too far or that holds
// two entries of one name is refused with "模板文件异常"; a data folder that takes
// no file gets its real reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/common/program_folders.h"
#include "core/export/excel_export.h"
#include "core/export/xlsx_workbook.h"
#include "core/export/xlsx_zip.h"
#include "tools/fixture/temp_folder.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/test_files.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

using kestrona::test_support::read_file;

using kestrona::test_support::write_file;

DimEntry entry(const std::string& text) {
    DimEntry e;
    e.text = text;
    e.zone = "A1";
    return e;
}

std::vector<DimEntry> entries_labelled(const std::string& label, int count) {
    std::vector<DimEntry> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(entry(label + "-" + std::to_string(i)));
    }
    return out;
}

std::string export_message(const std::vector<DimEntry>& entries) {
    try {
        export_dimensions_to_temp_xls(entries, default_export_cell_map());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// The label of a complete export ("A" or "B"), or what is wrong with the file.
std::string export_label(const fs::path& path) {
    try {
        XlsxWorkbook book(path, ZipArchive::Mode::Read);
        const std::string sheet =
            ZipArchive(path, ZipArchive::Mode::Read).read(book.active_sheet_part()).value();
        for (const char* label : {"A", "B"}) {
            if (sheet.find(std::string(label) + "-0<") != std::string::npos) {
                return label;
            }
        }
        return "no export in the workbook";
    } catch (const std::exception& e) {
        return std::string("unreadable: ") + e.what();
    }
}

// Runs a small Python script (zip files with the standard zipfile module).
void python(const fs::path& folder, const std::string& script, const fs::path& argument) {
    const fs::path file = folder / "make.py";
    write_file(file, script);
    const std::string command =
        "/usr/bin/python3 '" + path_to_utf8(file) + "' '" + path_to_utf8(argument) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
}

class ExportHardening : public ::testing::Test {
  protected:
    void SetUp() override {
        set_program_dir_override(dir_.path());
        ASSERT_TRUE(ensure_export_template());
    }
    void TearDown() override { set_program_dir_override({}); }

    fixture::TempFolder dir_{"kestrona-harden-export"};
};

#ifndef _WIN32
// Catches: the old export deleted before the new one is complete, so that a kill
// leaves a bare copy of the template (49 of 50 kills), and libzip's temporary
// files piling up in the data folder.
TEST_F(ExportHardening, KilledExportLeavesACompleteWorkbook) {
    const auto a = entries_labelled("A", 400);
    const auto b = entries_labelled("B", 400);
    const fs::path output = export_dimensions_to_temp_xls(a, default_export_cell_map());
    std::mt19937 random(7);
    int kills_mid_run = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (long i = 0;; ++i) {
                    export_dimensions_to_temp_xls(i % 2 ? a : b, default_export_cell_map());
                }
            } catch (...) {
            }
            _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 60000));
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == 0) {
            ++kills_mid_run;
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        const std::string label = export_label(output);
        ASSERT_TRUE(label == "A" || label == "B") << "round " << round << ": " << label;
    }
    EXPECT_GT(kills_mid_run, 15) << "the child should still be exporting when killed";
    export_dimensions_to_temp_xls(b, default_export_cell_map());
    EXPECT_EQ(export_label(output), "B");
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(output.parent_path())) {
        names.push_back(path_to_utf8(item.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{"导出尺寸.xlsx"}) << "temporary files of killed exports";
}

// Catches: a read-only data folder reported as "close the file in WPS".
TEST_F(ExportHardening, ReadOnlyDataFolderGivesTheRealReason) {
    const fs::path output = export_dimensions_to_temp_xls({entry("1")}, default_export_cell_map());
    test_support::ReadOnlyFolder data(output.parent_path());
    if (!data.locked()) {
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    }
    const std::string message = export_message({entry("2")});
    data.release();
    EXPECT_EQ(message, "无法在「" + path_to_utf8(output.parent_path()) +
                           "」中写入导出文件：没有写入权限（文件夹可能为只读）");
    EXPECT_EQ(export_label(output), "no export in the workbook") << "the old export stays";
}
#endif

// Templates made from the default one with one part changed, and what the export
// must say about each. The old output must stay as it was.
TEST_F(ExportHardening, HostileTemplatesAreRefusedWithAClearMessage) {
    const fs::path tpl = export_template_path();
    const std::string original = read_file(tpl);
    const fs::path output = export_dimensions_to_temp_xls({entry("keep")}, default_export_cell_map());
    const std::string previous = read_file(output);

    // Every part of the template rewritten into a new zip by Python, with `change`
    // applied to the list of (name, bytes) first.
    const std::string rebuild_head = R"PY(
import sys, zipfile, io, struct, warnings
warnings.simplefilter("ignore")
src = zipfile.ZipFile(sys.argv[1])
parts = [(i.filename, src.read(i.filename)) for i in src.infolist()]
src.close()
sheet = [n for n, _ in parts if n.startswith("xl/worksheets/sheet")][0]
)PY";
    const std::string write_tail = R"PY(
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts:
        z.writestr(name, data)
open(sys.argv[1], "wb").write(buf.getvalue())
)PY";
    // Sets the uncompressed size recorded for `sheet` (local and central headers).
    const std::string lie_about_size = R"PY(
data = bytearray(open(sys.argv[1], "rb").read())
name = sheet.encode()
for sig, size_at, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
    pos = data.find(sig)
    while pos >= 0:
        if data[pos + name_at:pos + name_at + len(name)] == name:
            struct.pack_into("<I", data, pos + size_at, 0x40000000)
        pos = data.find(sig, pos + 4)
open(sys.argv[1], "wb").write(bytes(data))
)PY";
    struct Case {
        const char* what;
        std::string script;
        std::string message_start;
    };
    const Case cases[] = {
        {"active sheet inflating 2000-fold",
         rebuild_head + "parts = [(n, (b' ' * (16 << 20)) if n == sheet else d) for n, d in parts]\n" +
             write_tail,
         "模板文件异常：部件「"},
        {"sheet claiming 1 GiB", rebuild_head + write_tail + lie_about_size, "模板文件异常：部件「"},
        {"two entries of one name", rebuild_head + "parts.append((sheet, b'<worksheet/>'))\n" + write_tail,
         "模板文件异常：包含重名的部件「"},
        {"names differing in letter case",
         rebuild_head + "parts.append(('[CONTENT_TYPES].XML', b'<Types/>'))\n" + write_tail,
         "模板文件异常：包含重名的部件「"},
    };
    for (const auto& c : cases) {
        write_file(tpl, original);
        python(dir_.path(), c.script, tpl);
        const std::string message = export_message({entry("new")});
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << c.what << ": " << message;
        EXPECT_EQ(read_file(output), previous) << c.what;
    }
    // The untouched template still exports (the bounds leave real templates alone).
    write_file(tpl, original);
    EXPECT_EQ(export_message({entry("new")}), "(no error)");
}

} // namespace
} // namespace kestrona
