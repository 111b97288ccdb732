// Whether the user may rewrite a file, the Windows side: the read-only attribute.
#ifdef _WIN32
#include "core/store/file_io.h"

#include <windows.h>

namespace kestrona {

bool is_user_writable(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

} // namespace kestrona
#endif // _WIN32
