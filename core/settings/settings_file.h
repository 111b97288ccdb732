// "settings.json" in the program folder: where it lies, loading it (never fails:
// anything unreadable gives the defaults) and saving it atomically through
// "settings.json.tmp" and one rename.
//
// The file: the keys of AppSettings::to_dict in field order, two-space indent, one
// member per line, ": " after keys, non-ASCII characters as themselves, floats in
// their shortest round-trip form with a fraction part (5.0, 0.85, 1e-06), no line
// break after the closing brace.
//
// load_settings never throws; save_settings throws std::system_error (its message
// names the file) and leaves an existing file untouched. Not safe to save from two
// threads at once.
#pragma once

#include <filesystem>
#include <string>

#include "core/settings/app_settings.h"

namespace kestrona {

inline constexpr const char* SETTINGS_FILENAME = "settings.json";

// app_dir() / "settings.json".
std::filesystem::path settings_path();

// The settings of the program folder; all defaults when the file is missing,
// unreadable, not UTF-8, not JSON, not an object, or unreadable as a record.
AppSettings load_settings();

// Sets `settings.version` to SETTINGS_VERSION, writes the file and returns its path.
std::filesystem::path save_settings(AppSettings& settings);

// The exact text written to the file for `settings`.
std::string settings_file_text(const AppSettings& settings);

// The record a file text loads as (the rules of load_settings).
AppSettings settings_from_text(const std::string& text);

} // namespace kestrona
