// File writing for the document store, the Windows side: unbuffered Win32 writes,
// FlushFileBuffers, and the read-only attribute.
#ifdef _WIN32
#include "core/store/file_io.h"

#include <system_error>

#include <windows.h>

namespace kestrona {
namespace {

[[noreturn]] void throw_last_error(const char* what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

} // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    // A save killed half-way leaves its temporary file behind; a later name that
    // happens to meet it simply takes the next name.
    std::filesystem::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = temporary_path_beside(target);
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt >= 100)) {
            throw_last_error("cannot create", temp);
        }
    }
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
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(temp.c_str());
        SetLastError(error);
        throw_last_error("cannot write", temp);
    }
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD move_error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(move_error);
        throw_last_error("cannot replace", target);
    }
}

bool is_user_writable(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

} // namespace kestrona
#endif // _WIN32
