// The atomic file writer: the portable steps, the clean-up of leftovers, and the
// POSIX system calls (the Windows ones are in atomic_file_win.cpp).
#include "core/common/atomic_file.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <random>
#include <thread>

#include "core/common/atomic_file_platform.h"
#include "core/common/program_folders.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace kestrona {
namespace {

namespace fs = std::filesystem;
namespace platform = atomic_file_platform;

// Fills a temporary file in the target's own folder, flushes it and renames it over the target, so
// the target's name moves to the new data only once that data is on disk. Before a write under a
// unique temporary name, the folder is swept: what follows the target's name is parsed, and
// process id and age decide which leftovers go. The platform functions report std::error_code,
// which the writers turn into AtomicWriteError naming the failed step. Threads share only the
// serial counter in temporary_path_beside.
constexpr std::string_view TEMP_MARK = ".tmp-";
// Temporaries of a process that still runs are kept, unless they are this old
// (the id then belongs to another process).
constexpr auto LIVE_PROCESS_TEMP_AGE = std::chrono::hours(24);
// Temporaries named as older versions of the program named them carry no process
// id; they are removed once no write of theirs can still be running.
constexpr auto LEGACY_TEMP_AGE = std::chrono::seconds(60);

// Empty text is not a number, so a suffix with a missing part, such as "12--7", is refused.
bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// "<pid>-<serial>-<random>" → pid; -1 when the text has another form.
long pid_of_suffix(std::string_view suffix) {
    const size_t first = suffix.find('-');
    const size_t second = first == std::string_view::npos ? first : suffix.find('-', first + 1);
    // A missing first dash makes `second` npos too, so one test covers both, and it must come
    // before the substr calls that use the positions. "412-0-77" gives 412; "412-0-77-1" fails
    // because its last part holds a dash. The limit of ten digits keeps stoll from throwing
    // out_of_range.
    if (second == std::string_view::npos || !all_digits(suffix.substr(0, first)) ||
        !all_digits(suffix.substr(first + 1, second - first - 1)) || !all_digits(suffix.substr(second + 1)) ||
        first > 10) {
        return -1;
    }
    return static_cast<long>(std::stoll(std::string(suffix.substr(0, first))));
}

bool starts_with_zip_magic_or_empty(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    const auto got = in.gcount();
    // A rewrite may have stopped before its first byte, so an empty file qualifies as well as one
    // with the zip signature. A file of one to three bytes does not.
    return got == 0 || (got == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4);
}

// Suffixes (after "<target>.") that earlier versions used for their temporaries:
// "tmp<n>-<n>" (document store), "<n>.<n>.tmp" (symbol library), and libzip's six
// random letters and digits for a zip file that was being rewritten.
bool is_legacy_temporary(std::string_view suffix, const fs::path& path) {
    if (suffix.size() > 3 && suffix.substr(0, 3) == "tmp") {
        // "tmp12-3" leaves "12-3" and matches. A name of the current form, "tmp-412-0-77", leaves
        // "-412-0-77", whose empty first part fails, so it is never taken for a legacy name.
        const std::string_view rest = suffix.substr(3);
        const size_t dash = rest.find('-');
        return dash != std::string_view::npos && all_digits(rest.substr(0, dash)) &&
               all_digits(rest.substr(dash + 1));
    }
    if (suffix.size() > 4 && suffix.substr(suffix.size() - 4) == ".tmp") {
        const std::string_view rest = suffix.substr(0, suffix.size() - 4);
        const size_t dot = rest.find('.');
        return dot != std::string_view::npos && all_digits(rest.substr(0, dot)) &&
               all_digits(rest.substr(dot + 1));
    }
    // Six characters are weak evidence, since a user's own copy may end in ".backup". Hence the
    // demand for both letter cases and for zip content: "aB3xYz" goes on to the content check,
    // "backup" does not.
    if (suffix.size() == 6) {
        bool upper = false;
        bool lower = false;
        for (const char c : suffix) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                return false;
            }
            upper = upper || std::isupper(static_cast<unsigned char>(c));
            lower = lower || std::islower(static_cast<unsigned char>(c));
        }
        return upper && lower && starts_with_zip_magic_or_empty(path);
    }
    return false;
}

