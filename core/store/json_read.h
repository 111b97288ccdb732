// Strict readers of single JSON values for the sidecar records: each returns the
// value or throws SidecarFormatError naming the member. Internal to core/store.
#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrona::store_json {

using Json = nlohmann::ordered_json;

// An integer: a JSON integer, or a float with an integral value, within int range.
int read_int(const Json& value, const char* what);
// A finite JSON number.
double read_double(const Json& value, const char* what);
// A JSON string.
std::string read_text(const Json& value, const char* what);
// The first four items of an array of at least four numbers.
std::array<double, 4> read_box(const Json& value, const char* what);
// A JSON object (throws otherwise).
const Json& require_object(const Json& value, const char* what);
// An array of four doubles.
Json box_to_json(const std::array<double, 4>& box);

// The member `key` of an object, or nullptr when absent.
inline const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace kestrona::store_json
