// Files for tests, shared by the core and widget tests: a temporary folder removed
// with its content, and reading and writing whole files as bytes. Qt-free.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/common/program_folders.h"

namespace kestrona::test_support {

// A fresh folder below the system's temporary folder ("kestrona_<tag>_<random>_<n>"),
// removed with its content (write permission given back first) when it goes.
class TempFolder {
  public:
    explicit TempFolder(const std::string& tag = "test") {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("kestrona_" + tag + "_" + std::to_string(std::random_device{}()) + "_" +
                 std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder from a UTF-8 name.
    std::filesystem::path operator/(const std::string& utf8_name) const {
        return path_ / path_from_utf8(utf8_name);
    }

  private:
    std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with `content`, making its folder first when it is missing.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace kestrona::test_support
