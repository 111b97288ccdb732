// File writing for the document store, the portable part and the POSIX side (the
// Windows side is file_io_win.cpp).
#include "core/store/file_io.h"

#include <atomic>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestrona {

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random(
        std::random_device{}() ^
        static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() % 1000000000u);
    return temp;
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::rename(from, to); // MoveFileExW(REPLACE_EXISTING) on Windows
}

#ifndef _WIN32

namespace {

[[noreturn]] void throw_errno(const char* what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

void write_all(int fd, std::string_view content, const std::filesystem::path& path) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_errno("cannot write", path);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    // A save killed half-way leaves its temporary file behind; a later name that
    // happens to meet it simply takes the next name.
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = temporary_path_beside(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            throw_errno("cannot create", temp);
        }
    }
    try {
        write_all(fd, content, temp);
        if (::fsync(fd) != 0) {
            throw_errno("cannot flush", temp);
        }
        if (::close(fd) != 0) {
            throw_errno("cannot close", temp);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        ::unlink(temp.c_str());
        throw std::filesystem::filesystem_error("cannot replace", temp, target, ec);
    }
    // Make the rename itself durable.
    const int dir =
        ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool is_user_writable(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    // The owner's write bit is the read-only mark (root ignores modes, so access()
    // alone would let it rewrite a file the user marked read-only).
    if ((status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
        return false;
    }
    return ::access(file.c_str(), W_OK) == 0;
}

#endif // !_WIN32

} // namespace kestrona
