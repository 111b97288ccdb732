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
// Starts `program path` without a shell and without waiting for it: a short-lived
// child starts the opener as a grandchild and exits, so no zombie stays behind.
// The opener's standard output goes to /dev/null so that it cannot mix with ours.
void spawn_detached(const char* program, const std::string& path) {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0) {
            if (null_fd >= 0) {
                ::dup2(null_fd, STDOUT_FILENO);
            }
            ::setsid();
            char* const argv[] = {const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr};
            ::execvp(program, argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    if (null_fd >= 0) {
        ::close(null_fd);
    }
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}
#endif

} // namespace

void open_exported_file(const std::filesystem::path& path, long long count, const ExportCellMap& map) {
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
#elif defined(__APPLE__)
    (void)range;
    spawn_detached("open", path_to_utf8(path));
#else
    (void)range;
    spawn_detached("xdg-open", path_to_utf8(path));
#endif
}

} // namespace kestrona
