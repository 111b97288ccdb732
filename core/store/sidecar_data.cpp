// SidecarData: the top-level object of a sidecar file.
#include "core/store/sidecar_data.h"

#include <charconv>
#include <limits>

#include "core/common/json_document.h"
#include "core/store/json_read.h"

namespace kestrona {

using namespace store_json;

namespace {

// A grid_by_page key: decimal text with an optional sign, within int range.
int page_key(const std::string& key) {
    std::string_view text = key;
    // std::from_chars takes a minus sign but rejects a plus, so a leading plus is stripped first:
    // "+7" and "7" both give page 7.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int page = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), page);
    // The end check refuses trailing characters, since from_chars would read "3x" as 3 and stop;
    // ec reports text without digits and values beyond int.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        throw SidecarFormatError("grid_by_page: page key is not an integer: " + key);
    }
    return page;
}

} // namespace

// ordered_json keeps insertion order, so the order of these assignments is the member order in the
// file.
nlohmann::ordered_json SidecarData::to_dict() const {
    Json object = Json::object();
    object["version"] = version;
    object["source_pdf"] = source_pdf;
    Json grids = Json::object();
    for (const auto& [page, grid] : grid_by_page) { // std::map: ascending page order
        json_document::append_member(grids, std::to_string(page), grid.to_dict());
    }
    object["grid_by_page"] = std::move(grids);
    Json list = Json::array();
    for (const auto& entry : entries) {
        list.push_back(entry.to_dict());
    }
    object["entries"] = std::move(list);
    if (!general_tolerance.empty()) {
        object["general_tolerance"] = general_tolerance;
    }
    return object;
}

// Starts from a default SidecarData and overwrites only the members that are present, so an empty
// object gives the default version and empty containers.
SidecarData SidecarData::from_dict(const nlohmann::ordered_json& object) {
    require_object(object, "sidecar");
    SidecarData data;
    if (const auto* v = member(object, "version")) {
        data.version = read_int(*v, "version");
    }
    if (const auto* v = member(object, "source_pdf")) {
        data.source_pdf = read_text(*v, "source_pdf");
    }
    if (const auto* v = member(object, "grid_by_page")) {
        for (const auto& [key, grid] : require_object(*v, "grid_by_page").items()) {
            // Keys that spell the same page, such as "1" and "+1", land on one map entry, and the
            // later one in the file wins.
            data.grid_by_page[page_key(key)] = PageGrid::from_dict(grid);
        }
    }
    if (const auto* v = member(object, "entries")) {
        if (!v->is_array()) {
            throw SidecarFormatError("entries: expected an array");
        }
        data.entries.reserve(v->size());
        for (const auto& entry : *v) {
            data.entries.push_back(DimEntry::from_dict(entry));
        }
    }
    // An explicit null counts as absent and leaves the text empty, the state that to_dict
    // expresses by omitting the member.
    if (const auto* v = member(object, "general_tolerance"); v != nullptr && !v->is_null()) {
        data.general_tolerance = read_text(*v, "general_tolerance");
    }
    return data;
}

} // namespace kestrona
