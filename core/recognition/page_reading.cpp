// One reading of a page for recognition: display list once, segments and text on
// demand; and the small cache of complete readings of unchanged files.
#include "core/recognition/page_reading.h"

#include <deque>
#include <mutex>

#include "core/pdf/path_segments.h"
#include "core/symbols/line_extraction.h"

namespace kestrona {
namespace {

constexpr std::size_t CACHED_PAGES = 4;

struct CachedPage {
    PageReadingKey key;
    SharedLines lines;
    SharedTextLayer text_layer;
};

std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}

std::deque<CachedPage>& cache() {
    static std::deque<CachedPage> pages; // most recent first
    return pages;
}

} // namespace

PageReading::PageReading(const pdf::Document& document, int page_index)
    : document_(&document), path_(document.path()), page_index_(page_index) {
    capture();
}

PageReading::PageReading(int page_index, std::vector<LineSegment> lines, pdf::TextLayer text_layer)
    : page_index_(page_index), lines_(std::make_shared<const std::vector<LineSegment>>(std::move(lines))),
      text_layer_(std::make_shared<const pdf::TextLayer>(std::move(text_layer))) {}

PageReading::PageReading(int page_index, SharedLines lines, SharedTextLayer text_layer)
    : page_index_(page_index), lines_(std::move(lines)), text_layer_(std::move(text_layer)) {}

PageReading::PageReading(const pdf::Document& document, int page_index, SharedLines lines,
                         SharedTextLayer text_layer)
    : document_(&document), path_(document.path()), page_index_(page_index), lines_(std::move(lines)),
      text_layer_(std::move(text_layer)) {}

const pdf::PageCapture& PageReading::capture() {
    if (!shared_) {
        shared_ = pdf::shared_page(path_, page_index_);
    }
    return shared_->capture();
}

const std::vector<LineSegment>& PageReading::lines() {
    if (!lines_) {
        lines_ = std::make_shared<const std::vector<LineSegment>>(extract_page_lines(capture()));
    }
    return *lines_;
}

void PageReading::index_lines() {
    if (line_grid_) {
        return;
    }
    std::vector<BBox> boxes;
    boxes.reserve(lines().size());
    for (const LineSegment& l : lines()) {
        boxes.push_back(ordered_bbox({l.p1.x, l.p1.y, l.p2.x, l.p2.y}));
    }
    line_grid_ = std::make_shared<const GridIndex>(std::move(boxes));
}

std::vector<LineSegment> PageReading::lines_fully_in(const BBox& bbox) {
    const std::vector<LineSegment>& all = lines();
    if (!line_grid_) {
        return lines_fully_in_bbox(all, bbox);
    }
    // Every segment inside the box meets the box grown by the containment slack.
    constexpr double SLACK = 1.0;
    std::vector<LineSegment> kept;
    for (int id : line_grid_->query({bbox.x0 - SLACK, bbox.y0 - SLACK, bbox.x1 + SLACK, bbox.y1 + SLACK})) {
        const LineSegment& l = all[static_cast<std::size_t>(id)];
        if (segment_fully_in_bbox(l, bbox)) {
            kept.push_back(l);
        }
    }
    return kept;
}

std::vector<LineSegment> PageReading::curve_pieces_in(const BBox& bbox) {
    if (path_.empty()) {
        return {};
    }
    const auto as_line = [](const pdf::PathSegment& s) {
        LineSegment l;
        l.p1 = s.p1;
        l.p2 = s.p2;
        return l;
    };
    std::vector<LineSegment> pieces;
    if (!line_grid_) {
        for (const pdf::PathSegment& s :
             pdf::page_curve_pieces(capture(), {bbox.x0, bbox.y0, bbox.x1, bbox.y1})) {
            const LineSegment l = as_line(s);
            if (segment_fully_in_bbox(l, bbox)) {
                pieces.push_back(l);
            }
        }
        return pieces;
    }
    // Many boxes of one page: replaying the page for each would cost a walk of its
    // whole drawing per box.
    if (!curves_) {
        constexpr double EVERYWHERE = 1e9;
        std::vector<LineSegment> all;
        for (const pdf::PathSegment& s :
             pdf::page_curve_pieces(capture(), {-EVERYWHERE, -EVERYWHERE, EVERYWHERE, EVERYWHERE})) {
            all.push_back(as_line(s));
        }
        std::vector<BBox> boxes;
        boxes.reserve(all.size());
        for (const LineSegment& l : all) {
            boxes.push_back(ordered_bbox({l.p1.x, l.p1.y, l.p2.x, l.p2.y}));
        }
        curves_ = std::make_shared<const std::vector<LineSegment>>(std::move(all));
        curve_grid_ = std::make_shared<const GridIndex>(std::move(boxes));
    }
    constexpr double SLACK = 1.0;
    std::vector<int> ids =
        curve_grid_->query({bbox.x0 - SLACK, bbox.y0 - SLACK, bbox.x1 + SLACK, bbox.y1 + SLACK});
    std::sort(ids.begin(), ids.end()); // drawing order
    for (int id : ids) {
        const LineSegment& l = (*curves_)[static_cast<std::size_t>(id)];
        if (segment_fully_in_bbox(l, bbox)) {
            pieces.push_back(l);
        }
    }
    return pieces;
}

const pdf::TextLayer& PageReading::text_layer() {
    if (!text_layer_) {
        text_layer_ = std::make_shared<const pdf::TextLayer>(pdf::read_text_layer(capture()));
    }
    return *text_layer_;
}

std::optional<PageReadingKey> page_reading_key(const pdf::Document& document, int page_index) {
    return pdf::page_file_key(document.path(), page_index);
}

PageReading cached_page_reading(const pdf::Document& document, int page_index) {
    if (const auto key = page_reading_key(document, page_index)) {
        std::lock_guard<std::mutex> lock(cache_mutex());
        for (const CachedPage& page : cache()) {
            if (page.key == *key) {
                return PageReading(document, page_index, page.lines, page.text_layer);
            }
        }
    }
    return PageReading(document, page_index);
}

void remember_page_reading(const pdf::Document& document, const PageReading& reading) {
    if (!reading.read_lines() || !reading.read_text_layer()) {
        return;
    }
    const auto key = page_reading_key(document, reading.page_index());
    if (!key) {
        return;
    }
    std::lock_guard<std::mutex> lock(cache_mutex());
    auto& pages = cache();
    // This page as read before, of this state of the file or an older one.
    std::erase_if(pages, [&](const CachedPage& page) {
        return page.key.path == key->path && page.key.page_index == key->page_index;
    });
    pages.push_front(CachedPage{*key, reading.read_lines(), reading.read_text_layer()});
    while (pages.size() > CACHED_PAGES) {
        pages.pop_back();
    }
}

void clear_page_reading_cache() {
    std::lock_guard<std::mutex> lock(cache_mutex());
    cache().clear();
}

} // namespace kestrona
