// PageCapture: one page of an open Document recorded once into a MuPDF display
// list (annotations included), so that recognition reads the page's text and its
// vector paths from one interpretation of the page content. Extraction functions
// (text_layer.h for the structured text, the path extraction of the symbol code)
// replay the list into their own devices.
//
// Spaces:
// - page space: the page as displayed (/Rotate and the media box origin applied),
//   points, origin top-left, y down. The list is recorded in this space.
// - upright space: the same page as if its /Rotate were 0 (origin at the top-left
//   of the unrotated crop box, y down). Structured text is formed there so that
//   MuPDF's line and span heuristics see the text as the PDF wrote it;
//   `to_upright` maps page space into it and `from_upright` back. For an
//   unrotated page both are the identity.
//
// Not thread-safe: bound to the thread (and MuPDF context) of the Document it was
// made from, like the Document itself; it must not outlive that Document.
// Construction throws PdfError.
#pragma once

#include <memory>

#include "core/pdf/document.h"
#include "core/geometry/plane.h"

namespace kestrona::pdf {

struct PageCaptureImpl; // MuPDF handles; see page_capture_impl.h (core/pdf only)

class PageCapture {
  public:
    // Loads page `page` (0-based) of `doc` and records it. Throws PdfError.
    PageCapture(const Document& doc, int page);
    PageCapture(PageCapture&&) noexcept;
    PageCapture& operator=(PageCapture&&) noexcept;
    ~PageCapture();

    int page_index() const;
    // The page rectangle as displayed: (0, 0, width, height).
    Rect page_rect() const;
    // The page rectangle in upright space.
    Rect upright_rect() const;
    // /Rotate snapped to 0, 90, 180 or 270.
    int rotation() const;
    // PDF user space -> page space.
    Matrix ctm() const;
    // Page space -> upright space, and back.
    Matrix to_upright() const;
    Matrix from_upright() const;

    // For code inside core/pdf that replays the list.
    PageCaptureImpl& impl() const { return *impl_; }

  private:
    std::unique_ptr<PageCaptureImpl> impl_;
};

} // namespace kestrona::pdf
