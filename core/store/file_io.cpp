// Whether the user may rewrite a file, the POSIX side (the Windows side is
// file_io_win.cpp).
#include "core/store/file_io.h"

#ifndef _WIN32
#include <unistd.h>

namespace kestrona {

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

} // namespace kestrona
#endif // !_WIN32
