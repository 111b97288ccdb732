// Rendering one box of a page to a grey image through MuPDF's draw device.
#include "core/pdf/clip_render.h"

#include <algorithm>
#include <cmath>

#include "core/pdf/line_free_device.h"
#include "core/pdf/mupdf_document.h"

namespace kestrona::pdf {
namespace {

// What the line-free device asks: the piece in device space turned back to page
// points for the caller's test.
struct ThroughArg {
    const ThroughLettering* test;
    BBox box;
    double scale;
};

// Undoes the page matrix for both ends: with the box's left side at 100 points and a scale of 4,
// device x 40 is page x 110.
bool through_in_device(const void* arg, fz_point a, fz_point b) {
    const auto* t = static_cast<const ThroughArg*>(arg);
    const Point pa{t->box.x0 + a.x / t->scale, t->box.y0 + a.y / t->scale};
    const Point pb{t->box.x0 + b.x / t->scale, t->box.y0 + b.y / t->scale};
    return (*t->test)(pa, pb);
}

// `through` set: stroked straight lines at least min_line_pt long that it finds
// running through lettering are left out.
GrayImage render_box(const Document& document, int page, const BBox& box, double scale,
                     std::size_t max_pixels, double min_line_pt, const ThroughLettering* through) {
    GrayImage image;
    image.box = box;
    const double w_pt = box.x1 - box.x0;
    const double h_pt = box.y1 - box.y0;
    // The negated tests also catch NaN, which fails every comparison. The image returned then has
    // its box set but zero width, height and scale.
    if (!(w_pt > 0.0) || !(h_pt > 0.0) || !std::isfinite(w_pt) || !std::isfinite(h_pt) || !(scale > 0.0) ||
        max_pixels == 0) {
        return image;
    }
    const double area = w_pt * h_pt * scale * scale;
    // Pixel count grows with the square of the scale, hence the root: a 1000 by 1000 point box at
    // scale 8 would need 64 million pixels; with a cap of 16777216 the scale drops to 4.096, about
    // 4096 pixels a side.
    if (area > static_cast<double>(max_pixels)) {
        scale = std::sqrt(static_cast<double>(max_pixels) / (w_pt * h_pt));
    }
    // Stored after the lowering, so that pixels turned back to page points use the scale really
    // drawn.
    image.scale = scale;
    // Rounding down leaves out a partial last column or row; a box thinner than one pixel still
    // gets one.
    const int width = std::max(1, static_cast<int>(std::floor(w_pt * scale)));
    const int height = std::max(1, static_cast<int>(std::floor(h_pt * scale)));

    const DocumentImpl& impl = document.impl();
    PageHandle handle(impl, page);
    fz_context* ctx = impl.ctx();
    fz_page* p = handle.get();
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    fz_device* lines_left_out = nullptr;
    const float s = static_cast<float>(scale);
    // Takes the lowered scale, as the matrix does, and has to stay alive while the page runs
    // because the device holds its address.
    const ThroughArg through_arg{through, box, scale};
    // The box corner is moved to the origin in points first, then scaled; the other order would
    // shift by unscaled points.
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
                // A page paints only its marks, so the paper has to be white beforehand.
                fz_clear_pixmap_with_value(ctx, pix, 255);
                dev = fz_new_draw_device(ctx, fz_identity, pix);
                if (through != nullptr) {
                    // The device sees lengths in pixels, so the limit is scaled too: 20 points at
                    // scale 4 are 80 pixels.
                    lines_left_out = new_line_free_device(ctx, dev, static_cast<float>(min_line_pt * scale),
                                                          through_in_device, &through_arg);
                    fz_run_page(ctx, p, lines_left_out, ctm, nullptr);
                    // The filter draws into dev, so it is closed first.
                    fz_close_device(ctx, lines_left_out);
                } else {
                    fz_run_page(ctx, p, dev, ctm, nullptr);
                }
                fz_close_device(ctx, dev);
                samples = fz_pixmap_samples(ctx, pix);
                stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
            },
            [&] {
                fz_drop_device(ctx, lines_left_out);
                lines_left_out = nullptr;
                fz_drop_device(ctx, dev);
                dev = nullptr;
            });
    } catch (...) {
        // The cleanup above leaves the pixmap alone, since its samples are still to be copied;
        // each way out from here on drops it once.
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    try {
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            // Copied row by row because the pixmap's stride may differ from the width, while the
            // image's rows are packed.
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

} // namespace

GrayImage render_box_gray(const Document& document, int page, const BBox& box, double scale,
                          std::size_t max_pixels) {
    return render_box(document, page, box, scale, max_pixels, 0.0, nullptr);
}

GrayImage render_box_gray_without_lines(const Document& document, int page, const BBox& box, double scale,
                                        double min_line_pt, const ThroughLettering& through,
                                        std::size_t max_pixels) {
    return render_box(document, page, box, scale, max_pixels, min_line_pt, &through);
}

} // namespace kestrona::pdf
