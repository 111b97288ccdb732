// File writing for the document store: whole-file replacement through a temporary
// file in the target's folder and an atomic rename, so that a crash, a kill or a full
// disk leaves either the old or the new file, never a half-written one; and the
// question whether the user may rewrite a file (a file marked read-only never is).
//
// Paths are std::filesystem paths (UTF-8 names via path_from_utf8). Thread-safe
// (temporary names are unique per process, thread and call). Throws
// std::filesystem::filesystem_error on I/O failure.
#pragma once

#include <filesystem>
#include <string_view>

namespace kestrona {

// Replaces (or creates) `target` with `content`. The data reach the disk (flushed)
// before the rename; on failure the temporary file is removed and `target` is as it
// was.
void write_file_atomically(const std::filesystem::path& target, std::string_view content);

// A unique temporary path beside `target` (same folder, so a rename is atomic).
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

// True when `file` exists, is not marked read-only and this user may write it.
bool is_user_writable(const std::filesystem::path& file);

// Moves `from` onto `to`, replacing it (atomic on one file system).
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kestrona
