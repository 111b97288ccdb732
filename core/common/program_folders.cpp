// Program folders: development tree versus installed build, and the override.
#include "core/common/program_folders.h"

#include <mutex>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef KESTRONA_SOURCE_DIR
// Decides which folder the program works from and converts paths to and from UTF-8.
// runs_installed() compares the executable's location with the source tree, and its answer picks
// the executable's folder or the tree. app_dir() consults the override first, and the symbol
// library and template paths are built on it, while resources_root() ignores the override. The
// override is shared state, read and written under one mutex.
#define KESTRONA_SOURCE_DIR ""
#endif

namespace kestrona {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

std::filesystem::path source_tree() {
    return path_from_utf8(KESTRONA_SOURCE_DIR);
}

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(path, ec);
    const auto f = std::filesystem::weakly_canonical(folder, ec);
    if (f.empty()) {
        return false;
    }
    auto pi = p.begin();
    // Compares whole components, so /src/app2 does not count as inside /src/app, as a plain text
    // prefix would.
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) {
            continue; // trailing separator
        }
        if (pi == p.end() || *pi != *fi) {
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path path_from_utf8(const std::string& text) {
    // Going through char8_t makes the path read the bytes as UTF-8; plain char would be taken in
    // the system's code page on Windows.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

void set_program_dir_override(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = dir;
}

std::filesystem::path executable_path() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A failed call returns 0, which leaves an empty path.
    buffer.resize(n);
    return std::filesystem::path(buffer);
#else
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
#endif
}

bool runs_installed() {
    const auto tree = source_tree();
    std::error_code ec;
    if (tree.empty() || !std::filesystem::exists(tree / "CMakeLists.txt", ec)) {
        return true;
    }
    return !is_inside(executable_path(), tree);
}

std::filesystem::path resources_root() {
    return runs_installed() ? executable_path().parent_path() : source_tree();
}

std::filesystem::path app_dir() {
    {
        // The inner block releases the lock before the file system is queried below.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) {
            return g_override;
        }
    }
    return runs_installed() ? executable_path().parent_path() : source_tree();
}

std::filesystem::path project_root() {
    return app_dir();
}

std::filesystem::path symbol_library_dir() {
    return project_root() / path_from_utf8(SYMBOL_LIBRARY_DIR_NAME);
}

std::filesystem::path export_template_path() {
    return project_root() / path_from_utf8(EXPORT_TEMPLATE_FILENAME);
}

} // namespace kestrona
