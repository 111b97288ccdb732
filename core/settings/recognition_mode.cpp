// The reading-mode setting kept in AppSettings::extra.
#include "core/settings/recognition_mode.h"

#include "core/text/unicode_text.h"

namespace kestrona {

std::string_view recognition_mode_key(RecognitionMode mode) {
    return mode == RecognitionMode::Strict ? RECOGNITION_MODE_STRICT : RECOGNITION_MODE_ENHANCED;
}

// " Strict " is read as `Strict`. Text that names no mode gives nullopt and not the default, so
// the caller decides what to fall back to.
std::optional<RecognitionMode> parse_recognition_mode(std::string_view text) {
    const std::string key = ascii_lower(trim_white_space(text));
    if (key == RECOGNITION_MODE_ENHANCED) {
        return RecognitionMode::Enhanced;
    }
    if (key == RECOGNITION_MODE_STRICT) {
        return RecognitionMode::Strict;
    }
    return std::nullopt;
}

RecognitionMode recognition_mode(const AppSettings& settings) {
    if (!settings.extra.is_object()) {
        return DEFAULT_RECOGNITION_MODE;
    }
    const auto it = settings.extra.find(std::string(RECOGNITION_MODE_KEY));
    // The type has to be tested before `get_ref`, which throws when the value is not a string.
    if (it == settings.extra.end() || !it->is_string()) {
        return DEFAULT_RECOGNITION_MODE;
    }
    return parse_recognition_mode(it->get_ref<const std::string&>()).value_or(DEFAULT_RECOGNITION_MODE);
}

void set_recognition_mode(AppSettings& settings, RecognitionMode mode) {
    // Indexing an array, a number or a text by key would throw, so such a value is replaced by an
    // empty object first. When `extra` is already an object, its other members stay as they are.
    if (!settings.extra.is_object()) {
        settings.extra = nlohmann::ordered_json::object();
    }
    settings.extra[std::string(RECOGNITION_MODE_KEY)] = std::string(recognition_mode_key(mode));
}

} // namespace kestrona
