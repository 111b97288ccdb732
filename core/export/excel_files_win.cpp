// Windows file service of the Excel export: the read-only attribute.
#ifdef _WIN32

#include <windows.h>

#include <stdexcept>

#include "core/common/program_folders.h"
#include "core/export/excel_platform.h"

namespace kestrona::excel_platform {

// Fails when the attributes can't be read, and touches the file only if its read-only bit is set;
// the write then replaces the whole attribute set with NORMAL, so hidden, system and archive marks
// go too.
void clear_readonly_attribute(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        throw std::runtime_error("无法读取文件属性：" + path_to_utf8(path));
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        !SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        throw std::runtime_error("无法去掉只读属性：" + path_to_utf8(path));
    }
}

} // namespace kestrona::excel_platform

#endif
