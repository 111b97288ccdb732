// Rendering one box of a page to a grey image through MuPDF's draw device.
#include "core/pdf/clip_render.h"

#include <algorithm>
#include <cmath>

#include "core/pdf/mupdf_document.h"

namespace kestrona::pdf {

GrayImage render_box_gray(const Document& document, int page, const BBox& box, double scale,
                          std::size_t max_pixels) {
    GrayImage image;
    image.box = box;
    const double w_pt = box.x1 - box.x0;
    const double h_pt = box.y1 - box.y0;
    if (!(w_pt > 0.0) || !(h_pt > 0.0) || !std::isfinite(w_pt) || !std::isfinite(h_pt) || !(scale > 0.0) ||
        max_pixels == 0) {
        return image;
    }
    const double area = w_pt * h_pt * scale * scale;
    if (area > static_cast<double>(max_pixels)) {
        scale = std::sqrt(static_cast<double>(max_pixels) / (w_pt * h_pt));
    }
    image.scale = scale;
    const int width = std::max(1, static_cast<int>(std::floor(w_pt * scale)));
    const int height = std::max(1, static_cast<int>(std::floor(h_pt * scale)));

    const DocumentImpl& impl = document.impl();
    PageHandle handle(impl, page);
    fz_context* ctx = impl.ctx();
    fz_page* p = handle.get();
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    const float s = static_cast<float>(scale);
    const fz_matrix ctm =
        fz_concat(fz_translate(static_cast<float>(-box.x0), static_cast<float>(-box.y0)), fz_scale(s, s));
    const fz_irect area_px = {0, 0, width, height};
    const unsigned char* samples = nullptr;
    int stride = 0;
    try {
        guarded(
            ctx, "",
            [&] {
                pix = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area_px, nullptr, 0);
                fz_clear_pixmap_with_value(ctx, pix, 255);
                dev = fz_new_draw_device(ctx, fz_identity, pix);
                fz_run_page(ctx, p, dev, ctm, nullptr);
                fz_close_device(ctx, dev);
                samples = fz_pixmap_samples(ctx, pix);
                stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
            },
            [&] {
                fz_drop_device(ctx, dev);
                dev = nullptr;
            });
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    try {
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            std::copy_n(samples + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), width,
                        image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    return image;
}

} // namespace kestrona::pdf
