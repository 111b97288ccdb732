// DimEntry: one recorded dimension, the row record shared by the table, the canvas,
// the box controller and both exports, and its JSON object in the sidecar file.
//
// Coordinates: page points of the page as displayed (origin top-left, y down).
// `bbox` is (x0, y0, x1, y1); (0, 0, 0, 0) means the entry has no box. When
// |angle| >= 0.5 degrees the entry is oriented: `bbox` is the axis-aligned hull and
// the oriented box is centre (box_cx, box_cy), size box_w along the angle and box_h
// across it; below that the five oriented fields are neither stored nor consulted.
//
// Plain mutable value; thread-safe as any value. from_dict throws SidecarFormatError.
#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "core/store/format_error.h"

namespace kestrona {

// Below this absolute angle (degrees) an entry is axis-aligned.
inline constexpr double ENTRY_ORIENTED_MIN_ANGLE = 0.5;

// The text of a row while its box is being recognised ("未识别到", NOT_RECOGNIZED in
// core/geometry/recognition_outcome.h, is the other placeholder). A row holding
// a placeholder is never saved, numbered, copied or exported.
inline constexpr const char* RECOGNIZING_TEXT = "识别中…";

struct DimEntry {
    int page = 0;
    std::string zone;
    std::string text;
    std::array<double, 4> bbox{0.0, 0.0, 0.0, 0.0};
    double angle = 0.0;
    double box_cx = 0.0;
    double box_cy = 0.0;
    double box_w = 0.0;
    double box_h = 0.0;
    // Measured values as the inspector typed them ("10.01" or "10.01;10.02;…" for a
    // characteristic of several places); empty until measured.
    std::string measured;
    // How the text was read: "ocr" from the box's image (no text layer); empty for
    // the text layer. Additive: written only when set, older files load unchanged.
    std::string source;

    bool has_bbox() const { return bbox != std::array<double, 4>{0.0, 0.0, 0.0, 0.0}; }
    bool is_oriented() const;

    // Keys "page", "zone", "text", "bbox", then the five oriented fields only when
    // the entry is oriented, then "measured" and "source" only when not empty.
    nlohmann::ordered_json to_dict() const;
    // Tolerant: missing members take their defaults (zone "?"); members of the wrong
    // type, a bbox of fewer than four numbers or a non-object throw SidecarFormatError.
    static DimEntry from_dict(const nlohmann::ordered_json& object);

    bool operator==(const DimEntry&) const = default;
};

} // namespace kestrona
