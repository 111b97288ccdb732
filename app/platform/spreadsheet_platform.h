// Windows services for opening the exported workbook, implemented in *_win.cpp
// files: WPS through COM automation, and the shell's default application.
// Internal to app/platform.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <optional>
#include <string>

namespace kestrona::spreadsheet_platform {

// WPS spreadsheet automation ("Ket.Application", then "Kwps.Application"): opens
// the workbook, selects `range` on its first worksheet, brings the window to the
// front. False when WPS is not available or any step fails; never throws.
bool open_in_wps(const std::filesystem::path& path, const std::optional<std::string>& range);

// The shell's default application for the file; throws std::runtime_error with
// the system's message.
void shell_open(const std::filesystem::path& path);

} // namespace kestrona::spreadsheet_platform

#endif
