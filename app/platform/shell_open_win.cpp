// Opening a file with the shell's default application.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "app/platform/spreadsheet_platform.h"
#include "core/common/windows_message.h"

namespace kestrona::spreadsheet_platform {

// Hands the absolute path to the shell's "open" verb and turns a failure into an exception.
void shell_open(const std::filesystem::path& path) {
    const std::wstring file = std::filesystem::absolute(path).wstring();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW signals success with a value above 32. When GetLastError() gives 0, the
    // returned value itself is used as the error code.
    if (result <= 32) {
        const DWORD code = GetLastError();
        throw std::runtime_error(windows_system_message(code != 0 ? code : static_cast<DWORD>(result)));
    }
}

} // namespace kestrona::spreadsheet_platform

#endif
