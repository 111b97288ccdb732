// The whole-page numbering order kept in AppSettings::extra.
#include "core/settings/sheet_numbering.h"

#include "core/text/unicode_text.h"

namespace kestrona {

// Returns none for unknown text rather than the default, so the caller picks the fallback. "
// Clockwise " parses as Clockwise.
std::optional<SheetNumbering> parse_sheet_numbering(std::string_view text) {
    const std::string key = ascii_lower(trim_white_space(text));
    if (key == SHEET_NUMBERING_BY_ZONE) {
        return SheetNumbering::ByZone;
    }
    if (key == SHEET_NUMBERING_CLOCKWISE) {
        return SheetNumbering::Clockwise;
    }
    return std::nullopt;
}

std::string_view sheet_numbering_key(SheetNumbering numbering) {
    // Any value but Clockwise is written as the zone key.
    return numbering == SheetNumbering::Clockwise ? SHEET_NUMBERING_CLOCKWISE : SHEET_NUMBERING_BY_ZONE;
}

SheetNumbering sheet_numbering(const AppSettings& settings) {
    if (!settings.extra.is_object()) {
        return SheetNumbering::ByZone;
    }
    const auto it = settings.extra.find(std::string(SHEET_NUMBERING_KEY));
    if (it == settings.extra.end() || !it->is_string()) {
        return SheetNumbering::ByZone;
    }
    // An unknown stored text falls back here; the setting itself is not rewritten.
    return parse_sheet_numbering(it->get_ref<const std::string&>()).value_or(SheetNumbering::ByZone);
}

void set_sheet_numbering(AppSettings& settings, SheetNumbering numbering) {
    // Indexing a text, number or array by key throws, so such an `extra` is replaced and its old
    // value lost. An existing object keeps its other keys.
    if (!settings.extra.is_object()) {
        settings.extra = nlohmann::ordered_json::object();
    }
    settings.extra[std::string(SHEET_NUMBERING_KEY)] = std::string(sheet_numbering_key(numbering));
}

} // namespace kestrona
