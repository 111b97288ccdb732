// One reading of a page for recognition: display list once, segments and text on demand.
#include "core/recognition/page_reading.h"

#include "core/symbols/line_extraction.h"

namespace kestrona {

PageReading::PageReading(const pdf::Document& document, int page_index)
    : page_index_(page_index), capture_(std::in_place, document, page_index) {}

PageReading::PageReading(int page_index, std::vector<LineSegment> lines, pdf::TextLayer text_layer)
    : page_index_(page_index), lines_(std::move(lines)), text_layer_(std::move(text_layer)) {}

const std::vector<LineSegment>& PageReading::lines() {
    if (!lines_) {
        lines_ = extract_page_lines(*capture_);
    }
    return *lines_;
}

const pdf::TextLayer& PageReading::text_layer() {
    if (!text_layer_) {
        text_layer_ = pdf::read_text_layer(*capture_);
    }
    return *text_layer_;
}

} // namespace kestrona
