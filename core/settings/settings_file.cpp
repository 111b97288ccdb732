// Loading and atomic saving of "settings.json".
#include "core/settings/settings_file.h"

#include <system_error>

#include "core/common/atomic_file.h"
#include "core/common/file_read.h"
#include "core/common/json_document.h"
#include "core/common/program_folders.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;

std::system_error save_error(std::error_code ec, const std::filesystem::path& path) {
    return std::system_error(ec, "无法保存设置文件「" + path_to_utf8(path) + "」");
}

} // namespace

std::filesystem::path settings_path() {
    return app_dir() / SETTINGS_FILENAME;
}

std::string settings_file_text(const AppSettings& settings) {
    // The `replace` handler turns invalid UTF-8 into replacement characters where the default
    // handler would throw, so one bad byte in a text setting does not prevent saving. The `false`
    // keeps non-ASCII characters unescaped.
    return settings.to_dict().dump(2, ' ', false, Json::error_handler_t::replace);
}

// Parse errors and `SettingsFormatError` end in the same catch. The result is either the record as
// loaded or one with all defaults, never a mix left by an interrupted read.
AppSettings settings_from_text(const std::string& text) {
    try {
        return AppSettings::from_dict(json_document::parse(text));
    } catch (const std::exception&) {
        return AppSettings{};
    }
}

AppSettings load_settings() {
    try {
        const FileRead file = read_regular_file(settings_path());
        return file.ok() ? settings_from_text(file.content) : AppSettings{};
    } catch (const std::exception&) {
        return AppSettings{};
    }
}

std::filesystem::path save_settings(AppSettings& settings) {
    // This changes the caller's record before anything is written, so the new version number stays
    // in it even when saving fails.
    settings.version = SETTINGS_VERSION;
    const std::string text = settings_file_text(settings);
    const auto path = settings_path();
    try {
        write_file_atomically(path, text, AtomicWriteOptions{".tmp"});
    } catch (const std::filesystem::filesystem_error& e) {
        // Rethrown with the same error code but with a message that names the settings file.
        throw save_error(e.code(), path);
    }
    return path;
}

} // namespace kestrona
