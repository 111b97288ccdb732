// The Excel export into a copy of the workbook template, read back by a second
// client (openpyxl): values and their types, merged areas, the active sheet, and
// everything the export must leave alone (other parts byte for byte, styles,
// formulas, names, shared strings). Also the refusals and the CLI command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/common/program_folders.h"
#include "core/export/excel_export.h"
#include "core/export/xlsx_zip.h"
#include "core/inspection/general_tolerance.h"
#include "core/pdf/document.h"
#include "core/settings/settings_file.h"
#include "core/store/sidecar_store.h"
#include "tests/core/process_support.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"
#include "tests/support/test_files.h"
#include "tests/support/test_paths.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Reads a workbook with openpyxl and prints what the tests compare, as JSON.
const char* const READ_WORKBOOK_PY = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "active": wb.active.title,
       "names": sorted(d.name for d in wb.defined_names.definedName), "cells": {}, "merged": {},
       "validations": {}, "widths": {}, "styles": {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = [c.value, type(c.value).__name__]
            if c.has_style:
                out["styles"][ws.title + "!" + c.coordinate] = [bool(c.font.b), c.border.left.style, c.fill.fgColor.rgb if c.fill.fill_type else None]
    out["cells"][ws.title] = cells
    out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out["validations"][ws.title] = [[str(v.sqref), v.formula1] for v in ws.data_validations.dataValidation]
    out["widths"][ws.title] = {k: v.width for k, v in sorted(ws.column_dimensions.items())}
print(json.dumps(out, ensure_ascii=False))
)PY";

// A workbook as a spreadsheet application writes it: shared strings, a calculation
// chain, a shared formula, merged areas, and a second sheet that is the active one.
const char* const MAKE_WORKBOOK_PY = R"PY(
import sys, zipfile
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
parts = {
"[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>',
"_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="' + REL + '/officeDocument" Target="xl/workbook.xml"/></Relationships>',
"xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook ' + NS + '><bookViews><workbookView activeTab="1"/></bookViews><sheets><sheet name="封面" sheetId="1" r:id="rId1"/><sheet name="记录" sheetId="2" r:id="rId2"/></sheets><definedNames><definedName name="记录区">\'记录\'!$D$2:$D$9</definedName></definedNames><calcPr calcId="191029"/></workbook>',
"xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="' + REL + '/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="' + REL + '/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="' + REL + '/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="' + REL + '/styles" Target="styles.xml"/><Relationship Id="rId5" Type="' + REL + '/calcChain" Target="calcChain.xml"/></Relationships>',
"xl/sharedStrings.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4"><si><t>尺寸记录</t></si><si><t>旧区位</t></si><si><t>旧</t></si><si><t>封面</t></si></sst>',
"xl/styles.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border><border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/></cellXfs></styleSheet>',
"xl/calcChain.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="E2" i="2"/><c r="E3"/><c r="E4"/></calcChain>',
"xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet ' + NS + '><sheetData><row r="1"><c r="A1" t="s"><v>3</v></c><c r="B1"><v>3</v></c></row></sheetData></worksheet>',
"xl/worksheets/sheet2.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet ' + NS + '><dimension ref="A1:E5"/><cols><col min="4" max="4" width="20" style="2" customWidth="1"/></cols><sheetData>'
  '<row r="1" spans="1:5"><c r="A1" s="1" t="s"><v>0</v></c></row>'
  '<row r="2" spans="1:5"><c r="D2" s="2"/><c r="E2"><f t="shared" ref="E2:E4" si="0">D2*2</f><v>0</v></c></row>'
  '<row r="3" spans="1:5"><c r="E3"><f t="shared" si="0"/><v>0</v></c></row>'
  '<row r="4" spans="1:5"><c r="B4" s="2" t="s"><v>1</v></c><c r="D4" s="2" t="s"><v>2</v></c><c r="E4"><f t="shared" si="0"/><v>0</v></c></row>'
  '</sheetData><mergeCells count="2"><mergeCell ref="A1:E1"/><mergeCell ref="B4:C5"/></mergeCells></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
)PY";

using kestrona::test_support::read_file;

using kestrona::test_support::write_file;

