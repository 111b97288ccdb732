// The start-up check of the program folder: the program keeps settings.json, data/,
// 符号库/ and 尺寸模板.xlsx beside itself, so a folder it may not write into (a copy
// installed under Program Files, a read-only share) would fail only at the first
// save. At start-up the user is told instead, in Chinese, with a folder that works.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace kestrona {

inline constexpr const char* UNWRITABLE_PROGRAM_FOLDER_TITLE = "程序文件夹无法写入";

// True when a file can be created in `folder`, or, for a folder not made yet, in its
// nearest existing parent folder (the program makes the folder at its first save).
// Tries by creating and removing a probe file; leaves nothing behind.
bool folder_accepts_files(const std::filesystem::path& folder);

// A folder of the user's own where the program can keep its data: the per-user
// programs folder the installer uses by default (…\AppData\Local\Programs\Kestrona
// on Windows).
QString writable_program_folder_suggestion();

// The warning's text when app_dir() does not accept files; none when it does.
std::optional<QString> unwritable_program_folder_text();

// Shows the warning box when the program folder does not accept files.
void warn_if_program_folder_unwritable(QWidget* parent);

} // namespace kestrona
