// The one writer of whole files: every file the program replaces (sidecars, the
// symbol library's files, settings, the Excel export, PDFs that get a pointer or
// bubbles) is written to a temporary file beside its target, flushed to disk and
// renamed over the target, so a crash, a kill or a full disk leaves either the old
// or the new file, never a half-written one.
//
// Temporary files are named "<target>.tmp-<process id>-<serial>-<random>". A write
// that was killed leaves its temporary file behind; the next write of the same
// target removes such leftovers of processes that no longer run (and of older
// versions of this program, once they are a day old).
//
// Paths are std::filesystem paths (UTF-8 names via path_from_utf8). Thread-safe.
// Throws AtomicWriteError (a std::filesystem::filesystem_error that says which step
// failed); on failure the temporary file is removed and the target is as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrona {

class AtomicWriteError : public std::filesystem::filesystem_error {
  public:
    enum class Step {
        create_temporary, // the folder does not take a new file (read-only, missing, full)
        write_temporary,  // writing or flushing the data failed
        replace_target,   // the rename over the target failed (on Windows: the file is open elsewhere)
    };
    AtomicWriteError(Step step, const std::string& what, const std::filesystem::path& path,
                     std::error_code ec)
        : std::filesystem::filesystem_error(what, path, ec), step_(step) {}
    Step step() const { return step_; }

  private:
    Step step_;
};

struct AtomicWriteOptions {
    // A fixed temporary name ("<target><suffix>", such as "settings.json.tmp")
    // instead of a unique one; a leftover of that name is removed first.
    std::string fixed_temporary_suffix;
};

// Replaces (or creates) `target` with `content`.
void write_file_atomically(const std::filesystem::path& target, std::string_view content,
                           const AtomicWriteOptions& options = {});

// Replaces (or creates) `target` with what `fill` writes to the path it is given (a
// fresh temporary path beside `target`; `fill` creates the file there). Exceptions
// of `fill` travel up unchanged after the temporary file is removed.
void replace_file_atomically(const std::filesystem::path& target,
                             const std::function<void(const std::filesystem::path&)>& fill);

// A unique temporary path beside `target` (same folder, so a rename is atomic),
// carrying this process's id.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

// Removes temporary files of earlier writes of `target` whose process no longer
// runs. Never throws; returns how many files were removed.
int remove_stale_temporaries(const std::filesystem::path& target);

// Renames a file that the program could not read, so that a later write of `path`
// keeps it: "<path>.damaged-<yyyymmdd-hhmmss>" in local time ("-2", "-3"… added when
// that name is taken). Returns the new path; throws std::filesystem::filesystem_error.
std::filesystem::path keep_aside_as_damaged(const std::filesystem::path& path);

// Moves `from` onto `to`, replacing it (atomic on one file system).
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kestrona
