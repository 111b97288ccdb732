// Glyph shapes rendered from their outlines and matched against the built-in alphabet.
#include "core/pdf/glyph_outlines.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrona::pdf {
namespace {

constexpr float RENDER_EM = 64.0f; // pixels per em
constexpr int INK = 96;            // coverage (of 255) that counts as ink for the ink box
constexpr std::u32string_view ALPHABET = U"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.,+-±°Ø()/×%";
constexpr const char* ALPHABET_FONTS[] = {"Helvetica", "Helvetica-Bold", "Times-Roman", "Courier"};
// A match is taken when its distance is at most MAX_DISTANCE and every other
// character is farther by CLEAR_RATIO (and CLEAR_MARGIN).
constexpr double MAX_DISTANCE = 0.60;
constexpr double CLEAR_RATIO = 1.25;
constexpr double CLEAR_MARGIN = 0.02;

int coverage(const fz_pixmap* pix, int x, int y) {
    const unsigned char* p = pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride + x * pix->n;
    return pix->alpha ? p[pix->n - 1] : 255 - p[0];
}

std::optional<GlyphShape> describe(const fz_pixmap* pix) {
    int x0 = pix->w;
    int y0 = pix->h;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < pix->h; ++y) {
        for (int x = 0; x < pix->w; ++x) {
            if (coverage(pix, x, y) >= INK) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return std::nullopt;
    }
    GlyphShape shape;
    const int w = x1 - x0 + 1;
    const int h = y1 - y0 + 1;
    shape.left = (pix->x + x0) / RENDER_EM;
    shape.width = w / RENDER_EM;
    shape.height = h / RENDER_EM;
    shape.bottom = -(pix->y + y1 + 1) / RENDER_EM;
    std::array<float, GLYPH_GRID * GLYPH_GRID> count{};
    shape.left_profile.fill(1.0f);
    shape.right_profile.fill(1.0f);
    for (int y = y0; y <= y1; ++y) {
        const int row = (y - y0) * GLYPH_GRID / h;
        for (int x = x0; x <= x1; ++x) {
            if (coverage(pix, x, y) >= INK) {
                const auto r = static_cast<std::size_t>(row);
                shape.left_profile[r] = std::min(shape.left_profile[r], static_cast<float>(x - x0) / w);
                shape.right_profile[r] = std::min(shape.right_profile[r], static_cast<float>(x1 - x) / w);
            }
            const int col = (x - x0) * GLYPH_GRID / w;
            const auto cell = static_cast<std::size_t>(row * GLYPH_GRID + col);
            shape.cells[cell] += static_cast<float>(coverage(pix, x, y)) / 255.0f;
            count[cell] += 1.0f;
        }
    }
    for (std::size_t i = 0; i < shape.cells.size(); ++i) {
        // A cell no pixel falls in (ink boxes narrower than the grid) takes its
        // left neighbour's coverage.
        shape.cells[i] =
            count[i] > 0.0f ? shape.cells[i] / count[i] : (i % GLYPH_GRID ? shape.cells[i - 1] : 0.0f);
    }
    return shape;
}

using Alphabet = std::vector<std::pair<char32_t, GlyphShape>>;

Alphabet build_alphabet(fz_context* ctx) {
    Alphabet out;
    for (const char* name : ALPHABET_FONTS) {
        fz_font* font = nullptr;
        try {
            guarded(ctx, "", [&] { font = fz_new_base14_font(ctx, name); });
        } catch (const PdfError&) {
            continue;
        }
        for (char32_t c : ALPHABET) {
            int gid = 0;
            try {
                guarded(ctx, "", [&] { gid = fz_encode_character(ctx, font, static_cast<int>(c)); });
            } catch (const PdfError&) {
                continue;
            }
            if (gid == 0) {
                continue;
            }
            if (auto shape = glyph_shape(ctx, font, gid)) {
                out.emplace_back(c, *shape);
            }
        }
        fz_drop_font(ctx, font);
    }
    return out;
}

const Alphabet& alphabet(fz_context* ctx) {
    static std::once_flag once;
    static Alphabet shapes;
    std::call_once(once, [&] { shapes = build_alphabet(ctx); });
    return shapes;
}

} // namespace

std::optional<GlyphShape> glyph_shape(fz_context* ctx, fz_font* font, int gid) noexcept {
    fz_pixmap* pix = nullptr;
    fz_matrix ctm = fz_scale(RENDER_EM, -RENDER_EM);
    // Ink farther than a few em from the origin is no letter: a glyph is rendered at
    // most 768 × 576 pixels.
    const fz_irect scissor{-256, -320, 512, 256};
    try {
        guarded(ctx, "", [&] { pix = fz_render_glyph_pixmap(ctx, font, gid, &ctm, &scissor, 8); });
    } catch (...) {
        return std::nullopt;
    }
    if (!pix) {
        return std::nullopt;
    }
    std::optional<GlyphShape> shape;
    try {
        shape = describe(pix);
    } catch (...) {
        shape.reset();
    }
    fz_drop_pixmap(ctx, pix);
    return shape;
}

double shape_distance(const GlyphShape& a, const GlyphShape& b) {
    double cells = 0.0;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        cells += std::abs(a.cells[i] - b.cells[i]);
    }
    cells /= static_cast<double>(a.cells.size());
    double sides = 0.0;
    for (std::size_t i = 0; i < a.left_profile.size(); ++i) {
        sides += std::abs(a.left_profile[i] - b.left_profile[i]) +
                 std::abs(a.right_profile[i] - b.right_profile[i]);
    }
    cells += 2.0 * sides / static_cast<double>(2 * a.left_profile.size());
    const double place =
        2.0 * (std::abs(a.height - b.height) + std::abs(a.bottom - b.bottom)) + std::abs(a.width - b.width);
    return cells + place;
}

char32_t match_glyph_shape(fz_context* ctx, const GlyphShape& shape) {
    std::vector<std::pair<char32_t, double>> nearest; // per character, its nearest glyph
    for (const auto& [c, known] : alphabet(ctx)) {
        const double d = shape_distance(shape, known);
        auto it = std::find_if(nearest.begin(), nearest.end(), [&](const auto& n) { return n.first == c; });
        if (it == nearest.end()) {
            nearest.emplace_back(c, d);
        } else {
            it->second = std::min(it->second, d);
        }
    }
    if (nearest.size() < 2) {
        return 0;
    }
    std::partial_sort(nearest.begin(), nearest.begin() + 2, nearest.end(),
                      [](const auto& x, const auto& y) { return x.second < y.second; });
    const double best = nearest[0].second;
    if (best > MAX_DISTANCE || nearest[1].second < best * CLEAR_RATIO + CLEAR_MARGIN) {
        return 0;
    }
    return nearest[0].first;
}

} // namespace kestrona::pdf
