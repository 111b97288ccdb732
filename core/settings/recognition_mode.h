// The reading mode of the recognition: 增强 ("enhanced", reads real CAD exports as a
// person does) or 标准 ("strict", the plain rules only). Stored in the settings'
// `extra` object under "recognition_mode", so the settings file keeps its layout;
// an absent or unknown value means enhanced.
// Pure functions; thread-safe as any value; never throw.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/settings/app_settings.h"

namespace kestrona {

enum class RecognitionMode { Enhanced, Strict };

inline constexpr std::string_view RECOGNITION_MODE_KEY = "recognition_mode";
inline constexpr std::string_view RECOGNITION_MODE_ENHANCED = "enhanced";
inline constexpr std::string_view RECOGNITION_MODE_STRICT = "strict";
inline constexpr RecognitionMode DEFAULT_RECOGNITION_MODE = RecognitionMode::Enhanced;

inline constexpr std::array<ChoiceLabel, 2> RECOGNITION_MODE_LABELS{{
    {RECOGNITION_MODE_ENHANCED, "增强"},
    {RECOGNITION_MODE_STRICT, "标准"},
}};

// "enhanced" / "strict".
std::string_view recognition_mode_key(RecognitionMode mode);
// A stored or typed value (trimmed, ASCII case ignored); none when it names no mode.
std::optional<RecognitionMode> parse_recognition_mode(std::string_view text);

// The mode of `settings.extra["recognition_mode"]`; absent, not a text or unknown
// gives DEFAULT_RECOGNITION_MODE.
RecognitionMode recognition_mode(const AppSettings& settings);
// Writes the mode's key into `settings.extra` (an `extra` that is no object becomes one).
void set_recognition_mode(AppSettings& settings, RecognitionMode mode);

} // namespace kestrona
