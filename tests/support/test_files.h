// Files for tests, shared by the core and widget tests: reading and writing whole
// files as bytes, and the fixture builder's temporary folder. Qt-free.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/fixture/temp_folder.h"

namespace kestrona::test_support {

// Temporary folders are the fixture builder's (tools/fixture/temp_folder.h).
using fixture::TempFolder;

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
