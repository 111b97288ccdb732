// Whole-file reads of regular files only: a status check before opening, and on
// POSIX a non-blocking open checked again on the open descriptor (the path may be
// swapped for a FIFO in between); on Windows a handle that shares deleting.
#include "core/common/file_read.h"

#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace kestrona {

namespace fs = std::filesystem;

// Reads a regular file into memory up to a byte limit and reports the outcome as a status instead
// of throwing file errors. The path is checked first, then the opened file itself, and the limit
// is applied both to the reported size and to the bytes that arrive. Failures during the read
// clear the content, so partial data is never returned.
FileRead read_regular_file(const fs::path& path, std::uintmax_t max_bytes) {
    FileRead out;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        // "No such file" means missing; any other error, such as a folder that may not be
        // searched, means the answer is unknown and counts as failed.
        out.status = ec && ec != std::errc::no_such_file_or_directory ? FileRead::Status::failed
                                                                      : FileRead::Status::missing;
        return out;
    }
    if (!fs::is_regular_file(status)) {
        out.status = FileRead::Status::not_regular;
        return out;
    }
#ifndef _WIN32
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out.status = FileRead::Status::failed;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.status = FileRead::Status::not_regular;
        return out;
    }
    // Checked before the reserve below, so an oversized file costs no memory.
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        ::close(fd);
        out.status = FileRead::Status::too_large;
        return out;
    }
    out.content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came; nothing is lost by asking again.
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            out.content.clear();
            out.status = FileRead::Status::failed;
            return out;
        }
        if (n == 0) {
            break;
        }
        // The size from fstat is only a snapshot, and the file may grow while it is read. With a
        // limit of 100000, a first read of 65536 fits, but 40000 more would make 105536 and end in
        // too_large. Exactly max_bytes is still accepted.
        if (out.content.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            out.content.clear();
            out.status = FileRead::Status::too_large;
            return out;
        }
        out.content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
#else
    // Shared for deleting too: a reader never stops the atomic writer from renaming
    // a new version over the file (std::ifstream's share mode would: "Access denied").
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        out.status = FileRead::Status::failed;
        return out;
    }
    // Starts at zero, which the status choice below relies on when the size query fails.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        out.status = FileRead::Status::not_regular;
        return out;
    }
    if (!GetFileSizeEx(file, &size) || static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) {
        CloseHandle(file);
        // One branch serves two cases: a size above 0 was read and exceeds the limit, while 0
        // means that the query itself failed, since an empty file cannot exceed any limit.
        out.status = size.QuadPart > 0 ? FileRead::Status::too_large : FileRead::Status::failed;
        return out;
    }
    out.content.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            CloseHandle(file);
            out.content.clear();
            out.status = FileRead::Status::failed;
            return out;
        }
        if (n == 0) {
            break;
        }
        // As on POSIX, the bytes are counted again because other programs may write to the file
        // during the read.
        if (out.content.size() + n > max_bytes) {
            CloseHandle(file);
            out.content.clear();
            out.status = FileRead::Status::too_large;
            return out;
        }
        out.content.append(buffer, n);
    }
    CloseHandle(file);
#endif
    // Reached only after a read of 0 bytes, the end of the file; an empty file is therefore ok
    // with empty content.
    out.status = FileRead::Status::ok;
    return out;
}

} // namespace kestrona
