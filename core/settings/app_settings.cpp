// AppSettings: the record's dictionary form and its loading rules.
#include "core/settings/app_settings.h"

#include "core/settings/settings_table.h"
#include "core/settings/settings_values.h"
#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;
using namespace settings_values;

// The pointer refers into `object`, so it holds only while that object lives and is not changed. A
// key stored as JSON null gives a non-null pointer, which is why the caller tests for both.
const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A cell reference member of a stored slot, as text; absent or empty gives "".
std::string slot_member_text(const Json& slot, const char* key) {
    const Json* value = member(slot, key);
    if (value == nullptr || value->is_null()) {
        return {};
    }
    if (value->is_string()) {
        return std::string(trim_white_space(value->get_ref<const std::string&>()));
    }
    // A value that is not a string keeps its JSON spelling, so a stored number 12 becomes "12".
    return std::string(trim_white_space(value->dump()));
}

} // namespace

const ExportCellMap& default_export_cell_map() {
    // Built on the first call, so the header's inline reference and the record's member default
    // can use it during static initialisation, whatever the order of the translation units.
    static const ExportCellMap map = [] {
        ExportCellMap slots(EXPORT_SLOT_COUNT);
        slots[0].text = "D2";
        slots[1].text = "D4";
        slots[1].zone = "B4";
        return slots;
    }();
    return map;
}

ExportCellMap normalize_export_cell_map(const Json& value) {
    if (!value.is_array()) {
        return default_export_cell_map();
    }
    // Slots start empty, not at the defaults: an array of two objects leaves slots 3 to 5 empty,
    // an empty array leaves all five empty, and elements past the fifth are ignored.
    ExportCellMap map(EXPORT_SLOT_COUNT);
    for (size_t i = 0; i < map.size() && i < value.size(); ++i) {
        const Json& slot = value[i];
        if (slot.is_object()) {
            for (const auto& column : EXPORT_SLOT_COLUMNS) {
                map[i].*column.member = slot_member_text(slot, std::string(column.key).c_str());
            }
        }
    }
    return map;
}

Json AppSettings::to_dict() const {
    Json out = Json::object();
    for (const SettingRow& row : settings_table()) {
        // ordered_json keeps insertion order, so the order of the table's rows becomes the key
        // order of the output.
        out[std::string(row.key)] = row.write(*this);
    }
    return out;
}

AppSettings AppSettings::from_dict(const Json& object) {
    if (!object.is_object()) {
        throw SettingsFormatError("settings are not a JSON object");
    }
    AppSettings s;
    for (const SettingRow& row : settings_table()) {
        const auto it = object.find(std::string(row.key));
        // Rows run for absent keys too, with a null pointer, so each row's reader must handle a
        // missing value itself.
        row.read(it == object.end() ? nullptr : &*it, object, s);
    }
    return s;
}

std::string AppSettings::clarity_label() const {
    for (const auto& label : CLARITY_LABELS) {
        if (clarity == label.key) {
            return std::string(label.label);
        }
    }
    return clarity;
}

RenderLimits AppSettings::render_limits() const {
    const ClarityPreset* chosen = &CLARITY_PRESETS.back(); // "ultra"
    for (const auto& preset : CLARITY_PRESETS) {
        if (preset.key == clarity) {
            chosen = &preset;
        }
    }
    return RenderLimits{chosen->min_render_scale, chosen->max_render_scale, chosen->max_render_megapixels};
}

std::string AppSettings::recognition_charset_for_match() const {
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    return kestrona::recognition_charset_for_match(recognition_charset);
}

// ---- Text normalisations ------------------------------------------------------------

namespace {

// Dropping single bytes cannot split a UTF-8 character, since multi-byte sequences never contain
// the line feed byte.
std::string without_line_feeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string store_recognition_charset(std::string_view value) {
    std::string unified = unify_line_breaks(value);
    // Only the test uses the flattened copy; the returned text keeps its line feeds.
    if (trim_white_space(without_line_feeds(unified)).empty()) {
        return std::string(RECOGNITION_CHARSET.fallback);
    }
    return unified;
}

std::string store_recognition_charset(const Json& value) {
    if (value.is_null()) {
        return store_recognition_charset(std::string_view());
    }
    if (!value.is_string()) {
        return std::string(RECOGNITION_CHARSET.fallback);
    }
    return store_recognition_charset(std::string_view(value.get_ref<const std::string&>()));
}

std::string recognition_charset_for_match(std::string_view value) {
    // Kept in a named string because `trimmed` is only a view into it.
    const std::string flat = without_line_feeds(unify_line_breaks(value));
    const std::string_view trimmed = trim_white_space(flat);
    if (trimmed.empty()) {
        return std::string(RECOGNITION_CHARSET.fallback);
    }
    return std::string(trimmed);
}

std::string store_filter_text_exact_patterns(std::string_view value) {
    return unify_line_breaks(value);
}

std::string store_filter_text_exact_patterns(const Json& value) {
    // Null and other non-texts give an empty text here, not the setting's fallback as the charset
    // does.
    if (!value.is_string()) {
        return {};
    }
    return store_filter_text_exact_patterns(std::string_view(value.get_ref<const std::string&>()));
}

std::string filter_text_exact_patterns_for_edit(std::string_view value) {
    const std::string unified = unify_line_breaks(value);
    // A single line feed, even a trailing one, marks the multi-line form, so semicolons within its
    // lines stay: "J;K\nA-A" comes back as it is.
    if (unified.find('\n') != std::string::npos) {
        return unified;
    }
    if (is_blank(unified)) {
        return {};
    }
    static constexpr std::string_view FULL_WIDTH_SEMICOLON = "；";
    std::string text;
    for (size_t pos = 0; pos < unified.size();) {
        // The full-width semicolon takes several bytes, so it is compared and skipped as a whole.
        if (unified.compare(pos, FULL_WIDTH_SEMICOLON.size(), FULL_WIDTH_SEMICOLON) == 0) {
            text.push_back(';');
            pos += FULL_WIDTH_SEMICOLON.size();
        } else {
            text.push_back(unified[pos++]);
        }
    }
    std::string out;
    size_t start = 0;
    // With `<=` an empty rest after a final ";" is still visited and dropped. "J; K;;L" has length
    // 7 and gives "J", "K", an empty part and "L", joined as "J\nK\nL"; the last part sets `start`
    // to 8, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view part = trim_white_space(std::string_view(text).substr(start, end - start));
        if (!part.empty()) {
            if (!out.empty()) {
                out.push_back('\n');
            }
            out.append(part);
        }
        start = end + 1;
    }
    return out;
}

} // namespace kestrona
