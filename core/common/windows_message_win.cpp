// Windows error texts.
#ifdef _WIN32

#include "core/common/windows_message.h"

#include <windows.h>

#include <filesystem>

#include "core/common/program_folders.h"

namespace kestrona {

// Asks Windows for the text of an error code, trims it and returns it as UTF-8 with the code in
// brackets; without a text only the bracketed code remains.
std::string windows_system_message(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
    // FormatMessageW allocated this buffer itself, so it has to be released with LocalFree.
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return path_to_utf8(std::filesystem::path(text)) + " (" + std::to_string(code) + ")";
}

} // namespace kestrona

#endif
