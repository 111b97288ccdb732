// Opening the exported workbook in the user's spreadsheet application. Qt-free:
// the window and kestrona-cli both call it.
#pragma once

#include <filesystem>

#include "core/export/cell_map.h"

namespace kestrona {

// What became of an attempt to open the workbook.
enum class OpenOutcome {
    Opened,        // WPS or the shell took it, or the opener finished with success
    Started,       // the opener still runs after a short wait (it is the application)
    NoApplication, // no opener, or it failed: nothing shows the file
};

// Opens the exported workbook: on Windows in WPS with the text range selected,
// falling back to the shell's default application (whose failure throws); on
// macOS "open", elsewhere "xdg-open", started with the path as its own argument.
// Waits up to OPENER_WAIT_MS for the opener to say whether it found an
// application, so it may block that long: call it off the GUI thread.
OpenOutcome open_exported_file(const std::filesystem::path& path, long long count = 0,
                               const ExportCellMap& map = default_export_cell_map());

inline constexpr int OPENER_WAIT_MS = 3000;

} // namespace kestrona
