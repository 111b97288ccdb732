// Program folders: where the program's read-only resources and its writable data
// live. From the development tree both are the tree's root; an installed build uses
// the executable's folder. Tests and the CLI inject another data folder with
// set_program_dir_override so that nothing is written into the source tree.
// No folder function creates a folder. Safe to call from any thread once the
// override (if any) has been set at start-up.
#pragma once

#include <filesystem>
#include <string>

namespace kestrona {

inline constexpr const char* SYMBOL_LIBRARY_DIR_NAME = "符号库";
inline constexpr const char* EXPORT_TEMPLATE_FILENAME = "尺寸模板.xlsx";

// Replaces app_dir (and so project_root and every folder below it); empty clears it.
void set_program_dir_override(const std::filesystem::path& dir);

std::filesystem::path executable_path();
// True for an installed copy: the executable does not live inside the source tree
// it was built from (or that tree is gone).
bool runs_installed();
// Where the read-only resources (assets, theme, starter symbols) are: the
// executable's folder when installed, else the source tree.
std::filesystem::path resources_root();
// Where the writable program files live: the override, else as resources_root().
std::filesystem::path app_dir();
std::filesystem::path project_root();
std::filesystem::path symbol_library_dir();
std::filesystem::path export_template_path();

// A path from UTF-8 text and back, the same on Windows and Linux.
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

} // namespace kestrona