// Wraps `text` in single quotes so the shell takes it as one word with nothing expanded. A single
// quote cannot stand inside such quotes, so it closes them, adds an escaped quote and opens them
// again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A POSIX shell line (Debian only: the tests that use it skip on Windows).
std::string run(const std::string& command, int* status = nullptr) {
    // Collects only what the command prints to standard output. Standard error is not captured and
    // goes wherever the test's own goes.
    std::string output;
#ifdef _WIN32
    (void)command;
    // No command is started here, so the output stays empty and the status is -1, which a check
    // against 0 reports as a failure.
    const int rc = -1;
#else
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    // The null check comes first because popen may fail. fread returns 0 at the end of the output,
    // which ends the loop; output longer than the buffer is gathered over several rounds.
    while (pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    // pclose waits for the command to end and returns a wait status, not the plain exit code: on
    // Linux an exit code of 1 arrives as 256. Callers should compare it only with 0, unless they
    // unpack it first.
    const int rc = pipe != nullptr ? pclose(pipe) : -1;
#endif
    if (status != nullptr) {
        *status = rc;
    }
    return output;
}

// `page` counts from 0, while the page prefix in the workbook counts from 1: page 0 shows the bare
// zone, page 1 gives "P2-" before it.
DimEntry entry(const std::string& text, const std::string& zone, int page = 0) {
    DimEntry e;
    e.text = text;
    e.zone = zone;
    e.page = page;
    return e;
}

// Turns the refusal into a value, so a test can compare the full text shown to the user. An export
// that goes through returns "(no error)", which makes a refusal that did not happen readable in
// the failure output.
std::string export_message(const std::vector<DimEntry>& entries, const ExportCellMap& map) {
    try {
        export_dimensions_to_temp_xls(entries, map);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Points the program folder at a temporary folder, so that template, settings and output land
// there and not beside the real program. GoogleTest builds a new fixture object for each test, so
// no template or earlier export carries over. The override outlives the object unless TearDown
// clears it; it is cleared while the folder still exists.
class ExcelExport : public ::testing::Test {
  protected:
    void SetUp() override { set_program_dir_override(dir_.path()); }
    void TearDown() override { set_program_dir_override({}); }

    // Runs the openpyxl script on `path` and returns its JSON. Cells without a value do not appear
    // in "cells", and formulas come back as their text, since the script does not ask for computed
    // values.
    Json read_workbook(const fs::path& path) {
        const fs::path script = dir_ / "read_workbook.py";
        write_file(script, READ_WORKBOOK_PY);
        int status = 0;
        const std::string out = run("/usr/bin/python3 " + shell_quote(path_to_utf8(script)) + " " +
                                        shell_quote(path_to_utf8(path)),
                                    &status);
        // EXPECT and not ASSERT, because ASSERT_* returns without a value and so compiles only in
        // void functions. After a failed script the parse below usually throws, which ends the
        // test.
        EXPECT_EQ(status, 0) << out;
        return Json::parse(out);
    }

    // Writes the workbook of MAKE_WORKBOOK_PY to `path`. The script creates no folders, so the
    // parent of `path` must exist. The ASSERT at the end leaves only this helper: the calling test
    // goes on after a failure unless it checks for one.
    void make_application_workbook(const fs::path& path) {
        const fs::path script = dir_ / "make_workbook.py";
        write_file(script, MAKE_WORKBOOK_PY);
        int status = 0;
        run("/usr/bin/python3 " + shell_quote(path_to_utf8(script)) + " " + shell_quote(path_to_utf8(path)),
            &status);
        ASSERT_EQ(status, 0);
    }

    // Every part of `after` except `changed` holds the same bytes as in `before`.
    void expect_parts_unchanged(const fs::path& before, const fs::path& after,
                                const std::set<std::string>& changed,
                                const std::set<std::string>& removed = {}) {
        // Compares the contents of the parts as ZipArchive reads them, entry by entry, and not the
        // two archive files as a whole.
        ZipArchive a(before, ZipArchive::Mode::Read);
        ZipArchive b(after, ZipArchive::Mode::Read);
        for (const auto& name : a.entry_names()) {
            // `removed` is looked up before `changed`, so a name in both sets must be gone. A part
            // in `changed` is not compared at all, which is why callers check its contents
            // themselves.
            if (removed.count(name) != 0) {
                EXPECT_FALSE(b.has_entry(name)) << name;
            } else if (changed.count(name) == 0) {
                EXPECT_EQ(a.read(name), b.read(name)) << name;
            }
        }
        // Finds parts that were added, which the loop over the old names cannot see, and a part in
        // `changed` that vanished. With nine entries before and one in `removed`, eight must be
        // left.
        EXPECT_EQ(a.entry_names().size(), b.entry_names().size() + removed.size());
    }

    // The name has non-ASCII characters on purpose: they end up in the paths given to the export,
    // the Python scripts and the command line, so a lost UTF-8 conversion shows up in these tests.
    fixture::TempFolder dir_{"kestrona-导出"};
};

// Exports twelve entries through the default map and checks both sides: the type and value of each
// written cell, and that the rest of the workbook still equals the template.
TEST_F(ExcelExport, DefaultTemplateReceivesNumbersTextsAndZones) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    // True means that the template was placed just now. Without it the export refuses with its
    // "template not found" message.
    ASSERT_TRUE(ensure_export_template());
    // Row 3 holds a header, so entry 1 goes to D2 and entry n goes to row n + 2 from the second
    // on: entry 2 to D4, entry 12 to D14. The zone goes to column B of the same row, except for
    // entry 1.
    const std::vector<DimEntry> entries = {
        entry("25", "A1"),                             // D2: integer
        entry("-3.5", "B3"),                           // D4: float, zone B4
        entry("12.50", "C2", 1),                       // D5: 12.5, zone on page 2
        entry("007", "12"),                            // D6: 7, zone stays the text 12
        entry(" 25±0.1 ", " D4 "),                     // D7: trimmed text
        entry("φ8", "E1", 2),                          // D8
        entry("+5", "A2"),                             // D9: text
        entry(".5", "A2"),                             // D10: text
        entry("30°", "A2"),                            // D11
        entry("M8×1.25-6H", "A2"),                     // D12
        entry("0.30000000000000004", "A2"),            // D13: shortest round trip kept
        entry("123456789012345678901234567890", "A2"), // D14: a huge integer stays a number
    };
    const fs::path out = export_dimensions_to_temp_xls(entries, default_export_cell_map());
    EXPECT_EQ(out, dir_ / "data" / u8"导出尺寸.xlsx");

    const Json wb = read_workbook(out);
    const Json& cells = wb["cells"]["检验记录"];
    // Each value is paired with the Python type name that the reading script prints. The type
    // matters as much as the value: 25 as "int" is a real number cell, while a "25" stored as text
    // would come back as "str" and take no part in formulas.
    const std::vector<std::pair<const char*, Json>> expected = {
        {"D2", Json::array({25, "int"})},
        {"D4", Json::array({-3.5, "float"})},
        {"B4", Json::array({"B3", "str"})},
        {"D5", Json::array({12.5, "float"})},
        {"B5", Json::array({"P2-C2", "str"})},
        {"D6", Json::array({7, "int"})},
        {"B6", Json::array({"12", "str"})},
        {"D7", Json::array({"25±0.1", "str"})},
        {"B7", Json::array({"D4", "str"})},
        {"D8", Json::array({"φ8", "str"})},
        {"B8", Json::array({"P3-E1", "str"})},
        {"D9", Json::array({"+5", "str"})},
        {"D10", Json::array({".5", "str"})},
        {"D11", Json::array({"30°", "str"})},
        {"D12", Json::array({"M8×1.25-6H", "str"})},
        {"D13", Json::array({0.30000000000000004, "float"})},
        {"D14", Json::array({1.2345678901234568e+29, "float"})},
    };
    // A missing cell yields null here and so fails the comparison with its reference named, where
    // an index into a const object would not report it properly.
    for (const auto& [ref, value] : expected) {
        EXPECT_EQ(cells.value(ref, Json()), value) << ref;
    }
    EXPECT_FALSE(cells.contains("B2")); // entry 1 has no zone cell in the default map
    // The rest of the template is as it was.
    EXPECT_EQ(wb["active"], "检验记录");
    EXPECT_EQ(wb["sheets"], Json::parse(R"(["检验记录", "说明"])"));
    // The formula next to an exported row must survive. It numbers the entries: in row 4 it gives
    // 4 - 2 = 2, which is the entry written to D4.
    EXPECT_EQ(cells["A4"], Json::parse(R"(["=ROW()-2", "str"])"));
    // Counts D2 and D4 to D43 and leaves out the header in D3, so the cells the export fills have
    // to stay the ones this range covers.
    EXPECT_EQ(cells["D45"], Json::parse(R"J(["=COUNTA(D2,D4:D43)", "str"])J"));
    EXPECT_EQ(cells["D3"], Json::parse(R"(["尺寸", "str"])"));
    // Read from the samples folder and not from the program folder, so the comparison would also
    // notice if the export had changed the template it copies from.
    const Json original =
        read_workbook(path_from_utf8(std::string(test_paths::source_dir()) + "/samples/尺寸模板.xlsx"));
    EXPECT_EQ(wb["merged"], original["merged"]);
    EXPECT_EQ(wb["names"], original["names"]);
    EXPECT_EQ(wb["validations"], original["validations"]);
    EXPECT_EQ(wb["widths"], original["widths"]);
    EXPECT_EQ(wb["styles"], original["styles"]); // written cells keep their borders and fonts
    EXPECT_EQ(wb["cells"]["说明"], original["cells"]["说明"]);
    // Only the sheet that receives values and the workbook part may differ. The shared strings
    // part has to stay identical, so new texts must be stored in the sheet itself and not appended
    // to that table.
    expect_parts_unchanged(export_template_path(), out, {"xl/worksheets/sheet1.xml", "xl/workbook.xml"});
}

// Uses a workbook whose second sheet is active and whose cells refer to shared strings and a
// shared formula. Its two sheets are also linked differently, one by a relative target and one by
// a target starting with a slash, and both forms have to be resolved.
TEST_F(ExcelExport, ApplicationWorkbookKeepsSharedStringsFormulasAndMerges) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    make_application_workbook(export_template_path());
    // The texts go to D2, D4 and D5. D2 exists as an empty styled cell, D4 holds an old shared
    // string, and D5 does not exist yet, so three ways of writing a cell are covered.
    const std::vector<DimEntry> entries = {entry("1.5", "A1"), entry("二", "B2"), entry("R5", "C3")};
    const fs::path out = export_dimensions_to_temp_xls(entries, default_export_cell_map());
    const Json wb = read_workbook(out);
    EXPECT_EQ(wb["active"], "记录"); // the sheet active when saved, not the first
    const Json& cells = wb["cells"]["记录"];
    EXPECT_EQ(cells["D2"], Json::parse(R"([1.5, "float"])"));
    EXPECT_EQ(cells["D4"], Json::parse(R"(["二", "str"])")); // replaced a shared string
    EXPECT_EQ(cells["D5"], Json::parse(R"(["R5", "str"])"));
    // B5 lies in the merged area B4:C5: entry 3's zone goes to B4 and wins over entry 2's.
    EXPECT_EQ(cells["B4"], Json::parse(R"(["C3", "str"])"))
        << ZipArchive(out, ZipArchive::Mode::Read).read("xl/worksheets/sheet2.xml").value_or("");
    EXPECT_FALSE(cells.contains("B5"));
    EXPECT_EQ(cells["A1"], Json::parse(R"(["尺寸记录", "str"])"));
    // In the file only E2 holds the formula text; E3 and E4 just point to it. openpyxl works out
    // "=D4*2" for E4 from E2, so these two checks show that the master cell and its link are
    // intact.
    EXPECT_EQ(cells["E2"], Json::parse(R"(["=D2*2", "str"])"));
    EXPECT_EQ(cells["E4"], Json::parse(R"(["=D4*2", "str"])"));
    // A1 and B1 both store the number 3, but in A1 it is an index into the shared strings (the
    // fourth text) and in B1 a plain value. Reordering the string table would change A1.
    EXPECT_EQ(wb["cells"]["封面"], Json::parse(R"({"A1": ["封面", "str"], "B1": [3, "int"]})"));
    EXPECT_EQ(wb["merged"]["记录"], Json::parse(R"(["A1:E1", "B4:C5"])"));
    EXPECT_EQ(wb["names"], Json::parse(R"(["记录区"])"));
    // Written cells keep their style; the new D5 takes its column's style.
    EXPECT_EQ(wb["styles"]["记录!D4"], Json::parse(R"([false, "thin", null])"));
    EXPECT_EQ(wb["styles"]["记录!D5"], Json::parse(R"([false, "thin", null])"));
    expect_parts_unchanged(export_template_path(), out, {"xl/worksheets/sheet2.xml", "xl/workbook.xml"});
    // Formulas depend on the written cells: the workbook asks for recalculation.
    ZipArchive zip(out, ZipArchive::Mode::Read);
    // The stored results are stale after the export: E2 still holds 0 although D2 is now 1.5 and
    // the formula gives 3. This flag makes the spreadsheet application compute them when it opens
    // the file.
    EXPECT_NE(zip.read("xl/workbook.xml")->find("fullCalcOnLoad=\"1\""), std::string::npos);
}

// Writes a value over the one cell that defines a shared formula. The cells that only refer to it
// would be left pointing at nothing, so they have to become plain values, and the calculation
// chain, which still lists these cells, has to go.
TEST_F(ExcelExport, OverwrittenSharedFormulaMasterLeavesAValidWorkbook) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    make_application_workbook(export_template_path());
    // A new map has empty anchors in its slots. Only the text anchor of slot 1 is set, so the
    // entry's zone "A1" is written nowhere.
    ExportCellMap map(EXPORT_SLOT_COUNT);
    map[0].text = "E2"; // the master cell of the shared formula E2:E4
    const fs::path out = export_dimensions_to_temp_xls({entry("9", "A1")}, map);
    const Json wb = read_workbook(out);
    const Json& cells = wb["cells"]["记录"];
    EXPECT_EQ(cells["E2"], Json::parse(R"([9, "int"])"));
    EXPECT_EQ(cells["E3"], Json::parse(R"([0, "int"])")); // keeps its last value
    ZipArchive zip(out, ZipArchive::Mode::Read);
    // The part, its content type and its relationship must go together; one left behind would
    // refer to a part that is no longer there. In the test above no formula is overwritten, and
    // there the chain stays byte for byte.
    EXPECT_FALSE(zip.has_entry("xl/calcChain.xml"));
    EXPECT_EQ(zip.read("[Content_Types].xml")->find("calcChain"), std::string::npos);
    EXPECT_EQ(zip.read("xl/_rels/workbook.xml.rels")->find("calcChain"), std::string::npos);
}

