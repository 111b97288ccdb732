// Opening the exported workbook: WPS or the shell on Windows, "open" on macOS,
// "xdg-open" elsewhere.
#include "app/platform/spreadsheet_open.h"

#include "app/platform/spreadsheet_platform.h"
#include "core/common/program_folders.h"
#include "core/export/excel_export.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kestrona {
namespace {

#ifndef _WIN32
// What the watching child reports through its exit status.
constexpr int WATCH_OPENED = 0;
constexpr int WATCH_FAILED = 1;
constexpr int WATCH_STILL_RUNNING = 2;

// Starts `program path` without a shell: a short-lived child starts the opener as a
// grandchild and watches it for up to OPENER_WAIT_MS. An opener that ends in that
// time tells by its exit status whether an application took the file; one that is
// still running is left to run on its own (the watcher exits, so no zombie stays).
// The opener's standard output goes to /dev/null so that it cannot mix with ours.
OpenOutcome spawn_and_watch(const char* program, const std::string& path) {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        const pid_t opener = ::fork();
        if (opener == 0) {
            if (null_fd >= 0) {
                ::dup2(null_fd, STDOUT_FILENO);
            }
            ::setsid();
            char* const argv[] = {const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr};
            ::execvp(program, argv);
            ::_exit(127);
        }
        if (opener < 0) {
            ::_exit(WATCH_FAILED);
        }
        constexpr int STEP_MS = 20;
        for (int waited = 0; waited < OPENER_WAIT_MS; waited += STEP_MS) {
            int status = 0;
            if (::waitpid(opener, &status, WNOHANG) == opener) {
                ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? WATCH_OPENED : WATCH_FAILED);
            }
            ::usleep(STEP_MS * 1000);
        }
        ::_exit(WATCH_STILL_RUNNING);
    }
    if (null_fd >= 0) {
        ::close(null_fd);
    }
    if (child < 0) {
        return OpenOutcome::NoApplication;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return OpenOutcome::NoApplication;
    }
    switch (WEXITSTATUS(status)) {
    case WATCH_OPENED:
        return OpenOutcome::Opened;
    case WATCH_STILL_RUNNING:
        return OpenOutcome::Started;
    default:
        return OpenOutcome::NoApplication;
    }
}
#endif

} // namespace

OpenOutcome open_exported_file(const std::filesystem::path& path, long long count, const ExportCellMap& map) {
    std::optional<std::string> range;
    try {
        range = dimension_text_column_range(count, map);
    } catch (const std::exception&) {
        range.reset(); // a map that cannot be resolved selects nothing
    }
#if defined(_WIN32)
    if (!spreadsheet_platform::open_in_wps(path, range)) {
        spreadsheet_platform::shell_open(path);
    }
    return OpenOutcome::Opened;
#elif defined(__APPLE__)
    (void)range;
    return spawn_and_watch("open", path_to_utf8(path));
#else
    (void)range;
    return spawn_and_watch("xdg-open", path_to_utf8(path));
#endif
}

} // namespace kestrona
