// PageGrid: validity and its sidecar object.
#include "core/store/page_grid.h"

#include "core/common/json_document.h"
#include "core/store/json_read.h"

namespace kestrona {

using namespace store_json;

namespace {

Json numbers_to_json(const InsertionOrderedMap<double>& map) {
    Json object = Json::object();
    for (const auto& [key, value] : map) {
        json_document::append_member(object, key, value);
    }
    return object;
}

Json boxes_to_json(const InsertionOrderedMap<GridBox>& map) {
    Json object = Json::object();
    for (const auto& [key, box] : map) {
        json_document::append_member(object, key, box_to_json(box));
    }
    return object;
}

InsertionOrderedMap<double> numbers_from_json(const Json& object, const char* what) {
    InsertionOrderedMap<double> map;
    if (const auto* v = member(object, what)) {
        for (const auto& [key, value] : require_object(*v, what).items()) {
            map.append_new(key, read_double(value, what));
        }
    }
    return map;
}

// Members that are not arrays of at least four items are dropped silently; an
// array of the right length with a non-number among its first four items is damage.
InsertionOrderedMap<GridBox> boxes_from_json(const Json& object, const char* what) {
    InsertionOrderedMap<GridBox> map;
    if (const auto* v = member(object, what)) {
        for (const auto& [key, value] : require_object(*v, what).items()) {
            if (value.is_array() && value.size() >= 4) {
                map.append_new(key, read_box(value, what));
            }
        }
    }
    return map;
}

std::vector<double> edges_from_json(const Json& object, const char* what) {
    std::vector<double> edges;
    if (const auto* v = member(object, what)) {
        if (!v->is_array()) {
            throw SidecarFormatError(std::string(what) + " is not an array");
        }
        for (const auto& value : *v) {
            edges.push_back(read_double(value, what));
        }
    }
    return edges;
}

} // namespace

bool PageGrid::is_valid() const {
    return !rows.empty() && !cols.empty() && !row_boxes.empty() && !col_boxes.empty();
}

bool PageGrid::empty() const {
    return rows.empty() && cols.empty() && row_boxes.empty() && col_boxes.empty();
}

nlohmann::ordered_json PageGrid::to_dict() const {
    Json object = Json::object();
    object["rows"] = numbers_to_json(rows);
    object["cols"] = numbers_to_json(cols);
    if (!row_boxes.empty()) {
        object["row_boxes"] = boxes_to_json(row_boxes);
    }
    if (!col_boxes.empty()) {
        object["col_boxes"] = boxes_to_json(col_boxes);
    }
    if (letters_across) {
        object["letters_across"] = true;
    }
    if (!row_edges.empty()) {
        object["row_edges"] = row_edges;
    }
    if (!col_edges.empty()) {
        object["col_edges"] = col_edges;
    }
    return object;
}

PageGrid PageGrid::from_dict(const nlohmann::ordered_json& object) {
    PageGrid grid;
    // Like the other readers of this format, a null or empty value means no grid.
    const bool blank = object.is_null() || ((object.is_object() || object.is_array()) && object.empty()) ||
                       (object.is_string() && object.get_ref<const std::string&>().empty());
    if (blank) {
        return grid;
    }
    require_object(object, "grid");
    grid.rows = numbers_from_json(object, "rows");
    grid.cols = numbers_from_json(object, "cols");
    grid.row_boxes = boxes_from_json(object, "row_boxes");
    grid.col_boxes = boxes_from_json(object, "col_boxes");
    const auto across = object.find("letters_across");
    grid.letters_across = across != object.end() && across->is_boolean() && across->get<bool>();
    grid.row_edges = edges_from_json(object, "row_edges");
    grid.col_edges = edges_from_json(object, "col_edges");
    return grid;
}

} // namespace kestrona