TEST_F(ExcelExport, RefusesBadTemplatesBeforeWritingAnything) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    // No export has run yet in this test, so the folder for the earlier output is made by hand.
    fs::create_directories(dir_ / "data");
    const fs::path old_output = dir_ / "data" / u8"导出尺寸.xlsx";
    const std::string tpl = path_to_utf8(export_template_path());
    const std::string not_xlsx = "模板「" + tpl +
                                 "」不是有效的 .xlsx（可能仍为旧版 .xls 仅改了扩展名）。请在 WPS 中打开模板，"
                                 "选择「另存为」→ Excel 工作簿 (.xlsx)。";
    const std::vector<DimEntry> one = {entry("1", "A1")};
    // The order of the refusals shows here: the template is missing too, but the empty list is
    // reported first.
    EXPECT_EQ(export_message({}, default_export_cell_map()), "暂无尺寸可导出");
    // Has to run before the loop below, which puts a file in the template's place.
    EXPECT_EQ(export_message(one, default_export_cell_map()), "找不到模板文件：" + tpl);

    // Three files that are not workbooks although their name says so. The first is 8 signature
    // bytes and 504 zero bytes, 512 in total, built with explicit lengths because a C string would
    // end at the first zero. The second starts with a zip signature, so looking at the first bytes
    // alone would let it through.
    const std::pair<const char*, std::string> templates[] = {
        {"old .xls renamed", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0')},
        {"damaged zip", "PK\x03\x04 this is not really a zip archive"},
        {"empty file", ""},
    };
    for (const auto& [name, bytes] : templates) {
        write_file(export_template_path(), bytes);
        // Written again in each round, so that the check below holds for this template alone: a
        // refusal must come before the old export is deleted or overwritten.
        write_file(old_output, "previous export");
        EXPECT_EQ(export_message(one, default_export_cell_map()), not_xlsx) << name;
        EXPECT_EQ(read_file(old_output), "previous export") << name;
    }
    // A zip that holds no workbook.
    const fs::path script = dir_ / "zip.py";
    // This archive is readable but has no workbook in it, so opening the zip is not enough of a
    // test. The script never closes the ZipFile; Python does so when the object is released, and
    // that writes the archive's directory.
    write_file(script, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').writestr('a.txt', 'x')\n");
    run("/usr/bin/python3 " + shell_quote(path_to_utf8(script)) + " " + shell_quote(tpl));
    EXPECT_EQ(export_message(one, default_export_cell_map()), not_xlsx);
    EXPECT_EQ(read_file(old_output), "previous export");
}

TEST_F(ExcelExport, OutputThatCannotBeRemovedIsLeftAlone) {
    ensure_export_template();
    // A non-empty folder in the output's place cannot be deleted, as a file held
    // open by the spreadsheet application cannot on Windows.
    fs::create_directories(dir_ / "data" / u8"导出尺寸.xlsx" / "inside");
    // The message names only the file and tells the user to close it, whatever the system's own
    // reason for the failed delete was.
    EXPECT_EQ(export_message({entry("1", "A1")}, default_export_cell_map()),
              "无法覆盖「导出尺寸.xlsx」：请先在 WPS 中关闭该文件后再导出。");
    // The content of the folder must still be there: the old output may be removed as a single
    // file, never as a tree.
    EXPECT_TRUE(fs::exists(dir_ / "data" / u8"导出尺寸.xlsx" / "inside"));
}

TEST_F(ExcelExport, ReadOnlyOldOutputIsReplaced) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    ensure_export_template();
    const fs::path first = export_dimensions_to_temp_xls({entry("1", "A1")}, default_export_cell_map());
    // Takes the write permission from everyone. On Windows a read-only file cannot simply be
    // deleted, while on Linux the permissions of the folder decide.
    fs::permissions(first, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    const fs::path second = export_dimensions_to_temp_xls({entry("2", "A1")}, default_export_cell_map());
    EXPECT_EQ(read_workbook(second)["cells"]["检验记录"]["D2"], Json::parse(R"([2, "int"])"));
    // The new file must be writable again, so the read-only state of the old output is not carried
    // over to its replacement.
    EXPECT_NE(fs::status(second).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ExcelExport, CellsOutsideTheSheetFailWithAClearMessage) {
    ensure_export_template();
    // `expected_part` is only a piece of the message, so "D0" can appear twice in the table: once
    // for the cell being named, once for the allowed rows being given.
    struct Case {
        const char* text;
        const char* expected_part;
    };
    // Each reference lies just past a limit or has the wrong form: row 0, the row after 1048576,
    // the column after XFD, four column letters, and the digit before the letter.
    const Case cases[] = {
        {"D0", "D0"},         {"D0", "1 到 1048576"}, {"D1048577", "1 到 1048576"},
        {"XFE1", "A 到 XFD"}, {"ABCD1", "A 到 XFD"},  {"3D", "无效的单元格引用：'3D'（示例：D3、C8）"},
    };
    for (const auto& c : cases) {
        ExportCellMap map(EXPORT_SLOT_COUNT);
        map[0].text = c.text;
        const std::string message = export_message({entry("1", "A1")}, map);
        EXPECT_NE(message.find(c.expected_part), std::string::npos) << c.text << ": " << message;
    }
    ExportCellMap last(EXPORT_SLOT_COUNT);
    // With X = 24, F = 6 and D = 4, XFD is column 24·676 + 6·26 + 4 = 16384. An upper bound that
    // is off by one in row or column would refuse this cell.
    last[0].text = "XFD1048576"; // the last cell of a sheet is fine
    const fs::path out = export_dimensions_to_temp_xls({entry("φ1", "A1")}, last);
    // Read from the part itself: a reader that walks the used range would visit
    // every cell of the sheet.
    ZipArchive zip(out, ZipArchive::Mode::Read);
    const std::string sheet = zip.read("xl/worksheets/sheet1.xml").value_or("");
    // The full row is matched, so it also shows how a text is stored: inline in the cell, with no
    // style attribute here.
    EXPECT_NE(
        sheet.find("<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>φ1</t></is></c></row>"),
        std::string::npos);
}

TEST_F(ExcelExport, ValuesAndZones) {
    // True marks a number. Only an optional minus, ASCII digits and a point with digits on both
    // sides count as one, and it is normalised: "007" to "7", "12.50" to "12.5", "-0" to "0". A
    // plus sign, a bare leading or trailing point, an exponent or full-width digits keep the entry
    // as text. Surrounding blanks do not matter: " 42 " is the number 42.
    const std::pair<const char*, ExcelValue> cases[] = {
        {"25", {true, "25"}},          {"-3.5", {true, "-3.5"}}, {"12.50", {true, "12.5"}},
        {"007", {true, "7"}},          {"-0", {true, "0"}},      {" 42 ", {true, "42"}},
        {"25±0.1", {false, "25±0.1"}}, {"R5", {false, "R5"}},    {"+5", {false, "+5"}},
        {".5", {false, ".5"}},         {"5.", {false, "5."}},    {"1e5", {false, "1e5"}},
        {"１２", {false, "１２"}},     {"", {false, ""}},        {"-", {false, "-"}},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(dimension_cell_value(text), value) << text;
    }
    // The page prefix appears from the second page on and counts from 1, so page index 2 gives
    // "P3-". Blanks around the zone are trimmed.
    EXPECT_EQ(zone_display(entry("x", "B3", 0)), "B3");
    EXPECT_EQ(zone_display(entry("x", "B2", 2)), "P3-B2");
    EXPECT_EQ(zone_display(entry("x", " C1 ", 0)), "C1");
}

TEST_F(ExcelExport, DefaultTemplateIsPlacedOnceAndNeverReplaced) {
    EXPECT_TRUE(ensure_export_template());
    EXPECT_EQ(read_file(export_template_path()),
              read_file(path_from_utf8(std::string(test_paths::source_dir()) + "/samples/尺寸模板.xlsx")));
    write_file(export_template_path(), "the user's own template");
    // False means that a file was already there. It is not inspected: this content is no workbook
    // at all, and it still stays. Replacing it would destroy a template the user has adapted.
    EXPECT_FALSE(ensure_export_template());
    EXPECT_EQ(read_file(export_template_path()), "the user's own template");
}

TEST_F(ExcelExport, CliExportsTheSidecarsValidEntriesAndOpensTheResult) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "stands in for xdg-open through a shell script on PATH and reads the workbook with "
                        "python3-openpyxl; Windows opens the file through the shell instead";
    }
    const fs::path pdf = dir_ / "图纸 一.pdf";
    fixture::write_demo_drawing(pdf);
    {
        auto doc = pdf::Document::open(pdf);
        SidecarData data;
        // Two of the five entries can be exported. The "still being read" and "nothing read" texts
        // and the blank one are dropped before the cells are assigned, so "φ8", fourth in the
        // list, takes the second slot, D4, and leaves no gap.
        data.entries = {entry("25", "A1"), entry("识别中…", "A2"), entry("   ", "A3"), entry("φ8", "B2", 1),
                        entry("未识别到", "B3")};
        save_sidecar(pdf, data, doc);
    }
    // A stand-in opener records its arguments.
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    const fs::path record = dir_ / "opened.txt";
    // Records the number of arguments and the first one. It writes to a .tmp file and renames it,
    // so the waiting loop below never sees a half-written record. The "noise" goes to standard
    // output to show that it stays out of the command's JSON.
    write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " +
                                     shell_quote(path_to_utf8(record)) + ".tmp && mv " +
                                     shell_quote(path_to_utf8(record)) + ".tmp " +
                                     shell_quote(path_to_utf8(record)) + "\necho noise\n");
    // Without the execute permission the search along PATH would pass over this script and could
    // start a real xdg-open.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    int status = 0;
    const std::string out =
        run("PATH=" + shell_quote(path_to_utf8(bin)) + ":\"$PATH\" " + shell_quote(test_paths::cli_path()) +
                " --program-dir " + shell_quote(path_to_utf8(dir_.path())) + " export-xlsx " +
                shell_quote(path_to_utf8(pdf)) + " --open",
            &status);
    ASSERT_EQ(status, 0) << out;
    const Json result = Json::parse(out); // the opener's own output does not mix in
    const fs::path output = dir_ / "data" / u8"导出尺寸.xlsx";
    // Two entries are counted, not five. An ordered_json object also compares the order of its
    // keys, so "output" has to come before "count".
    EXPECT_EQ(result, (Json{{"output", path_to_utf8(output)}, {"count", 2}}));
    const Json cells = read_workbook(output)["cells"]["检验记录"];
    EXPECT_EQ(cells["D2"], Json::parse(R"([25, "int"])"));
    EXPECT_EQ(cells["D4"], Json::parse(R"(["φ8", "str"])"));
    EXPECT_EQ(cells["B4"], Json::parse(R"(["P2-B2", "str"])"));
    EXPECT_FALSE(cells.contains("D5"));
    // Polls up to 100 times at 50 ms, about five seconds, and stops as soon as the record exists.
    // If the opener never ran, the comparison below fails.
    for (int i = 0; i < 100 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the opener is not waited for
    }
    // The leading 1 shows that the path arrived as one argument and was not split or followed by
    // others.
    EXPECT_EQ(read_file(record), "1|" + path_to_utf8(output));
}

