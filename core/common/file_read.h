// Reading whole files that the program keeps (sidecars, settings, the symbol
// library's files, the Excel template): only regular files are opened, so a FIFO,
// a device or a folder in a file's place never blocks or floods a reader, and a
// size limit keeps a huge file out of memory.
//
// Thread-safe; never throws (the outcome says what went wrong).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrona {

struct FileRead {
    enum class Status {
        ok,
        missing,     // nothing at that path
        not_regular, // a folder, FIFO, device or socket
        too_large,   // larger than the limit
        failed,      // could not be opened or read
    };
    Status status = Status::failed;
    std::string content; // the whole file when ok

    bool ok() const { return status == Status::ok; }
};

inline constexpr std::uintmax_t DEFAULT_READ_LIMIT = std::uintmax_t{1} << 30; // 1 GiB

FileRead read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes = DEFAULT_READ_LIMIT);

} // namespace kestrona
