// Flat filled arrowheads told from letters by their ink thickening along them.
#include "core/ocr/arrowheads.h"

#include <algorithm>

namespace kestrona::ocr {
namespace {

constexpr double FLAT = 2.0;        // an arrowhead lying flat is this many times as wide as tall
constexpr double LONG = 0.8;        // and this many letter heights long at least
constexpr double THICKENING = 2.0;  // one end third holds this many times the other's ink
constexpr double RUN_LETTER = 0.45; // a blob of a run this share of its letter height is a letter

} // namespace

bool flat_arrowhead(const pdf::GrayImage& image, const InkBlob& b, double letter_px) {
    if (b.width() < FLAT * b.height() || b.width() < LONG * letter_px || b.x0 < 0 || b.y0 < 0 ||
        b.x1 > image.width || b.y1 > image.height) {
        return false;
    }
    const int third = b.width() / 3;
    auto ink_of = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            for (int y = b.y0; y < b.y1; ++y) {
                n += image.at(x, y) < INK_LEVEL ? 1 : 0;
            }
        }
        return n;
    };
    const int left = ink_of(b.x0, b.x0 + third);
    const int right = ink_of(b.x1 - third, b.x1);
    return std::max(left, right) >= THICKENING * std::max(1, std::min(left, right));
}

std::vector<TextRun> without_arrowhead_runs(const pdf::GrayImage& image, const std::vector<TextRun>& runs,
                                            double letter_px) {
    std::vector<TextRun> out;
    for (const TextRun& run : runs) {
        bool letters = false;
        bool arrowheads_only = true;
        for (const InkBlob& b : run.blobs) {
            if (b.height() < RUN_LETTER * run.letter_px && !flat_arrowhead(image, b, letter_px)) {
                continue; // a speck
            }
            letters = true;
            arrowheads_only = arrowheads_only && flat_arrowhead(image, b, letter_px);
        }
        if (!letters || !arrowheads_only) {
            out.push_back(run);
        }
    }
    return out;
}

} // namespace kestrona::ocr
