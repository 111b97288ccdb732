// Notes that state a toleranced value: the text test and the line's next cluster.
#include "core/recognition/toleranced_notes.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/geometry/reading_geometry.h"
#include "core/recognition/orientation.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool is_sign(char32_t c) {
    return c == U'+' || c == U'-' || c == U'−';
}

// The cluster's box turned to read at 0° about the page origin: [start, end] along
// the lettering, its baseline middle across, and its height.
struct AlongLine {
    double start = 0.0;
    double end = 0.0;
    double middle = 0.0;
    double height = 0.0;
};

AlongLine along_line(const ClusterOutcome& c, double angle) {
    const Vec2 centre = rotate_point(Vec2{c.box_cx, c.box_cy}, 0.0, 0.0, -angle);
    return AlongLine{centre.x - c.box_w / 2.0, centre.x + c.box_w / 2.0, centre.y, c.box_h};
}

// A number "digits [. or , digits]" must end right before `at` (skipping blanks).
bool number_ends_before(const std::u32string& s, std::size_t at) {
    while (at > 0 && s[at - 1] == U' ') {
        --at;
    }
    return at > 0 && is_digit(s[at - 1]);
}

// A number starts at `at` or after an optional sign and blanks.
bool number_starts_at(const std::u32string& s, std::size_t at) {
    while (at < s.size() && (s[at] == U' ' || is_sign(s[at]))) {
        ++at;
    }
    return at < s.size() && is_digit(s[at]);
}

} // namespace

bool states_tolerance(std::string_view text) {
    const std::u32string s = utf8_to_u32(text);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'±') {
            // "3.3±0.5" or "105°±3°": a number (maybe with its unit sign) before it.
            std::size_t before = i;
            while (before > 0 && (s[before - 1] == U'°' || s[before - 1] == U'′' || s[before - 1] == U'″')) {
                --before;
            }
            if (number_ends_before(s, before) && number_starts_at(s, i + 1)) {
                return true;
            }
        }
        if (s[i] == U'(' && number_ends_before(s, i) && i + 1 < s.size() && is_sign(s[i + 1])) {
            const std::size_t comma = s.find(U',', i + 1);
            const std::size_t close = s.find(U')', i + 1);
            // "(+0.1,-0.2)": two deviations; a decimal comma inside a deviation is
            // followed by a digit, the separator by a sign or a lone 0.
            for (std::size_t at = comma; at != std::u32string::npos && at < close;
                 at = s.find(U',', at + 1)) {
                if (number_starts_at(s, at + 1) && (is_sign(s[at + 1]) || s[at + 1] == U'0')) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool on_toleranced_line(const ClusterOutcome& cluster, const std::vector<ClusterOutcome>& clusters) {
    if (states_tolerance(cluster.text)) {
        return true;
    }
    const std::u32string own = utf8_to_u32(cluster.text);
    if (!number_ends_before(own, own.size())) {
        return false;
    }
    const AlongLine here = along_line(cluster, cluster.angle);
    const ClusterOutcome* next = nullptr;
    double next_start = std::numeric_limits<double>::infinity();
    for (const ClusterOutcome& other : clusters) {
        if (&other == &cluster || angle_diff(other.angle, cluster.angle) > ANGLE_TOL_DEG) {
            continue;
        }
        const AlongLine there = along_line(other, cluster.angle);
        const double height = std::max(here.height, there.height);
        if (std::abs(there.middle - here.middle) > 0.5 * height || there.start < here.end - 0.25 * height ||
            there.start > here.end + 2.0 * height) {
            continue;
        }
        if (there.start < next_start) {
            next_start = there.start;
            next = &other;
        }
    }
    if (next == nullptr) {
        return false;
    }
    const std::u32string following = utf8_to_u32(next->text);
    const std::size_t first = following.find_first_not_of(U' ');
    if (first == std::u32string::npos || is_digit(following[first])) {
        return false;
    }
    // The number and what follows it read as one: "105" + "°±3°".
    return states_tolerance(cluster.text + next->text);
}

} // namespace kestrona
