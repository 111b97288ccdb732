// Windows file services of the Excel export: the read-only attribute and opening
// a file with the shell's default application.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "core/common/program_folders.h"
#include "core/export/excel_platform.h"

namespace kestrona::excel_platform {
namespace {

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return path_to_utf8(std::filesystem::path(text)) + " (" + std::to_string(code) + ")";
}

} // namespace

void clear_readonly_attribute(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        throw std::runtime_error("无法读取文件属性：" + path_to_utf8(path));
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && !SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        throw std::runtime_error("无法去掉只读属性：" + path_to_utf8(path));
    }
}

void shell_open(const std::filesystem::path& path) {
    const std::wstring file = std::filesystem::absolute(path).wstring();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) {
        const DWORD code = GetLastError();
        throw std::runtime_error(system_message(code != 0 ? code : static_cast<DWORD>(result)));
    }
}

} // namespace kestrona::excel_platform

#endif // _WIN32
