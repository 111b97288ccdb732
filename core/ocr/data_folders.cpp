// The language data folders outside Windows: beside the program, then the system's.
#ifndef _WIN32
#include "core/ocr/data_folders.h"

#include "core/common/program_folders.h"

namespace kestrona::ocr {

std::vector<std::filesystem::path> ocr_data_folders() {
    std::vector<std::filesystem::path> folders;
    try {
        folders.push_back(executable_path().parent_path() / OCR_DATA_FOLDER_NAME);
    } catch (...) {
        // no program folder: the system's folders only
    }
    folders.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
    folders.emplace_back("/usr/share/tesseract-ocr/4.00/tessdata");
    folders.emplace_back("/usr/share/tessdata");
    return folders;
}

} // namespace kestrona::ocr
#endif // !_WIN32
