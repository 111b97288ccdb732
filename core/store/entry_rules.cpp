// The row rules: persistable texts, saved entries and the zone display.
#include "core/store/entry_rules.h"

#include "core/geometry/recognition_outcome.h"
#include "core/text/unicode_text.h"

namespace kestrona {

// Decides which rows count as saved and how a zone is shown. Texts are trimmed before they are
// tested, so a padded placeholder is still caught, but one inside a longer text is not.
// saved_entries filters by the same rule and leaves its input untouched.
bool is_blank_text(std::string_view text) {
    return trim_white_space(text).empty();
}

bool is_placeholder_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    return trimmed == RECOGNIZING_TEXT || trimmed == NOT_RECOGNIZED;
}

bool is_persistable_text(std::string_view text) {
    return !is_blank_text(text) && !is_placeholder_text(text);
}

std::vector<DimEntry> saved_entries(const std::vector<DimEntry>& entries) {
    std::vector<DimEntry> out;
    for (const DimEntry& entry : entries) {
        if (is_persistable_text(entry.text)) {
            out.push_back(entry);
        }
    }
    return out;
}

std::string zone_display(const DimEntry& entry) {
    // Pages count from zero: page 2 with zone "B4" shows as "P3-B4", page 0 as "B4".
    const std::string display =
        entry.page <= 0 ? entry.zone : "P" + std::to_string(entry.page + 1) + "-" + entry.zone;
    return std::string(trim_white_space(display));
}

} // namespace kestrona
