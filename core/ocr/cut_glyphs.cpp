// Cut glyphs whitened: a flood of ink from each border pixel, kept or whitened by
// the size of what it reached.
#include "core/ocr/cut_glyphs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {

int erase_cut_glyphs(pdf::GrayImage& image, int max_size) {
    const int w = image.width;
    const int h = image.height;
    if (w <= 0 || h <= 0) {
        return 0;
    }
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    auto ink = [&](int x, int y) { return image.at(x, y) < INK_LEVEL; };
    int erased = 0;
    std::vector<std::size_t> piece;
    std::vector<std::pair<int, int>> stack;
    auto flood = [&](int sx, int sy) {
        if (!ink(sx, sy) || seen[index(sx, sy)] != 0) {
            return;
        }
        piece.clear();
        stack.assign(1, {sx, sy});
        seen[index(sx, sy)] = 1;
        int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            piece.push_back(index(x, y));
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && seen[index(nx, ny)] == 0 && ink(nx, ny)) {
                        seen[index(nx, ny)] = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
        }
        if (x1 - x0 + 1 <= max_size && y1 - y0 + 1 <= max_size) {
            for (std::size_t i : piece) {
                image.pixels[i] = 255;
            }
            ++erased;
        }
    };
    for (int x = 0; x < w; ++x) {
        flood(x, 0);
        flood(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        flood(0, y);
        flood(w - 1, y);
    }
    return erased;
}

} // namespace kestrona::ocr
