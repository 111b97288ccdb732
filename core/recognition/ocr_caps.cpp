// Caps of the image reading of one box.
#include "core/recognition/ocr_caps.h"

namespace kestrona {

std::optional<std::string> ocr_overload_notice(std::size_t letter_blobs) {
    if (letter_blobs > OCR_MAX_LETTER_BLOBS) {
        return std::string(OCR_OVERLOAD_NOTICE);
    }
    return std::nullopt;
}

} // namespace kestrona
