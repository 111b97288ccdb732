// Cell references and the inheritance rule of the Excel cell map.
#include "core/export/cell_map.h"

#include <algorithm>
#include <limits>

#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void invalid_ref(std::string_view ref) {
    throw CellMapError("无效的单元格引用：'" + std::string(ref) + "'（示例：D3、C8）");
}

const std::string& slot_value(const ExportCellSlot& slot, CellColumn column) {
    return slot.*EXPORT_SLOT_COLUMNS[static_cast<size_t>(column)].member;
}

} // namespace

CellRef parse_cell_ref(std::string_view ref) {
    const std::string text = ascii_upper(trim_white_space(ref));
    size_t i = 0;
    while (i < text.size() && is_ascii_letter(text[i])) {
        ++i;
    }
    const size_t letters = i;
    while (i < text.size() && is_ascii_digit(text[i])) {
        ++i;
    }
    if (letters == 0 || i == letters || i != text.size()) {
        invalid_ref(ref);
    }
    long long row = 0;
    for (size_t k = letters; k < text.size(); ++k) {
        // Saturate: such a row lies beyond every sheet and fails when written.
        row = row > (std::numeric_limits<long long>::max() - 9) / 10 ? std::numeric_limits<long long>::max()
                                                                     : row * 10 + (text[k] - '0');
    }
    return CellRef{text.substr(0, letters), row};
}

std::string format_cell_ref(std::string_view column, long long row) {
    if (row < 1) {
        throw CellMapError("行号须 ≥ 1：" + std::to_string(row));
    }
    return ascii_upper(column) + std::to_string(row);
}

std::string offset_cell_ref(std::string_view ref, long long delta) {
    const CellRef cell = parse_cell_ref(ref);
    return format_cell_ref(cell.column, cell.row + delta);
}

std::optional<std::string> resolve_column_cell(long long n, const std::vector<std::string>& column) {
    if (n < 1) {
        return std::nullopt;
    }
    long long last_anchor = 0;
    std::string last_ref;
    for (size_t i = 0; i < column.size() && i < static_cast<size_t>(EXPORT_SLOT_COUNT); ++i) {
        if (is_blank(column[i])) {
            continue;
        }
        const long long slot = static_cast<long long>(i) + 1;
        const std::string ref = ascii_upper(trim_white_space(column[i]));
        if (slot == n) {
            return ref;
        }
        if (slot > n) {
            return std::nullopt; // an empty slot before a later anchor writes nothing
        }
        last_anchor = slot;
        last_ref = ref;
    }
    if (last_anchor == 0) {
        return std::nullopt;
    }
    return offset_cell_ref(last_ref, n - last_anchor);
}

std::optional<std::string> resolve_column_cell(long long n, const ExportCellMap& map, CellColumn column) {
    std::vector<std::string> values;
    values.reserve(map.size());
    for (const auto& slot : map) {
        values.push_back(slot_value(slot, column));
    }
    return resolve_column_cell(n, values);
}

EntryCells resolve_entry_cells(long long n, const ExportCellMap& map) {
    return EntryCells{resolve_column_cell(n, map, CellColumn::Text),
                      resolve_column_cell(n, map, CellColumn::Zone)};
}

void validate_export_cell_map(const ExportCellMap& map) {
    if (map.size() != static_cast<size_t>(EXPORT_SLOT_COUNT)) {
        throw CellMapError("导出映射须为 " + std::to_string(EXPORT_SLOT_COUNT) + " 行");
    }
    for (const auto& slot : map) {
        for (const auto& column : EXPORT_SLOT_COLUMNS) {
            if (const std::string& value = slot.*column.member; !is_blank(value)) {
                parse_cell_ref(value);
            }
        }
    }
}

std::optional<std::string> dimension_text_select_range(long long count, const ExportCellMap& map) {
    if (count < 1) {
        return std::nullopt;
    }
    std::vector<CellRef> cells;
    std::optional<std::string> last_text;
    for (long long n = 1; n <= count; ++n) {
        if (auto ref = resolve_column_cell(n, map, CellColumn::Text)) {
            cells.push_back(parse_cell_ref(*ref));
            last_text = format_cell_ref(cells.back().column, cells.back().row);
        }
    }
    if (cells.empty()) {
        return std::nullopt;
    }
    const bool one_column = std::all_of(cells.begin(), cells.end(),
                                        [&](const CellRef& c) { return c.column == cells.front().column; });
    if (!one_column) {
        return last_text;
    }
    const auto [low, high] = std::minmax_element(
        cells.begin(), cells.end(), [](const CellRef& a, const CellRef& b) { return a.row < b.row; });
    if (low->row == high->row) {
        return format_cell_ref(low->column, low->row);
    }
    return format_cell_ref(low->column, low->row) + ":" + format_cell_ref(high->column, high->row);
}

} // namespace kestrona
