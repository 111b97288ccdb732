// The language data folder on Windows: "tessdata" in the program folder, which the
// installer and the portable zip carry. Nothing else: Windows has no system folder
// for it, and a POSIX path would name a folder of the current drive.
#ifdef _WIN32
#include "core/ocr/data_folders.h"

#include "core/common/program_folders.h"

namespace kestrona::ocr {

std::vector<std::filesystem::path> ocr_data_folders() {
    try {
        const std::filesystem::path exe = executable_path();
        if (!exe.empty()) {
            return {exe.parent_path() / OCR_DATA_FOLDER_NAME};
        }
    } catch (...) {
        // no program folder: no data
    }
    return {};
}

} // namespace kestrona::ocr
#endif // _WIN32
