// Kind of a dimension from the signs and words of its reading.
#include "core/boxes/dimension_kind.h"

#include <algorithm>
#include <map>
#include <regex>

#include "core/common/thread_objects.h"
#include "core/text/unicode_text.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool any_of(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return contains(text, p); });
}

// The patterns, compiled once.
bool matches(const std::string& text, const char* pattern) {
    auto& compiled = thread_object<std::map<const char*, std::regex>>();
    auto it = compiled.find(pattern);
    if (it == compiled.end()) {
        it = compiled.emplace(pattern, std::regex(pattern)).first;
    }
    return std::regex_search(text, it->second);
}

} // namespace

std::string dimension_kind(std::string_view reading, bool has_frame_dividers) {
    const std::string whole = ascii_upper(trim_unicode(reading));
    // A leading count ("8X", "4 x") says how many; the rest says what.
    static const std::regex leading_count("^[0-9]+\\s*[X×]\\s*(?=[^0-9 ])");
    const std::string text = std::regex_replace(whole, leading_count, "");
    // Geometric-tolerance characteristics and frame dividers.
    if (has_frame_dividers ||
        any_of(text, {"⌖", "⊥", "∥", "◎", "⌓", "⌒", "⏥", "▱", "⌭", "⌯", "↗", "⌰", "丨"})) {
        return "gdt-frame";
    }
    if (any_of(text, {"√", "▽"}) || matches(text, "^(RA|RZ)\\s*[0-9]")) {
        return "surface-finish";
    }
    const bool diameter = any_of(text, {"Ø", "ø", "φ", "⌀", "∅", "Φ"});
    const bool count = text != whole || matches(text, "^[0-9]+\\s*[X×-]\\s*[^0-9 ]") ||
                       matches(text, "\\s[0-9]+\\s*X$") || matches(text, "^[0-9]+\\s*X\\s");
    const bool depth = any_of(text, {"↧", "THRU", "DEEP", "贯穿", "深"});
    const bool thread = matches(text, "(^|[^A-Z])M[0-9]") || matches(text, "[0-9]-[0-9]+\\s*UN[CFE]");
    if (thread) {
        return count ? "hole-callout" : "thread";
    }
    if (diameter) {
        return count || depth ? "hole-callout" : "diameter";
    }
    if (matches(text, "(^|[^A-Z])R[0-9]")) {
        return "radius";
    }
    if (matches(text, "^C[0-9]") || matches(text, "[0-9]\\s*[X×]\\s*[0-9.,]+\\s*°")) {
        return "chamfer";
    }
    if (matches(text, "^[A-Z]\\s*=\\s*[0-9.,]+$")) {
        return "other";
    }
    if (contains(text, "°")) {
        return "angle";
    }
    // Words beyond limits (MAX, MIN) and units make a note.
    static const std::regex limits("MAX\\.?|MIN\\.?|REF|TYP\\.?");
    const std::string words = std::regex_replace(text, limits, "");
    if (matches(words, "[A-Z]{2,}") || matches(words, "=")) {
        return "note";
    }
    return "linear";
}

} // namespace kestrona
