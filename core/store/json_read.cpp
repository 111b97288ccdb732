// Strict readers of single JSON values for the sidecar records.
#include "core/store/json_read.h"

#include <cmath>
#include <limits>

#include "core/store/format_error.h"

namespace kestrona::store_json {
namespace {

// Converts single JSON values to C++ values and back, and ends in a SidecarFormatError when a
// value has the wrong type or range. The readers test the type before they extract anything,
// because the JSON library converts between number types without complaint. The name passed along
// serves only as the label in the error text. Boxes are read number by number through the reader
// for doubles, so they reject the same values.
[[noreturn]] void fail(const char* what, const char* expected) {
    throw SidecarFormatError(std::string(what) + ": expected " + expected);
}

} // namespace

int read_int(const Json& value, const char* what) {
    constexpr auto lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr auto hi = static_cast<double>(std::numeric_limits<int>::max());
    // Unsigned values go first because is_number_integer is true for them as well. Read as int64,
    // 18446744073709551615 would become -1 and pass the range check below.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            fail(what, "an integer in range");
        }
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            fail(what, "an integer in range");
        }
        return static_cast<int>(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // 3.0 is accepted as 3, while 3.5 is rejected. The range test must come before the cast,
        // since converting an out-of-range double to int is undefined behaviour.
        if (!std::isfinite(v) || v != std::trunc(v) || v < lo || v > hi) {
            fail(what, "an integer");
        }
        return static_cast<int>(v);
    }
    fail(what, "an integer");
}

double read_double(const Json& value, const char* what) {
    if (!value.is_number()) {
        fail(what, "a number");
    }
    const double v = value.get<double>();
    if (!std::isfinite(v)) {
        fail(what, "a finite number");
    }
    return v;
}

std::string read_text(const Json& value, const char* what) {
    if (!value.is_string()) {
        fail(what, "a text");
    }
    return value.get<std::string>();
}

std::array<double, 4> read_box(const Json& value, const char* what) {
    // Extra items are tolerated and never read: an array of five gives a box of its first four.
    if (!value.is_array() || value.size() < 4) {
        fail(what, "an array of four numbers");
    }
    std::array<double, 4> box{};
    for (std::size_t i = 0; i < 4; ++i) {
        box[i] = read_double(value[i], what);
    }
    return box;
}

const Json& require_object(const Json& value, const char* what) {
    if (!value.is_object()) {
        fail(what, "an object");
    }
    // Returns the argument itself, not a copy, so the result is valid only as long as the caller's
    // value.
    return value;
}

Json box_to_json(const std::array<double, 4>& box) {
    Json array = Json::array();
    for (double v : box) {
        array.push_back(v);
    }
    return array;
}

} // namespace kestrona::store_json
