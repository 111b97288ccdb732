// Opening the exported workbook in the user's spreadsheet application. Qt-free:
// the window and kestrona-cli both call it.
#pragma once

#include <filesystem>

#include "core/export/cell_map.h"

namespace kestrona {

// Opens the exported workbook: on Windows in WPS with the text range selected,
// falling back to the shell's default application (whose failure throws); on
// macOS "open", elsewhere "xdg-open", started with the path as its own argument
// and not waited for.
void open_exported_file(const std::filesystem::path& path, long long count = 0,
                        const ExportCellMap& map = default_export_cell_map());

} // namespace kestrona