DimEntry measured_entry(const std::string& text, const std::string& measured) {
    DimEntry e = entry(text, "A1");
    e.measured = measured;
    return e;
}

// The inspection columns of slot 2 in the template's own columns (实测值 E, 判定 F)
// and three more beside them; every later entry a row further down.
ExportCellMap inspection_map() {
    // Slots count from 0 here, so map[1] is entry 2, whose text goes to D4. Slot 1 gets no
    // inspection anchors, and entry 1 therefore writes only its text.
    ExportCellMap map = default_export_cell_map();
    map[1].nominal = "H4";
    map[1].upper = "I4";
    map[1].lower = "J4";
    // Lower case here and the blanks around the next anchor are deliberate: the tests expect the
    // values in E4 and F4, so anchors must be normalised before use.
    map[1].measured = "e4";
    map[1].verdict = " F4 ";
    return map;
}

TEST_F(ExcelExport, InspectionAnchorsReceiveNominalLimitsMeasuredValuesAndVerdicts) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    ASSERT_TRUE(ensure_export_template());
    // Entry n lands in row n + 2, as the texts do. The entries cover the sources a limit can come
    // from (written deviations, a fit, the general tolerance, a one-sided limit) and the cases
    // without a limit or without a measurement.
    const std::vector<DimEntry> entries = {
        measured_entry("25±0.1", "25.05"),                   // entry 1: slot 1 has no inspection anchors
        measured_entry("Ø10H7", "10.01"),                    // row 4: limits from ISO 286
        measured_entry("4X Ø5±0.05", "5.01;4.99;5.02;5.06"), // row 5: one of four out
        measured_entry("技术要求", "3"),                     // row 6: text only, nothing but the value
        measured_entry("40", "40.1"),                        // row 7: the general tolerance
        measured_entry("6 MAX", ""),                         // row 8: no lower limit, not measured
    };
    const fs::path out =
        export_dimensions_to_temp_xls(entries, inspection_map(), *parse_general_tolerance("ISO 2768-m"));
    const Json cells = read_workbook(out)["cells"]["检验记录"];
    // Row 4: H7 on 10 gives 10 to 10.015, and 10.01 passes. Row 5: 5±0.05 gives 4.95 to 5.05, and
    // the single reading 5.06 fails the whole entry; several readings stay one text. Row 7: the
    // general tolerance adds ±0.3 to 40, so 40.1 passes. Row 8: "6 MAX" gives the nominal and the
    // upper limit only.
    const std::vector<std::pair<const char*, Json>> expected = {
        {"H4", Json::array({10, "int"})},
        {"I4", Json::array({10.015, "float"})},
        {"J4", Json::array({10, "int"})},
        {"E4", Json::array({10.01, "float"})},
        {"F4", Json::array({"合格", "str"})},
        {"H5", Json::array({5, "int"})},
        {"I5", Json::array({5.05, "float"})},
        {"J5", Json::array({4.95, "float"})},
        {"E5", Json::array({"5.01;4.99;5.02;5.06", "str"})},
        {"F5", Json::array({"不合格", "str"})},
        {"E6", Json::array({3, "int"})},
        {"H7", Json::array({40, "int"})},
        {"I7", Json::array({40.3, "float"})},
        {"J7", Json::array({39.7, "float"})},
        {"F7", Json::array({"合格", "str"})},
        {"H8", Json::array({6, "int"})},
        {"I8", Json::array({6, "int"})},
    };
    for (const auto& [ref, value] : expected) {
        EXPECT_EQ(cells.value(ref, Json()), value) << ref;
    }
    // What is not known stays blank and is not written as 0 or as a verdict: entry 1 without
    // anchors, the text-only row 6, the missing lower limit in J8, and the unmeasured row 8, which
    // has neither value nor verdict.
    for (const char* empty : {"H2", "I2", "H6", "I6", "J6", "F6", "J8", "E8", "F8"}) {
        EXPECT_FALSE(cells.contains(empty)) << empty;
    }
    EXPECT_EQ(cells["E3"], Json::parse(R"(["实测值", "str"])")); // the template's headers stay
}

