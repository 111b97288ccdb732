// Ghostscript for the tests, the Windows side: gswin64c.exe found on PATH, started
// with CreateProcessW (arguments quoted, no shell, no console window) and waited for.
// Included by tests/support/ghostscript.h.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrona::test_support {

inline std::wstring ghostscript_program() {
    std::wstring found(MAX_PATH, L'\0');
    const DWORD n = SearchPathW(nullptr, L"gswin64c.exe", nullptr, static_cast<DWORD>(found.size()),
                                found.data(), nullptr);
    if (n == 0 || n >= found.size()) {
        return {};
    }
    found.resize(n);
    return found;
}

// Runs Ghostscript with `args`; true when it exits with 0.
inline bool run_ghostscript(const std::vector<std::wstring>& args) {
    const std::wstring program = ghostscript_program();
    if (program.empty()) {
        return false;
    }
    std::wstring command_line = L"\"" + program + L"\"";
    for (const std::wstring& arg : args) {
        command_line += L" \"" + arg + L"\""; // paths and options hold no quotes
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

inline bool ghostscript_present() {
    return run_ghostscript({L"--version"});
}

// `source` through Ghostscript without fonts: every glyph becomes outlines.
inline bool outline(const std::filesystem::path& source, const std::filesystem::path& target) {
    return run_ghostscript({L"-q", L"-dSAFER", L"-dBATCH", L"-dNOPAUSE", L"-dNoOutputFonts",
                            L"-sDEVICE=pdfwrite", L"-o", target.wstring(), source.wstring()});
}

} // namespace kestrona::test_support
#endif // _WIN32
