// The Excel export: the table's entries written into a copy of the user's workbook
// template ("尺寸模板.xlsx" in the program folder) at the cells of the cell map, the
// output "导出尺寸.xlsx" in the folder "data", and opening the result (WPS through
// COM automation on Windows, else the system's default application).
//
// Runs on the calling thread (the GUI thread in the app). Failures throw
// std::runtime_error-derived errors whose what() is the message for the user
// (ExportError, CellMapError, XlsxError); opening in WPS never throws.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/inspection/characteristic.h"
#include "core/settings/app_settings.h"
#include "core/store/dim_entry.h"
#include "core/store/entry_rules.h" // zone_display, saved_entries

namespace kestrona {

inline constexpr const char* EXPORT_OUTPUT_FILENAME = "导出尺寸.xlsx";

class ExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// app_dir()/"data"/"导出尺寸.xlsx"; the folder is created when missing.
std::filesystem::path export_output_path();

struct CellPlacement {
    std::string ref;  // as the map gives it (trimmed, upper-case)
    std::string kind; // a key of EXPORT_SLOT_COLUMNS: "text", "zone", "nominal", …
    bool operator==(const CellPlacement&) const = default;
};
// The cells of entry n (1-based) in column order: the text cell (if any), the zone
// cell (if any), then the inspection columns that the map names.
std::vector<CellPlacement> cell_placements(long long n, const ExportCellMap& map);

// A value as written into a cell: a number (its text is a valid spreadsheet number)
// or a text.
struct ExcelValue {
    bool is_number = false;
    std::string text;
    bool operator==(const ExcelValue&) const = default;
};
// The entry text trimmed; a plain number (-?digits(.digits)?) becomes a number:
// "25" → 25, "-3.5" → -3.5, "12.50" → 12.5, "007" → 7; anything else stays text.
ExcelValue dimension_cell_value(const std::string& text);

// Removes a read-only mark from an existing file (Windows attribute, then owner
// read/write permissions; the latter's failure is ignored). Throws ExportError
// "无法读取文件属性：{path}" / "无法去掉只读属性：{path}" on Windows.
void clear_readonly(const std::filesystem::path& path);

// The whole export; returns the output path. Throws "暂无尺寸可导出" without
// entries, "找不到模板文件：{path}" without a template, the .xlsx hint for a
// template that is no usable xlsx (nothing written then), "模板文件异常：…" for a
// template that breaks a bound (xlsx_zip.h), "无法覆盖「…」…" when the old output
// cannot be replaced, "无法在「…」中写入导出文件：…" when the folder takes no file, and
// cell map or workbook errors while writing. The output is written beside itself
// and renamed over the old one when complete: a failure or a kill leaves the old
// output as it was.
//
// The inspection columns, where the map names them: nominal and limits as numbers
// (nothing for a text-only row or an open side), the measured text (a plain number
// as a number), the verdict text; `general` gives untoleranced values their limits.
std::filesystem::path export_dimensions_to_temp_xls(const std::vector<DimEntry>& entries,
                                                    const ExportCellMap& map,
                                                    const GeneralTolerance& general = {});

// The range of the written dimension texts (core/export/cell_map.h).
std::optional<std::string> dimension_text_column_range(long long count, const ExportCellMap& map);

// Puts the default inspection-record template into the program folder when no
// template is there; never replaces an existing one. True when it was written.
bool ensure_export_template();

// The bytes of the default template shipped with the program.
const std::string& default_export_template();

} // namespace kestrona