bool older_than(const fs::path& path, fs::file_time_type::duration age) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    // A time that cannot be read, or one in the future, counts as not old, so the file is kept.
    return !ec && fs::file_time_type::clock::now() - time > age;
}

// Decides by process id where the suffix carries one, and otherwise by legacy form plus age. A
// name that fits neither is not ours to delete and gives false.
bool is_stale(const fs::path& path, std::string_view suffix) {
    // The caller has already cut off "<target>.", so the mark is compared without its leading dot:
    // "tmp-412-0-77" matches "tmp-", and "412-0-77" goes to pid_of_suffix.
    if (suffix.substr(0, TEMP_MARK.size() - 1) == TEMP_MARK.substr(1)) {
        const long pid = pid_of_suffix(suffix.substr(TEMP_MARK.size() - 1));
        if (pid >= 0) {
            if (pid == platform::current_process_id()) {
                return false; // a write of this process, maybe still going on
            }
            // A dead process's file goes at once, whatever its age; the age is looked at only
            // while the id is in use.
            return !platform::process_is_running(pid) || older_than(path, LIVE_PROCESS_TEMP_AGE);
        }
    }
    return is_legacy_temporary(suffix, path) && older_than(path, LEGACY_TEMP_AGE);
}

fs::path fixed_temporary(const fs::path& target, const std::string& suffix) {
    fs::path temp = target;
    temp += path_from_utf8(suffix);
    return temp;
}

void remove_quietly(const fs::path& path) {
    // The error is dropped because callers are about to throw the one that matters.
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace

// The process id separates running processes, the serial separates calls within this one, and the
// random part helps when an id is reused. The generator is per thread and so needs no lock. The
// name is only proposed here; nothing is created.
fs::path temporary_path_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random(
        std::random_device{}() ^
        static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    fs::path temp = target;
    temp +=
        path_from_utf8(std::string(TEMP_MARK) + std::to_string(platform::current_process_id()) + "-" +
                       std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() % 1000000000u));
    return temp;
}

int remove_stale_temporaries(const fs::path& target) {
    int removed = 0;
    try {
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        // The dot belongs to the prefix: for "a.json" it is "a.json.", which leaves out the target
        // itself and neighbours such as "a.json2".
        const std::string prefix = path_to_utf8(target.filename()) + ".";
        std::error_code ec;
        // The error_code forms end the loop on a folder that cannot be listed instead of throwing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = path_to_utf8(it->path().filename());
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec) || type_ec) {
                continue;
            }
            if (is_stale(it->path(), std::string_view(name).substr(prefix.size()))) {
                std::error_code remove_ec;
                // False without an error means the file had already gone, for example through
                // another process's sweep, and is not counted.
                if (fs::remove(it->path(), remove_ec)) {
                    ++removed;
                }
            }
        }
    } catch (const std::exception&) {
        // clean-up is a courtesy; the write itself decides success
    }
    return removed;
}

