// Windows-only service of the Excel export (excel_files_win.cpp): the read-only
// file attribute. Internal to core/export.
#pragma once

#ifdef _WIN32

#include <filesystem>

namespace kestrona::excel_platform {

// Clears FILE_ATTRIBUTE_READONLY; throws std::runtime_error with the export
// messages ("无法读取文件属性：…", "无法去掉只读属性：…").
void clear_readonly_attribute(const std::filesystem::path& path);

} // namespace kestrona::excel_platform

#endif
