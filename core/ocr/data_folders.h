// Where Tesseract's language data may be: the folders asked in turn for
// eng.traineddata. First "tessdata" beside the program (an installed copy, the
// Windows program folder); then, except on Windows, the system's folders of the
// distribution's tesseract-ocr packages. On Windows a path such as /usr/share/...
// names a folder of the current drive, not the system's, so only the program's own
// folder is asked there. Safe from any thread; does not throw.
#pragma once

#include <filesystem>
#include <vector>

namespace kestrona::ocr {

inline constexpr const char* OCR_DATA_FOLDER_NAME = "tessdata";

std::vector<std::filesystem::path> ocr_data_folders();

} // namespace kestrona::ocr
