// The raw MuPDF side of PageCapture, for code inside core/pdf only: the display
// list and the matrices in MuPDF's float form. Replay with
//   fz_run_display_list(ctx, list, dev, matrix, fz_infinite_rect, nullptr)
// using fz_identity for page space or `to_upright` for upright space.
#pragma once

#include "core/pdf/legacy_encodings.h"
#include "core/pdf/mupdf_document.h"
#include "core/pdf/page_capture.h"

namespace kestrona::pdf {

struct PageCaptureImpl {
    ContextRef context; // keeps the document's context alive
    fz_display_list* list = nullptr;
    int page_index = 0;
    int rotation = 0;
    fz_rect page_rect{};         // page space (fz_bound_page)
    fz_rect upright_rect{};      // upright space: (0, 0, crop width, crop height)
    fz_matrix ctm = fz_identity; // PDF user space -> page space
    fz_matrix to_upright = fz_identity;
    fz_matrix from_upright = fz_identity;
    LegacyFonts legacy_fonts; // fonts whose glyphs an 8-bit code page reads (legacy_encodings.h)

    fz_context* ctx() const { return context->get(); }
    ~PageCaptureImpl();
};

// Fills page_rect, ctm, rotation, the upright matrices and the legacy fonts of
// `frames` for a loaded page (its list and context are left alone). Throws PdfError.
void read_page_frames(fz_context* ctx, fz_page* page, pdf_page* pdf_page, PageCaptureImpl& frames);

} // namespace kestrona::pdf
