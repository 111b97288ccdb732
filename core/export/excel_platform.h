// Windows-only services of the Excel export, implemented in *_win.cpp files:
// opening the workbook in WPS through COM automation, the shell's default
// application, and the read-only file attribute. Internal to core/export.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <optional>
#include <string>

namespace kestrona::excel_platform {

// WPS spreadsheet automation ("Ket.Application", then "Kwps.Application"): opens
// the workbook, selects `range` on its first worksheet, brings the window to the
// front. False when WPS is not available or any step fails; never throws.
bool open_in_wps(const std::filesystem::path& path, const std::optional<std::string>& range);

// The shell's default application for the file; throws std::runtime_error with
// the system's message.
void shell_open(const std::filesystem::path& path);

// Clears FILE_ATTRIBUTE_READONLY; throws std::runtime_error with the export
// messages ("无法读取文件属性：…", "无法去掉只读属性：…").
void clear_readonly_attribute(const std::filesystem::path& path);

} // namespace kestrona::excel_platform

#endif
