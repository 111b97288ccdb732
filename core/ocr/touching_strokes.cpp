// Upright line strokes split from the letters that touch them.
#include "core/ocr/touching_strokes.h"

#include <algorithm>
#include <cmath>

namespace kestrona::ocr {
namespace {

constexpr double STROKE_MIN = 1.35;   // a stroke this many letter heights long is a line
constexpr double STROKE_FILL = 0.9;   // its columns hold ink over this share of its height
constexpr double STROKE_WIDTH = 0.25; // it is at most this many letter heights wide
constexpr double REST_SHARE = 0.6;    // the ink beside it spans at most this share of it

bool dark(const pdf::GrayImage& image, int x, int y) {
    return image.at(x, y) < INK_LEVEL;
}

// The pieces (8-connected) of the ink in `b` outside the columns [s0, s1) that reach
// the column beside them: ink the stroke held (any other ink so near would have been
// one blob with it).
std::vector<InkBlob> touching_pieces(const pdf::GrayImage& image, const InkBlob& b, int s0, int s1) {
    pdf::GrayImage rest{b.width(), b.height(),
                        std::vector<std::uint8_t>(static_cast<std::size_t>(b.width()) * b.height(), 255),
                        image.scale, image.box};
    for (int y = b.y0; y < b.y1; ++y) {
        for (int x = b.x0; x < b.x1; ++x) {
            if (x < s0 || x >= s1) {
                rest.at(x - b.x0, y - b.y0) = image.at(x, y);
            }
        }
    }
    std::vector<InkBlob> out;
    for (InkBlob piece : ink_blobs(rest)) {
        piece.x0 += b.x0;
        piece.x1 += b.x0;
        piece.y0 += b.y0;
        piece.y1 += b.y0;
        if (piece.x1 == s0 || piece.x0 == s1) {
            out.push_back(piece);
        }
    }
    return out;
}

} // namespace

std::vector<InkBlob> strokes_apart(const pdf::GrayImage& image, const std::vector<InkBlob>& blobs,
                                   double letter_px) {
    std::vector<InkBlob> out;
    for (const InkBlob& b : blobs) {
        const int max_width = std::max(2, static_cast<int>(std::lround(STROKE_WIDTH * letter_px)));
        if (!(letter_px > 0.0) || b.height() < STROKE_MIN * letter_px || b.width() <= max_width || b.x0 < 0 ||
            b.y0 < 0 || b.x1 > image.width || b.y1 > image.height) {
            out.push_back(b);
            continue;
        }
        // The columns that hold ink over nearly the blob's full height: one band.
        int s0 = -1;
        int s1 = -1;
        bool one_band = true;
        int stroke_pixels = 0;
        for (int x = b.x0; x < b.x1; ++x) {
            int n = 0;
            for (int y = b.y0; y < b.y1; ++y) {
                n += dark(image, x, y) ? 1 : 0;
            }
            if (n < STROKE_FILL * b.height()) {
                continue;
            }
            if (s0 < 0) {
                s0 = x;
            } else if (x != s1) {
                one_band = false;
            }
            s1 = x + 1;
            stroke_pixels += n;
        }
        if (s0 < 0 || !one_band || s1 - s0 > max_width) {
            out.push_back(b);
            continue;
        }
        const std::vector<InkBlob> pieces = touching_pieces(image, b, s0, s1);
        // Ideographs have long upright strokes too, their other strokes along most of them.
        const bool beside = !pieces.empty() && blob_hull(pieces).height() <= REST_SHARE * b.height();
        if (!beside) {
            out.push_back(b);
            continue;
        }
        out.push_back({s0, b.y0, s1, b.y1, stroke_pixels});
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

} // namespace kestrona::ocr
