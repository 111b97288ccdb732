// The settings table: one row per key of "settings.json", in the file's key order,
// each naming its member of AppSettings and how a stored value is read and written.
// AppSettings::from_dict and to_dict walk it; the descriptors it is built from
// (core/settings/app_settings.h) hold the keys, defaults and bounds.
//
// Immutable after start-up; safe from any thread.
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/settings/app_settings.h"

namespace kestrona {

struct SettingRow {
    std::string_view key;
    // Sets the member from the stored object; `value` is the key's value, nullptr
    // when the key is missing (most rows then keep the default).
    void (*read)(const nlohmann::ordered_json* value, const nlohmann::ordered_json& object,
                 AppSettings& settings);
    // The member as stored.
    nlohmann::ordered_json (*write)(const AppSettings& settings);
};

// Every setting, in the key order of the file.
const std::vector<SettingRow>& settings_table();

} // namespace kestrona
