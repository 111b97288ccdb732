// Caps of the image reading of one box.
#include "core/recognition/ocr_caps.h"

#include <algorithm>

namespace kestrona {

std::optional<std::string> ocr_overload_notice(const pdf::GrayImage& probe, std::size_t letter_blobs) {
    const auto ink = static_cast<double>(std::count_if(probe.pixels.begin(), probe.pixels.end(),
                                                       [](std::uint8_t p) { return p < OCR_INK_LEVEL; }));
    const bool dark =
        !probe.pixels.empty() && ink > OCR_MAX_INK_SHARE * static_cast<double>(probe.pixels.size());
    if (letter_blobs > OCR_MAX_LETTER_BLOBS || dark) {
        return std::string(OCR_OVERLOAD_NOTICE);
    }
    return std::nullopt;
}

} // namespace kestrona
