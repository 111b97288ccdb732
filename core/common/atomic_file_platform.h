// The system calls behind the atomic file writer (internal to core/common):
// atomic_file.cpp holds the POSIX side, atomic_file_win.cpp the Windows side.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace kestrona::atomic_file_platform {

long current_process_id();
// False only when no process of that id runs (a process we may not signal runs).
bool process_is_running(long pid);
// Creates `path` (exclusive: fails with errc::file_exists when it is there, unless
// `overwrite`), writes `content` and flushes it to disk. On error the partial file
// is removed; `created` tells whether the file could be created at all.
std::error_code create_and_write(const std::filesystem::path& path, std::string_view content, bool overwrite,
                                 bool& created);
// Flushes an existing file's data to disk.
std::error_code flush_file(const std::filesystem::path& path);
// Renames `from` over `to` and makes the rename durable.
std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kestrona::atomic_file_platform
