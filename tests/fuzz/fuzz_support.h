// Helpers shared by the fuzz targets: a scratch folder per process for targets
// whose readers take a path, and writing an input there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define KESTRONA_FUZZ_PID _getpid()
#else
#include <unistd.h>
#define KESTRONA_FUZZ_PID ::getpid()
#endif

namespace kestrona::fuzz {

// The scratch folder of this process, removed with everything in it when the process
// ends normally (a crashing input leaves it behind, with the input that crashed).
class ScratchFolder {
  public:
    ScratchFolder()
        : dir_(std::filesystem::temp_directory_path() /
               ("kestrona-fuzz-" + std::to_string(KESTRONA_FUZZ_PID))) {
        std::filesystem::create_directories(dir_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// <temp>/kestrona-fuzz-<pid>/<name>, its folder created on first use.
inline std::filesystem::path scratch_path(const std::string& name) {
    static const ScratchFolder folder;
    return folder.path() / name;
}

inline void write_input(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace kestrona::fuzz
