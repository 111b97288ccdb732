// The Excel cell map: cell references (letters then digits, such as D3), the
// inheritance rule that turns the five slots into a cell for every entry number,
// validation of a map, and the range of the written dimension texts.
//
// A map's slots are ExportCellSlot records (core/settings/app_settings.h). Entry
// numbers are 1-based. Pure logic; thread-safe; failures throw CellMapError whose
// what() is the message shown to the user.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/settings/app_settings.h"

namespace kestrona {

class CellMapError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

struct CellRef {
    std::string column; // upper-case ASCII letters
    long long row = 0;  // as written; may be 0 or beyond any sheet

    bool operator==(const CellRef&) const = default;
};

// Trims, upper-cases and matches letters-then-digits; otherwise throws
// "无效的单元格引用：'{ref}'（示例：D3、C8）" with the reference as passed.
CellRef parse_cell_ref(std::string_view ref);
// Upper-cased letters and the row; throws "行号须 ≥ 1：{row}" for a row below 1.
std::string format_cell_ref(std::string_view column, long long row);
// Parses, moves the row by `delta`, formats.
std::string offset_cell_ref(std::string_view ref, long long delta);

// The columns of a slot, in the order of EXPORT_SLOT_COLUMNS.
enum class CellColumn { Text, Zone, Nominal, Upper, Lower, Measured, Verdict };

// The five values of one column of the map; entry n (1-based) takes slot n when
// filled, nothing when a later slot is filled, else the last filled slot moved
// down by the distance. Anchors are trimmed and upper-cased, not validated.
std::optional<std::string> resolve_column_cell(long long n, const std::vector<std::string>& column);
std::optional<std::string> resolve_column_cell(long long n, const ExportCellMap& map, CellColumn column);

struct EntryCells {
    std::optional<std::string> text;
    std::optional<std::string> zone;
};
EntryCells resolve_entry_cells(long long n, const ExportCellMap& map);

// Throws "导出映射须为 5 行" unless the map has five slots, then the first parse
// error of the filled references, slot by slot, in column order (text, zone, then
// the inspection columns).
void validate_export_cell_map(const ExportCellMap& map);

// The cells of entries 1..count's texts: one cell, a column range from the lowest
// to the highest row ("D2:D5"), or the last entry's text cell when they span
// several columns; nothing without entries or text cells.
std::optional<std::string> dimension_text_select_range(long long count, const ExportCellMap& map);

} // namespace kestrona
