// The result of recognising one box: the recognised dimensions (clusters) with the
// oriented boxes in which they stand on the page, their joined text, and the
// line-limit outcome. NOT_RECOGNIZED is the text of an outcome with nothing in it.
//
// Space: page points of the page as displayed (origin top-left, y down); angles in
// degrees as everywhere in the engine. Plain immutable values; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geometry/atom.h"

namespace kestrona {

inline constexpr const char* NOT_RECOGNIZED = "未识别到";

// One recognised dimension. The last five fields are those of its OrientedBox.
struct ClusterOutcome {
    std::string text;
    BBox bbox; // axis-aligned hull of the oriented box
    double angle = 0.0;
    double box_cx = 0.0;
    double box_cy = 0.0;
    double box_w = 0.0;
    double box_h = 0.0;

    bool operator==(const ClusterOutcome&) const = default;
};

struct RecognitionOutcome {
    std::string text = NOT_RECOGNIZED;
    std::optional<BBox> content_bbox; // hull of all clusters' page boxes
    double ref_font_height = 0.0;
    std::vector<ClusterOutcome> clusters; // reading order
    // Oriented box of the first cluster in reading order.
    double content_angle = 0.0;
    double content_box_cx = 0.0;
    double content_box_cy = 0.0;
    double content_box_w = 0.0;
    double content_box_h = 0.0;
    bool line_limit_exceeded = false;
    int line_count = 0; // set only with line_limit_exceeded
    // Set when the page itself could not be read (a damaged content stream, a font
    // that draws itself): the reader's message. The text stays NOT_RECOGNIZED, but
    // the caller tells the user the page is unreadable rather than empty.
    std::string page_error;
    // "ocr" when the text was read from the box's image (it had no text layer);
    // empty for the text layer.
    std::string source;
    // A message for the user that the reading brought up once (missing OCR data).
    std::string notice;

    bool operator==(const RecognitionOutcome&) const = default;
};

inline RecognitionOutcome not_recognized_outcome() {
    return RecognitionOutcome{};
}

inline RecognitionOutcome line_limit_exceeded_outcome(int line_count) {
    RecognitionOutcome outcome;
    outcome.line_limit_exceeded = true;
    outcome.line_count = line_count;
    return outcome;
}

} // namespace kestrona