void write_file_atomically(const fs::path& target, std::string_view content,
                           const AtomicWriteOptions& options) {
    const bool fixed = !options.fixed_temporary_suffix.empty();
    // A fixed name carries no process id, so the sweep is skipped and only that one name is
    // cleared below.
    if (!fixed) {
        remove_stale_temporaries(target);
    }
    fs::path temp;
    std::error_code ec;
    bool created = false;
    if (fixed) {
        // A leftover of a killed write goes first (whatever it is: a FIFO there must
        // not block the write).
        temp = fixed_temporary(target, options.fixed_temporary_suffix);
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    for (int attempt = 0;; ++attempt) {
        if (!fixed) {
            temp = temporary_path_beside(target);
        }
        ec = platform::create_and_write(temp, content, false, created);
        // Only a name collision is worth another try, and only when a new name can be drawn. After
        // 101 attempts the file_exists error is reported like any other.
        if (ec != std::errc::file_exists || fixed || attempt >= 100) {
            break;
        }
    }
    // No removal is needed here: create_and_write deletes its own partial file. `created`
    // separates a folder that refuses the file from a write that failed.
    if (ec) {
        throw AtomicWriteError(created ? AtomicWriteError::Step::write_temporary
                                       : AtomicWriteError::Step::create_temporary,
                               created ? "cannot write" : "cannot create", temp, ec);
    }
    ec = platform::rename_over(temp, target);
    if (ec) {
        // From here on the temporary is complete but unwanted, and create_and_write no longer
        // looks after it.
        remove_quietly(temp);
        throw AtomicWriteError(AtomicWriteError::Step::replace_target, "cannot replace", target, ec);
    }
}

// Unlike write_file_atomically, this leaves creating the file to `fill`, so there is no exclusive
// open and no retry, and each failure path must remove the temporary itself.
void replace_file_atomically(const fs::path& target, const std::function<void(const fs::path&)>& fill) {
    remove_stale_temporaries(target);
    const fs::path temp = temporary_path_beside(target);
    try {
        fill(temp);
    } catch (...) {
        remove_quietly(temp);
        throw;
    }
    // `fill` may have left data in the system's cache, so it is flushed before the rename. If
    // `fill` created no file, the open inside flush_file fails and the target stays untouched.
    if (const std::error_code ec = platform::flush_file(temp)) {
        remove_quietly(temp);
        throw AtomicWriteError(AtomicWriteError::Step::write_temporary, "cannot flush", temp, ec);
    }
    if (const std::error_code ec = platform::rename_over(temp, target)) {
        remove_quietly(temp);
        throw AtomicWriteError(AtomicWriteError::Step::replace_target, "cannot replace", target, ec);
    }
}

fs::path keep_aside_as_damaged(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    char stamp[32];
    const size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    fs::path base = path;
    base += ".damaged-" + std::string(stamp, n);
    fs::path candidate = base;
    std::error_code ec;
    // symlink_status also sees a dangling link as a taken name. If the status cannot be read,
    // exists gives false, so the loop ends and the rename below reports the problem. The second
    // candidate ends in "-2", the third in "-3".
    for (int i = 2; fs::exists(fs::symlink_status(candidate, ec)); ++i) {
        candidate = base;
        candidate += "-" + std::to_string(i);
    }
    fs::rename(path, candidate);
    return candidate;
}

// Does not flush the data of `from`; a caller that needs it on disk must see to that first.
void replace_file(const fs::path& from, const fs::path& to) {
    if (const std::error_code ec = platform::rename_over(from, to)) {
        throw AtomicWriteError(AtomicWriteError::Step::replace_target, "cannot replace", to, ec);
    }
}

#ifndef _WIN32

namespace atomic_file_platform {
namespace {

std::error_code last_error() {
    // An errno of 0 would make an error_code that reads as success, so EIO stands in.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

std::error_code write_all(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // write may take less than asked: of 10 bytes it may accept 4, and the loop goes on with
        // the remaining 6. A signal before any byte was written gives EINTR, which is simply
        // retried.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// On POSIX a rename is a change to the folder, so the folder needs its own fsync to survive a
// power loss. This is best effort: the rename has already happened, and no error is reported.
void sync_folder_of(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

long current_process_id() {
    return static_cast<long>(::getpid());
}

bool process_is_running(long pid) {
    // kill gives 0 and negative ids a special meaning (process groups, or every process), so they
    // must not reach it.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 sends nothing and only checks that the process exists; EPERM means it does but
    // belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::error_code create_and_write(const fs::path& path, std::string_view content, bool overwrite,
                                 bool& created) {
    // O_EXCL makes the existence check and the creation one step, so two writers cannot both get
    // the same name.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    created = false;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        return last_error();
    }
    // Set before the first write, so that a full disk is reported as a failed write and not as a
    // failed creation.
    created = true;
    std::error_code ec = write_all(fd, content);
    if (!ec && ::fsync(fd) != 0) {
        ec = last_error();
    }
    // close can report a late write error; an earlier error takes precedence as the real cause.
    if (::close(fd) != 0 && !ec) {
        ec = last_error();
    }
    if (ec) {
        ::unlink(path.c_str());
    }
    return ec;
}

std::error_code flush_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    std::error_code ec;
    // fsync acts on the file and not just on this descriptor's writes, so what `fill` wrote
    // through its own handle is covered.
    if (::fsync(fd) != 0) {
        ec = last_error();
    }
    ::close(fd);
    return ec;
}

std::error_code rename_over(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return last_error();
    }
    sync_folder_of(to);
    return {};
}

} // namespace atomic_file_platform

#endif // !_WIN32

} // namespace kestrona
