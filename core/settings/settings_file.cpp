// Loading and atomic saving of "settings.json".
#include "core/settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;

std::system_error save_error(std::error_code ec, const std::filesystem::path& path) {
    return std::system_error(ec, "无法保存设置文件「" + path_to_utf8(path) + "」");
}

std::error_code last_errno() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); }

// Writes `text` to `path` (created or truncated) and flushes it to disk.
void write_whole_file(const std::filesystem::path& path, const std::string& text) {
    errno = 0;
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"wb");
#else
    std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
    if (file == nullptr) {
        throw save_error(last_errno(), path);
    }
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = ok && std::fflush(file) == 0;
#ifdef _WIN32
    ok = ok && _commit(_fileno(file)) == 0;
#else
    ok = ok && ::fsync(fileno(file)) == 0;
#endif
    const std::error_code ec = last_errno();
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        throw save_error(ok ? last_errno() : ec, path);
    }
}

} // namespace

std::filesystem::path settings_path() { return app_dir() / SETTINGS_FILENAME; }

std::string settings_file_text(const AppSettings& settings) {
    return settings.to_dict().dump(2, ' ', false, Json::error_handler_t::replace);
}

AppSettings settings_from_text(const std::string& text) {
    try {
        return AppSettings::from_dict(Json::parse(text));
    } catch (const std::exception&) {
        return AppSettings{};
    }
}

AppSettings load_settings() {
    try {
        const auto path = settings_path();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            return AppSettings{};
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return AppSettings{};
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) {
            return AppSettings{};
        }
        return settings_from_text(buffer.str());
    } catch (const std::exception&) {
        return AppSettings{};
    }
}

std::filesystem::path save_settings(AppSettings& settings) {
    settings.version = SETTINGS_VERSION;
    const std::string text = settings_file_text(settings);
    const auto path = settings_path();
    auto tmp = path;
    tmp += ".tmp";
    try {
        write_whole_file(tmp, text);
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        if (ec) {
            throw save_error(ec, path);
        }
    } catch (...) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(tmp, ignored)) {
            std::filesystem::remove(tmp, ignored);
        }
        throw;
    }
    return path;
}

} // namespace kestrona