// Measured values and a general tolerance change nothing while the map names no
// inspection cell: the sheet is written byte for byte as without them.
TEST_F(ExcelExport, DefaultMapIgnoresMeasuredValues) {
    ASSERT_TRUE(ensure_export_template());
    // A missing part comes back as an empty text, so two failed reads would compare equal. The
    // check that `before` is not empty rules that out.
    const auto sheet_of = [](const fs::path& path) {
        return ZipArchive(path, ZipArchive::Mode::Read).read("xl/worksheets/sheet1.xml").value_or("");
    };
    const std::vector<DimEntry> plain = {entry("Ø10H7", "A1"), entry("40", "B2")};
    // Has to be read before the second export, because both exports write to the same output file.
    const std::string before = sheet_of(export_dimensions_to_temp_xls(plain, default_export_cell_map()));
    std::vector<DimEntry> measured = plain;
    measured[0].measured = "10.01";
    // Far outside any tolerance for 40, so a verdict or value written by mistake would certainly
    // change the sheet.
    measured[1].measured = "99";
    const std::string after = sheet_of(export_dimensions_to_temp_xls(
        measured, default_export_cell_map(), *parse_general_tolerance("GB/T 1804-f")));
    EXPECT_FALSE(before.empty());
    // The form with both end iterators copes with sheets of different length. The message then
    // shows the offset and at most 80 bytes from there, instead of two complete sheets.
    const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    EXPECT_TRUE(before == after) << "first difference at byte " << (differ.first - before.begin()) << ": "
                                 << std::string(differ.first, before.end()).substr(0, 80);
}

