// Test support: runs a program (kestrona-cli above all) as a separate process with
// UTF-8 arguments and no shell in between, capturing stdout and stderr. POSIX uses
// posix_spawn; Windows builds a UTF-16 command line (quoted the way the C runtime
// splits it) for CreateProcessW. Header-only: every test file is its own program.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/program_folders.h"
#include "tests/support/test_paths.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h leaves 16-bit pointer qualifiers behind as macros; tests use the names.
#undef near
#undef far
#else
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace kestrona::process_test {

struct ProcessResult {
    int exit_code = -1; // -1: not started or killed by a signal
    std::string out;
    std::string err;
};

// Words of a command written in a test the way one would type it: blanks separate
// words, '…' and "…" quote (no escapes, backslashes are literal, so Windows paths
// pass through), quotes may join parts of one word.
inline std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (const char c : line) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return words;
}

// One argument as the Windows C runtime (and CommandLineToArgvW) reads it back.
inline std::string windows_quoted_argument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

inline std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This process's id (for unique temporary names).
inline unsigned long process_id() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Runs `program` with `args` (UTF-8) in the current folder; waits for it to end.
inline ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    static int counter = 0;
    const fs::path base = fs::temp_directory_path() /
                          ("kestrona-proc-" + std::to_string(process_id()) + "-" + std::to_string(counter++));
    const fs::path out_path = fs::path(base).concat(".out");
    const fs::path err_path = fs::path(base).concat(".err");
    ProcessResult result;
#ifdef _WIN32
    std::string line = windows_quoted_argument(path_to_utf8(program));
    for (const std::string& arg : args) {
        line += " " + windows_quoted_argument(arg);
    }
    std::wstring wide_line = path_from_utf8(line).wstring();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const std::wstring app = program.wstring();
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessW(app.c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &info)) {
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        result.exit_code = static_cast<int>(code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    if (out != INVALID_HANDLE_VALUE) {
        CloseHandle(out);
    }
    if (err != INVALID_HANDLE_VALUE) {
        CloseHandle(err);
    }
#else
    const std::string program_text = path_to_utf8(program);
    std::vector<std::string> words{program_text};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = -1;
    if (posix_spawn(&child, program_text.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
#endif
    result.out = read_whole_file(out_path);
    result.err = read_whole_file(err_path);
    std::error_code ignored;
    fs::remove(out_path, ignored);
    fs::remove(err_path, ignored);
    return result;
}

// kestrona-cli with the given arguments.
inline ProcessResult run_cli(const std::vector<std::string>& args) {
    return run_process(path_from_utf8(test_paths::cli_path()), args);
}

// kestrona-cli with the words of a command line (see split_words).
inline ProcessResult run_cli_words(std::string_view line) {
    return run_cli(split_words(line));
}

// True where POSIX tools and /usr/bin/python3 are at hand (not in a Windows build).
inline constexpr bool has_posix_tools() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

} // namespace kestrona::process_test
