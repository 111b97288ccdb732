// The raw MuPDF side of Document, for code inside core/pdf only (extraction devices,
// page writers). Pages loaded here are dropped by PageHandle.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/mupdf_context.h"

namespace kestrona::pdf {

struct DocumentImpl {
    ContextRef context;
    fz_document* doc = nullptr;
    pdf_document* pdf = nullptr; // same object as doc, or null if not a PDF
    std::filesystem::path path;
    int page_count = 0;
    // The file's bytes when the document was opened from memory (kept for its streams).
    std::shared_ptr<const std::vector<unsigned char>> bytes;

    fz_context* ctx() const { return context->get(); }
    ~DocumentImpl();
};

// RAII over a loaded page of a document.
class PageHandle {
  public:
    PageHandle(const DocumentImpl& doc, int page); // throws PdfError
    ~PageHandle();
    PageHandle(const PageHandle&) = delete;
    PageHandle& operator=(const PageHandle&) = delete;
    fz_page* get() const { return page_; }
    pdf_page* pdf() const;

  private:
    fz_context* ctx_;
    fz_page* page_ = nullptr;
};

// The page rendered at `scale` (1 = 72 dpi) as packed RGB, strokes at least
// `min_line_px` pixels wide (the context's setting is restored after); throws PdfError.
RgbImage render_page(fz_context* ctx, fz_page* page, double scale, double min_line_px = 0.0);

} // namespace kestrona::pdf
