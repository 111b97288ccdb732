// The Excel cell map: reference parsing and formatting, the inheritance rule, map
// validation and the selection range of the written texts.
#include <gtest/gtest.h>

#include "core/export/cell_map.h"
#include "core/export/excel_export.h"

namespace kestrona {
namespace {

// Builds a map of EXPORT_SLOT_COUNT empty slots and fills the text anchors from slot 0 on, so the
// other columns name no cell. An empty string leaves a gap at its entry. Pass no more texts than
// there are slots, because the index is not checked here.
ExportCellMap text_map(std::vector<std::string> texts) {
    ExportCellMap map(EXPORT_SLOT_COUNT);
    for (size_t i = 0; i < texts.size(); ++i) {
        map[i].text = texts[i];
    }
    return map;
}

// Turns success and failure into one comparable string, so a test can check the exact message.
// Only CellMapError is caught; another exception type leaves the helper and fails the test.
std::string message_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const CellMapError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(CellRef, ParsesTrimsAndUpperCases) {
    EXPECT_EQ(parse_cell_ref("  d3 "), (CellRef{"D", 3}));
    // XFD1048576 is the last cell of an xlsx sheet, so the largest column and row must both parse.
    EXPECT_EQ(parse_cell_ref("xfd1048576"), (CellRef{"XFD", 1048576}));
    EXPECT_EQ(parse_cell_ref("D0"), (CellRef{"D", 0})); // parses; no sheet has row 0
    EXPECT_EQ(format_cell_ref("ab", 12), "AB12");
    // Trimming and upper-casing come with the offset: row 4 plus 3 gives D7.
    EXPECT_EQ(offset_cell_ref(" d4", 3), "D7");
}

TEST(CellRef, RejectsMalformedReferencesNamingThemAsTyped) {
    // Each would otherwise land in a wrong or impossible cell.
    const char* const bad[] = {"3D", "D", "D-1", "Ｄ3", "", " ", "D3:D4", "$D$3", "D 3", "D3x"};
    for (const char* ref : bad) {
        // The message must quote the reference untrimmed, so a lone blank shows up as ' '.
        EXPECT_EQ(message_of([&] { parse_cell_ref(ref); }),
                  std::string("无效的单元格引用：'") + ref + "'（示例：D3、C8）");
    }
    EXPECT_EQ(message_of([] { format_cell_ref("D", 0); }), "行号须 ≥ 1：0");
    // Parsing accepts row 0, but formatting does not. The offset reports the row it computed, 2 -
    // 5 = -3, not the one passed in.
    EXPECT_EQ(message_of([] { offset_cell_ref("D2", -5); }), "行号须 ≥ 1：-3");
}

TEST(CellMapRule, DefaultMap) {
    const auto& map = default_export_cell_map();
    struct Case {
        long long n;
        const char* text;
        const char* zone;
    };
    // Entry 1 stands apart in D2 without a zone. From entry 2 on the row is the entry number plus
    // two, so entry 100 lands in D102 and B102, far past the last slot.
    const Case cases[] = {
        {1, "D2", nullptr}, {2, "D4", "B4"}, {3, "D5", "B5"}, {6, "D8", "B8"}, {100, "D102", "B102"}};
    for (const auto& c : cases) {
        const EntryCells cells = resolve_entry_cells(c.n, map);
        // An absent cell becomes "-", which is no valid reference and so cannot be mistaken for a
        // written cell.
        EXPECT_EQ(cells.text.value_or("-"), c.text) << c.n;
        EXPECT_EQ(cells.zone.value_or("-"), c.zone ? c.zone : "-") << c.n;
    }
    // Entries count from 1, so zero and negative numbers resolve to no cell.
    EXPECT_FALSE(resolve_entry_cells(0, map).text);
    EXPECT_FALSE(resolve_entry_cells(-1, map).zone);
    EXPECT_EQ(cell_placements(1, map), (std::vector<CellPlacement>{{"D2", "text"}}));
    EXPECT_EQ(cell_placements(2, map), (std::vector<CellPlacement>{{"D4", "text"}, {"B4", "zone"}}));
}

TEST(CellMapRule, GapsWriteNothingAndTheLastAnchorContinues) {
    const ExportCellMap map = text_map({"D2", "", "D6"});
    // Entry 2 has no anchor but a later one exists, so it writes nothing. After the last anchor,
    // D6 at entry 3, rows count on: entry 9 gives 6 + (9 - 3) = 12.
    const std::pair<long long, const char*> cases[] = {{1, "D2"}, {2, "-"}, {3, "D6"}, {4, "D7"}, {9, "D12"}};
    for (const auto& [n, expected] : cases) {
        EXPECT_EQ(resolve_column_cell(n, map, CellColumn::Text).value_or("-"), expected) << n;
    }
    // Anchors are trimmed and upper-cased.
    EXPECT_EQ(resolve_column_cell(2, text_map({"", " d3 "}), CellColumn::Text).value_or("-"), "D3");
    // The last anchor is D3 at entry 2, so entry 4 gives row 3 + (4 - 2) = 5.
    EXPECT_EQ(resolve_column_cell(4, text_map({"", " d3 "}), CellColumn::Text).value_or("-"), "D5");
}

TEST(CellMapRule, EmptyColumnWritesNothing) {
    const ExportCellMap map(EXPORT_SLOT_COUNT);
    // Seven entries go beyond the five slots, so continuation without an anchor is covered too.
    for (long long n = 1; n <= 7; ++n) {
        EXPECT_FALSE(resolve_entry_cells(n, map).text);
        EXPECT_FALSE(resolve_entry_cells(n, map).zone);
    }
    EXPECT_FALSE(dimension_text_select_range(3, map));
}

TEST(CellMapValidation, CountAndFirstErrorTextBeforeZone) {
    EXPECT_EQ(message_of([] { validate_export_cell_map(ExportCellMap(4)); }), "导出映射须为 5 行");
    EXPECT_EQ(message_of([] { validate_export_cell_map(ExportCellMap(6)); }), "导出映射须为 5 行");
    ExportCellMap map(EXPORT_SLOT_COUNT);
    // Slot order outranks column order: the bad zone here is reported before the bad text of the
    // next slot.
    map[1] = {"D4", "4B"};
    map[2] = {"X", "B5"};
    EXPECT_EQ(message_of([&] { validate_export_cell_map(map); }), "无效的单元格引用：'4B'（示例：D3、C8）");
    map[1].zone = "B4";
    EXPECT_EQ(message_of([&] { validate_export_cell_map(map); }), "无效的单元格引用：'X'（示例：D3、C8）");
    // Validation accepts what parsing accepts, row 0 and surrounding blanks included.
    map[2].text = " d0 ";
    EXPECT_EQ(message_of([&] { validate_export_cell_map(map); }), "(no error)");
    EXPECT_EQ(message_of([] { validate_export_cell_map(default_export_cell_map()); }), "(no error)");
}

// The inspection columns follow the same rule, each on its own, and are checked
// like the text and zone anchors (after them within a slot).
TEST(CellMapInspection, AnchorsResolveValidateAndPlaceInColumnOrder) {
    ExportCellMap map = default_export_cell_map();
    map[1].upper = " i4 ";
    map[1].verdict = "F4";
    map[3].upper = "K10"; // a later anchor: entry 3 gets no upper cell
    EXPECT_EQ(
        cell_placements(2, map),
        (std::vector<CellPlacement>{{"D4", "text"}, {"B4", "zone"}, {"I4", "upper"}, {"F4", "verdict"}}));
    EXPECT_EQ(cell_placements(3, map),
              (std::vector<CellPlacement>{{"D5", "text"}, {"B5", "zone"}, {"F5", "verdict"}}));
    // Each column counts from its own last anchor: upper K10 at entry 4 gives row 10 + 2 = 12,
    // verdict F4 at entry 2 gives row 4 + 4 = 8.
    EXPECT_EQ(
        cell_placements(6, map),
        (std::vector<CellPlacement>{{"D8", "text"}, {"B8", "zone"}, {"K12", "upper"}, {"F8", "verdict"}}));
    EXPECT_EQ(cell_placements(1, map), (std::vector<CellPlacement>{{"D2", "text"}}));
    EXPECT_EQ(message_of([&] { validate_export_cell_map(map); }), "(no error)");
    map[0].measured = "E-1";
    map[1].text = "4D"; // an earlier slot's error comes first
    EXPECT_EQ(message_of([&] { validate_export_cell_map(map); }), "无效的单元格引用：'E-1'（示例：D3、C8）");
    // An empty anchor is valid, so clearing it lets the next slot's error surface.
    map[0].measured = "";
    EXPECT_EQ(message_of([&] { validate_export_cell_map(map); }), "无效的单元格引用：'4D'（示例：D3、C8）");
    // The default map names no inspection cell.
    for (long long n = 1; n <= 8; ++n) {
        for (const auto& p : cell_placements(n, default_export_cell_map())) {
            EXPECT_TRUE(p.kind == "text" || p.kind == "zone") << n << " " << p.kind;
        }
    }
}

TEST(CellMapRange, SelectionOfWrittenTexts) {
    struct Case {
        const char* name;
        ExportCellMap map;
        long long count;
        const char* expected;
    };
    // A range needs one shared column and runs from the lowest to the highest written row. With
    // mixed columns only the last text cell remains: entry 4 continues F2 to row 2 + 2, giving F4.
    const Case cases[] = {
        {"default map, three entries spans the unwritten D3", default_export_cell_map(), 3, "D2:D5"},
        {"one entry is a single cell", default_export_cell_map(), 1, "D2"},
        {"no entries", default_export_cell_map(), 0, "-"},
        {"different columns give the last text cell", text_map({"D2", "F2"}), 2, "F2"},
        {"different columns, entries beyond the last anchor", text_map({"D2", "F2"}), 4, "F4"},
        {"gap entry skipped", text_map({"D2", "", "D6"}), 2, "D2"},
        {"lowest to highest row", text_map({"C9", "C3"}), 2, "C3:C9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dimension_text_select_range(c.count, c.map).value_or("-"), c.expected) << c.name;
        // Both range functions are held to the same result in each case.
        EXPECT_EQ(dimension_text_column_range(c.count, c.map).value_or("-"), c.expected) << c.name;
    }
}

} // namespace
} // namespace kestrona