TEST_F(ExcelExport, CliWritesInspectionColumnsWithTheDrawingsGeneralTolerance) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "reads the workbook back with Debian's python3-openpyxl (not in a Windows build)";
    }
    const fs::path pdf = dir_ / "检验.pdf";
    fixture::write_demo_drawing(pdf);
    {
        auto doc = pdf::Document::open(pdf);
        SidecarData data;
        // The general tolerance travels with the drawing in its sidecar, while the cell map comes
        // from the settings file. The command line names neither, so the command has to load both.
        data.general_tolerance = "GB/T 1804-f";
        // The first entry only fills slot 1, which has no inspection anchors. This moves the
        // measured 40 to slot 2 and so to row 4.
        data.entries = {measured_entry("25", ""), measured_entry("40", "40.2")};
        save_sidecar(pdf, data, doc);
    }
    AppSettings settings;
    settings.export_cell_map = inspection_map();
    // Saved in the overridden program folder, which is the same folder the command receives as
    // --program-dir.
    save_settings(settings);
    const auto run =
        process_test::run_cli({"--program-dir", path_to_utf8(dir_.path()), "export-xlsx", path_to_utf8(pdf)});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const Json cells = read_workbook(dir_ / "data" / u8"导出尺寸.xlsx")["cells"]["检验记录"];
    EXPECT_EQ(cells["I4"], Json::parse(R"([40.15, "float"])")); // f: ±0.15 over 30 up to 120
    EXPECT_EQ(cells["J4"], Json::parse(R"([39.85, "float"])"));
    // 40.2 lies above 40.15 and fails. Under the medium class, with ±0.3, it would pass, so the
    // verdict also shows that the drawing's own class was used.
    EXPECT_EQ(cells["F4"], Json::parse(R"(["不合格", "str"])"));
}

TEST_F(ExcelExport, CliWithoutEntriesFails) {
    const fs::path pdf = dir_ / "empty.pdf";
    fixture::write_demo_drawing(pdf);
    // The drawing has no sidecar, so there is nothing to export. The command must then fail with
    // exit code 1 and leave no output file, not write an empty copy of the template.
    const auto run =
        process_test::run_cli({"--program-dir", path_to_utf8(dir_.path()), "export-xlsx", path_to_utf8(pdf)});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "data" / u8"导出尺寸.xlsx"));
}

} // namespace
} // namespace kestrona
