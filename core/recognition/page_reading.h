// PageReading: what recognition reads from one page, read once per recognition and
// shared by the line limit, the route decision and every pass. The page is recorded
// once (a display list, core/pdf/page_capture.h); its vector segments and its text
// layer are replayed from that record on first use and kept. Segments come first, so
// a box over the line limit never reads the text.
//
// Space: page points of the page as displayed (origin top-left, y down).
// Not thread-safe: bound to the thread of the Document it was made from and must not
// outlive it (a reading made from prepared content has no such tie). The first use
// of lines() or text_layer() may throw pdf::PdfError.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/text_layer.h"
#include "core/symbols/line_segment.h"

namespace kestrona {

class PageReading {
public:
    // Records page `page_index` of `document`. Throws pdf::PdfError.
    PageReading(const pdf::Document& document, int page_index);
    // Prepared content (tests, benchmarks, repeated boxes on one page).
    PageReading(int page_index, std::vector<LineSegment> lines, pdf::TextLayer text_layer);

    int page_index() const { return page_index_; }
    // Every segment of the page in drawing order, without ids.
    const std::vector<LineSegment>& lines();
    const pdf::TextLayer& text_layer();

private:
    int page_index_ = 0;
    std::optional<pdf::PageCapture> capture_;
    std::optional<std::vector<LineSegment>> lines_;
    std::optional<pdf::TextLayer> text_layer_;
};

} // namespace kestrona
