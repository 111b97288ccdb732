// DimEntry: its sidecar object, written in a fixed key order and read tolerantly.
#include "core/store/dim_entry.h"

#include <cmath>

#include "core/store/json_read.h"

namespace kestrona {

using namespace store_json;

// The sign of the angle doesn't matter and the limit itself counts as oriented.
bool DimEntry::is_oriented() const {
    return std::abs(angle) >= ENTRY_ORIENTED_MIN_ANGLE;
}

nlohmann::ordered_json DimEntry::to_dict() const {
    Json object = Json::object();
    object["page"] = page;
    object["zone"] = zone;
    object["text"] = text;
    object["bbox"] = box_to_json(bbox);
    // The angle and the rotated box are written together or not at all. An entry below the limit
    // therefore loses a tiny angle on saving and reads back with 0.0 in all five fields.
    if (is_oriented()) {
        object["angle"] = angle;
        object["box_cx"] = box_cx;
        object["box_cy"] = box_cy;
        object["box_w"] = box_w;
        object["box_h"] = box_h;
    }
    // An empty text is left out, so entries without one carry no key for it.
    if (!measured.empty()) {
        object["measured"] = measured;
    }
    if (!source.empty()) {
        object["source"] = source;
    }
    return object;
}

// Missing members keep the values of a fresh DimEntry, except for the zone. A null page, zone,
// text or bbox is not treated as missing but handed to its reader.
DimEntry DimEntry::from_dict(const nlohmann::ordered_json& object) {
    require_object(object, "entry");
    DimEntry entry;
    entry.zone.assign(1, '?'); // "?" when the member is missing
    if (const auto* v = member(object, "page")) {
        entry.page = read_int(*v, "page");
    }
    if (const auto* v = member(object, "zone")) {
        entry.zone = read_text(*v, "zone");
    }
    if (const auto* v = member(object, "text")) {
        entry.text = read_text(*v, "text");
    }
    if (const auto* v = member(object, "bbox")) {
        entry.bbox = read_box(*v, "bbox");
    }
    const auto oriented = [&](const char* key, double& field) {
        const auto* v = member(object, key);
        // Null counts as missing here and must be caught before read_double sees it.
        field = (v == nullptr || v->is_null()) ? 0.0 : read_double(*v, key);
    };
    oriented("angle", entry.angle);
    oriented("box_cx", entry.box_cx);
    oriented("box_cy", entry.box_cy);
    oriented("box_w", entry.box_w);
    oriented("box_h", entry.box_h);
    // Null is skipped, but another kind of value still goes to read_text, unlike `source` below.
    if (const auto* v = member(object, "measured"); v != nullptr && !v->is_null()) {
        entry.measured = read_text(*v, "measured");
    }
    // Written by newer readers only; anything but a text is ignored.
    if (const auto* v = member(object, "source"); v != nullptr && v->is_string()) {
        entry.source = v->get<std::string>();
    }
    return entry;
}

} // namespace kestrona
