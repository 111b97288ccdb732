// PageReading: what recognition reads from one page, read once per recognition and
// shared by the line limit, the route decision and every pass. The page is recorded
// once (a display list, core/pdf/page_capture.h); its vector segments and its text
// layer are replayed from that record on first use and kept. Segments come first, so
// a box over the line limit never reads the text.
//
// PageReadingCache keeps the segments and text of the last few pages read, keyed by
// the file (path, size, modification time) and the page index, so that later boxes on
// the same unchanged page skip the reading. The cached values are immutable and
// shared; the cache itself is guarded by a mutex.
//
// Space: page points of the page as displayed (origin top-left, y down).
// Not thread-safe: a PageReading is bound to the thread of the Document it was made
// from and must not outlive it (a reading made from prepared or cached content has no
// such tie). The first use of lines() or text_layer() may throw pdf::PdfError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"
#include "core/pdf/text_layer.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

using SharedLines = std::shared_ptr<const std::vector<LineSegment>>;
using SharedTextLayer = std::shared_ptr<const pdf::TextLayer>;

class PageReading {
  public:
    // Records page `page_index` of `document`. Throws pdf::PdfError.
    PageReading(const pdf::Document& document, int page_index);
    // Prepared content (tests, benchmarks, the cache).
    PageReading(int page_index, std::vector<LineSegment> lines, pdf::TextLayer text_layer);
    PageReading(int page_index, SharedLines lines, SharedTextLayer text_layer);
    // Cached content of `document`'s page, the document kept for rendering.
    PageReading(const pdf::Document& document, int page_index, SharedLines lines, SharedTextLayer text_layer);

    int page_index() const { return page_index_; }
    // The document read (for rendering a box); null for prepared content.
    const pdf::Document* document() const { return document_; }
    // Every segment of the page in drawing order, without ids.
    const std::vector<LineSegment>& lines();
    const pdf::TextLayer& text_layer();

    // What has been read so far (null when not yet read).
    SharedLines read_lines() const { return lines_; }
    SharedTextLayer read_text_layer() const { return text_layer_; }

  private:
    void ensure_capture();

    const pdf::Document* document_ = nullptr;
    int page_index_ = 0;
    std::optional<pdf::PageCapture> capture_;
    SharedLines lines_;
    SharedTextLayer text_layer_;
};

// The file identity a cached reading belongs to.
struct PageReadingKey {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    int page_index = 0;

    bool operator==(const PageReadingKey&) const = default;
};

// The key of a page of an open document's file; none when the file cannot be
// inspected (then nothing is cached).
std::optional<PageReadingKey> page_reading_key(const pdf::Document& document, int page_index);

// A reading of the page, from the cache when the file is unchanged, else a new one.
PageReading cached_page_reading(const pdf::Document& document, int page_index);
// Keeps the complete reading (segments and text) for later boxes.
void remember_page_reading(const pdf::Document& document, const PageReading& reading);
void clear_page_reading_cache();

} // namespace kestrona
