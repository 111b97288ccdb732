// The atomic file writer, the Windows system calls: unbuffered Win32 writes,
// FlushFileBuffers and MoveFileExW with write-through (retried while the target is
// held open for a moment).
#ifdef _WIN32
#include "core/common/atomic_file_platform.h"

#include <windows.h>

namespace kestrona::atomic_file_platform {
namespace {

std::error_code last_error() {
    const DWORD code = GetLastError();
    return std::error_code(static_cast<int>(code != 0 ? code : ERROR_GEN_FAILURE), std::system_category());
}

} // namespace

long current_process_id() {
    return static_cast<long>(GetCurrentProcessId());
}

bool process_is_running(long pid) {
    if (pid <= 0) {
        return false;
    }
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED; // runs, but is not ours to open
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::error_code create_and_write(const std::filesystem::path& path, std::string_view content, bool overwrite,
                                 bool& created) {
    created = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return std::make_error_code(std::errc::file_exists);
        }
        return std::error_code(static_cast<int>(code), std::system_category());
    }
    created = true;
    const char* data = content.data();
    std::size_t left = content.size();
    bool ok = true;
    while (ok && left > 0) {
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        ok = WriteFile(file, data, chunk, &written, nullptr) != 0;
        data += written;
        left -= written;
    }
    ok = ok && FlushFileBuffers(file) != 0;
    const std::error_code ec = ok ? std::error_code() : last_error();
    CloseHandle(file);
    if (ec) {
        DeleteFileW(path.c_str());
    }
    return ec;
}

std::error_code flush_file(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    const std::error_code ec = FlushFileBuffers(file) != 0 ? std::error_code() : last_error();
    CloseHandle(file);
    return ec;
}

// A file that is open, even for a moment by a reader in another thread or by a
// virus scanner, cannot be replaced ("Access denied" or a sharing violation): try
// again for half a second before giving up.
std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    DWORD wait_ms = 1;
    DWORD waited_ms = 0;
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return {};
        }
        const DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || waited_ms >= 500) {
            return std::error_code(static_cast<int>(code != 0 ? code : ERROR_GEN_FAILURE),
                                   std::system_category());
        }
        Sleep(wait_ms);
        waited_ms += wait_ms;
        wait_ms = wait_ms < 64 ? wait_ms * 2 : 64;
    }
}

} // namespace kestrona::atomic_file_platform
#endif // _WIN32
