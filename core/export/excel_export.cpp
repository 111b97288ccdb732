// The Excel export: template checks, replacing the old output, writing the cells.
#include "core/export/excel_export.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "core/common/atomic_file.h"
#include "core/common/program_folders.h"
#include "core/export/cell_map.h"
#include "core/export/excel_platform.h"
#include "core/export/xlsx_workbook.h"
#include "core/inspection/verdict.h"
#include "core/text/unicode_text.h"
#include "core/store/sidecar_store.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

// Integers of more digits than a double holds exactly are written in the double's
// shortest form, as a spreadsheet would store them anyway.
constexpr size_t EXACT_INTEGER_DIGITS = 15;

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// -?digits(.digits)? and nothing else.
bool is_plain_number(std::string_view text, bool& has_point) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    const size_t int_start = i;
    while (i < text.size() && is_ascii_digit(text[i])) {
        ++i;
    }
    if (i == int_start) {
        return false;
    }
    has_point = i < text.size() && text[i] == '.';
    if (!has_point) {
        return i == text.size();
    }
    const size_t frac_start = ++i;
    while (i < text.size() && is_ascii_digit(text[i])) {
        ++i;
    }
    return i > frac_start && i == text.size();
}

std::optional<std::string> shortest_double_text(std::string_view text) {
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    char buffer[64];
    const auto w = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, w.ptr);
}

void check_template(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        throw ExportError("找不到模板文件：" + path_to_utf8(path));
    }
    const std::string not_xlsx = "模板「" + path_to_utf8(path) +
                                 "」不是有效的 .xlsx（可能仍为旧版 .xls 仅改了扩展名）。请在 WPS 中打开模板，"
                                 "选择「另存为」→ Excel 工作簿 (.xlsx)。";
    char magic[2] = {0, 0};
    std::ifstream in(path, std::ios::binary);
    in.read(magic, 2);
    if (!in || magic[0] != 'P' || magic[1] != 'K') {
        throw ExportError(not_xlsx);
    }
    try {
        XlsxWorkbook probe(path, ZipArchive::Mode::Read);
    } catch (const XlsxFormatError&) {
        throw ExportError(not_xlsx); // a damaged container is no usable .xlsx either
    }
}

std::string write_failure_reason(const std::error_code& ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
        return "没有写入权限（文件夹可能为只读）";
    }
    if (ec == std::errc::read_only_file_system) {
        return "所在磁盘为只读";
    }
    if (ec == std::errc::no_space_on_device) {
        return "磁盘空间不足";
    }
    return ec.message();
}

// The finished workbook replaces the old output in one rename, so a kill or a
// failure never leaves a half-written or bare template copy behind.
void write_output(const fs::path& output, const std::string& bytes) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(output, ec))) {
        clear_readonly(output); // Windows refuses to rename over a read-only file
    }
    try {
        write_file_atomically(output, bytes);
    } catch (const AtomicWriteError& e) {
        if (e.step() == AtomicWriteError::Step::replace_target) {
            // The folder took the new file, so the old one is held (open in the
            // spreadsheet application, on Windows).
            throw ExportError("无法覆盖「" + path_to_utf8(output.filename()) +
                              "」：请先在 WPS 中关闭该文件后再导出。");
        }
        throw ExportError("无法在「" + path_to_utf8(output.parent_path()) + "」中写入导出文件：" +
                          write_failure_reason(e.code()));
    }
}

void write_value(XlsxSheet& sheet, const std::string& ref, const ExcelValue& value) {
    const CellRef parsed = parse_cell_ref(ref); // the map's own message for a bad reference
    const CellPos pos = sheet.merge_anchor(cell_position(parsed.column + std::to_string(parsed.row)));
    if (value.is_number) {
        sheet.set_number(pos, value.text);
    } else {
        sheet.set_text(pos, value.text);
    }
}

} // namespace

fs::path export_output_path() {
    return data_dir() / path_from_utf8(EXPORT_OUTPUT_FILENAME);
}

