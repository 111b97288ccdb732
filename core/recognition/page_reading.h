// PageReading: what recognition reads from one page, read once per recognition and
// shared by the line limit, the route decision and every pass. The page is recorded
// once (a display list shared with the canvas's renderer, core/pdf/shared_page.h);
// its vector segments and its text layer are replayed from that record on first use
// and kept. Segments come first, so a box over the line limit never reads the text.
//
// The reading cache keeps the segments and text of the last few pages read, keyed by
// the file (path, size, modification time) and the page index, so that later boxes on
// the same unchanged page skip the reading. The cached values are immutable and
// shared; the cache itself is guarded by a mutex.
//
// Space: page points of the page as displayed (origin top-left, y down).
// A PageReading is used by one thread at a time; it reads its page from the shared
// record of the document's file, never from the document itself. The first use of
// lines() or text_layer() may throw pdf::PdfError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/shared_page.h"
#include "core/pdf/text_layer.h"
#include "core/geometry/grid_index.h"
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

    // The segments fully inside `bbox` (lines_fully_in_bbox of lines()), in drawing
    // order; through a grid once index_lines() was called (many boxes of one page).
    std::vector<LineSegment> lines_fully_in(const BBox& bbox);
    void index_lines();
    // The page's curves drawn over `bbox`, flattened into straight pieces fully inside
    // it (pdf::page_curve_pieces), in drawing order, without ids; none for prepared
    // content. Read anew for the box on every call, unless index_lines() was called:
    // then the whole page's pieces are read once and found through a grid.
    std::vector<LineSegment> curve_pieces_in(const BBox& bbox);

    // What has been read so far (null when not yet read).
    SharedLines read_lines() const { return lines_; }
    SharedTextLayer read_text_layer() const { return text_layer_; }

  private:
    const pdf::PageCapture& capture();

    const pdf::Document* document_ = nullptr; // the caller's, for rendering a box; null when prepared
    std::filesystem::path path_;              // the file to record the page from (empty: prepared)
    int page_index_ = 0;
    pdf::SharedPageRef shared_;
    SharedLines lines_;
    SharedTextLayer text_layer_;
    std::shared_ptr<const GridIndex> line_grid_;
    SharedLines curves_; // the whole page's curve pieces (after index_lines())
    std::shared_ptr<const GridIndex> curve_grid_;
};

// The file identity a cached reading belongs to.
using PageReadingKey = pdf::PageFileKey;

// The key of a page of an open document's file; none when the file cannot be
// inspected (then nothing is cached).
std::optional<PageReadingKey> page_reading_key(const pdf::Document& document, int page_index);

// A reading of the page, from the cache when the file is unchanged, else a new one.
PageReading cached_page_reading(const pdf::Document& document, int page_index);
// Keeps the complete reading (segments and text) for later boxes.
void remember_page_reading(const pdf::Document& document, const PageReading& reading);
void clear_page_reading_cache();

} // namespace kestrona
