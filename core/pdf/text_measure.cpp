// Helvetica advance widths with MuPDF's font fallback.
#include "core/pdf/text_measure.h"

#include "core/pdf/mupdf_context.h"

namespace kestrona::pdf {

double helvetica_text_width(std::string_view text, double size) {
    if (text.empty()) {
        return 0.0;
    }
    const ContextRef context = thread_context();
    fz_context* ctx = context->get();
    // fz_chartorune reads up to FZ_UTFMAX bytes: measure a NUL-terminated copy.
    const std::string copy(text);
    const char* s = copy.c_str();
    double em = 0.0;
    fz_font* helv = nullptr;
    // The base-14 font is cached by MuPDF in the shared font context; this only takes
    // a reference.
    guarded(
        ctx, "cannot measure text",
        [&] {
            helv = fz_new_base14_font(ctx, "Helvetica");
            while (*s) {
                int c = 0;
                s += fz_chartorune(&c, s);
                fz_font* used = helv;
                const int gid = fz_encode_character_with_fallback(ctx, helv, c, 0, 0, &used);
                em += static_cast<double>(fz_advance_glyph(ctx, used, gid, 0));
            }
        },
        [&] { fz_drop_font(ctx, helv); });
    return em * size;
}

} // namespace kestrona::pdf