std::vector<CellPlacement> cell_placements(long long n, const ExportCellMap& map) {
    std::vector<CellPlacement> out;
    for (size_t c = 0; c < EXPORT_SLOT_COLUMNS.size(); ++c) {
        if (auto ref = resolve_column_cell(n, map, static_cast<CellColumn>(c))) {
            out.push_back({std::move(*ref), std::string(EXPORT_SLOT_COLUMNS[c].key)});
        }
    }
    return out;
}

static std::optional<ExcelValue> inspection_cell_value(const std::string& kind, const DimEntry& entry,
                                                       const Characteristic& characteristic) {
    const auto number = [](const std::optional<double>& value) -> std::optional<ExcelValue> {
        if (!value || !std::isfinite(*value)) {
            return std::nullopt;
        }
        char buffer[64];
        const auto w = std::to_chars(buffer, buffer + sizeof buffer, *value);
        return ExcelValue{true, std::string(buffer, w.ptr)};
    };
    if (kind == "nominal") {
        return number(characteristic.nominal);
    }
    if (kind == "upper") {
        return number(characteristic.upper);
    }
    if (kind == "lower") {
        return number(characteristic.lower);
    }
    if (kind == "measured") {
        if (is_blank_text(entry.measured)) {
            return std::nullopt;
        }
        return dimension_cell_value(entry.measured);
    }
    if (kind == "verdict") {
        const Verdict verdict = judge_measured(characteristic, entry.measured);
        if (verdict == Verdict::None) {
            return std::nullopt;
        }
        return ExcelValue{false, verdict_text(verdict, characteristic, entry.measured)};
    }
    return std::nullopt;
}

ExcelValue dimension_cell_value(const std::string& text) {
    const std::string trimmed(trim_white_space(text));
    bool has_point = false;
    if (!is_plain_number(trimmed, has_point)) {
        return {false, trimmed};
    }
    if (!has_point) {
        const bool negative = trimmed[0] == '-';
        const std::string_view digits = std::string_view(trimmed).substr(negative ? 1 : 0);
        const size_t first = digits.find_first_not_of('0');
        if (first == std::string_view::npos) {
            return {true, "0"};
        }
        if (digits.size() - first <= EXACT_INTEGER_DIGITS) {
            return {true, (negative ? "-" : "") + std::string(digits.substr(first))};
        }
    }
    if (auto number = shortest_double_text(trimmed)) {
        return {true, *number};
    }
    return {false, trimmed}; // beyond the range of a spreadsheet number
}

void clear_readonly(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return;
    }
#ifdef _WIN32
    try {
        excel_platform::clear_readonly_attribute(path);
    } catch (const std::runtime_error& e) {
        throw ExportError(e.what());
    }
#endif
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
}

fs::path export_dimensions_to_temp_xls(const std::vector<DimEntry>& entries, const ExportCellMap& map,
                                       const GeneralTolerance& general) {
    if (entries.empty()) {
        throw ExportError("暂无尺寸可导出");
    }
    const fs::path template_path = export_template_path();
    check_template(template_path);
    const fs::path output = export_output_path();

    XlsxWorkbook workbook(template_path, ZipArchive::Mode::Edit);
    XlsxSheet& sheet = workbook.active_sheet();
    for (size_t i = 0; i < entries.size(); ++i) {
        std::optional<Characteristic> characteristic; // read once, when an inspection cell needs it
        for (const auto& placement : cell_placements(static_cast<long long>(i) + 1, map)) {
            if (placement.kind == "text") {
                write_value(sheet, placement.ref, dimension_cell_value(entries[i].text));
            } else if (placement.kind == "zone") {
                write_value(sheet, placement.ref, ExcelValue{false, zone_display(entries[i])});
            } else {
                if (!characteristic) {
                    characteristic = parse_characteristic(entries[i].text, general);
                }
                if (auto value = inspection_cell_value(placement.kind, entries[i], *characteristic)) {
                    write_value(sheet, placement.ref, *value);
                }
            }
        }
    }
    write_output(output, workbook.save());
    return output;
}

std::optional<std::string> dimension_text_column_range(long long count, const ExportCellMap& map) {
    return dimension_text_select_range(count, map);
}

} // namespace kestrona
