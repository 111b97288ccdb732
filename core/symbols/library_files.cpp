// Lenient JSON, byte-exact whole-file writes and the writer lock of the symbol library.
#include "core/symbols/library_files.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/common/program_folders.h"

namespace kestrona::library_files {
namespace {

namespace fs = std::filesystem;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

constexpr std::uint8_t DECIMAL_SPELLING_SUBTYPE = 0x44;

// Builds the DOM like nlohmann's own parser, except that decimal numbers become
// binary values holding their spelling.
class SpellingSax {
public:
    explicit SpellingSax(Json& root) : dom_(root, false) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t, const Json::string_t& spelling) {
        Json::binary_t bytes(std::vector<std::uint8_t>(spelling.begin(), spelling.end()), DECIMAL_SPELLING_SUBTYPE);
        return dom_.binary(bytes);
    }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return dom_.start_object(n); }
    bool key(Json::string_t& k) { return dom_.key(k); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        failed_ = true;
        return false;
    }
    bool failed() const { return failed_ || dom_.is_errored(); }

private:
    DomParser dom_;
    bool failed_ = false;
};

bool is_decimal_spelling(const Json& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == DECIMAL_SPELLING_SUBTYPE;
}

std::string spelling_of(const Json& value) {
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// Turns spelled decimals back into numbers, for dumping.
Json restore_numbers(const Json& value) {
    if (is_decimal_spelling(value)) {
        return Json(value_number(value).value_or(0.0));
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [k, v] : value.items()) {
            out[k] = restore_numbers(v);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& v : value) {
            out.push_back(restore_numbers(v));
        }
        return out;
    }
    return value;
}

} // namespace

std::optional<Json> parse_json(const std::string& text) {
    Json root;
    SpellingSax sax(root);
    bool ok = false;
    try {
        ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok || sax.failed()) {
        return std::nullopt;
    }
    return root;
}

std::string value_text(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return "";
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    if (is_decimal_spelling(value)) {
        return spelling_of(value);
    }
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? std::to_string(value.get<Json::number_unsigned_t>())
                                          : std::to_string(value.get<Json::number_integer_t>());
    }
    return restore_numbers(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool value_truth(const Json& value) {
    if (value.is_null()) {
        return false;
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number() || is_decimal_spelling(value)) {
        return value_number(value).value_or(0.0) != 0.0;
    }
    if (value.is_string()) {
        return !value.get_ref<const std::string&>().empty();
    }
    return !value.empty(); // array, object
}

std::optional<double> value_number(const Json& value) {
    if (is_decimal_spelling(value)) {
        const std::string s = spelling_of(value);
        double out = 0.0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
        if (res.ec == std::errc::result_out_of_range) {
            return s.front() == '-' ? -HUGE_VAL : HUGE_VAL;
        }
        if (res.ec != std::errc()) {
            return std::nullopt;
        }
        return out;
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

std::string dump_json(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

std::optional<std::string> read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

void write_text_file(const fs::path& path, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ostringstream suffix;
    suffix << '.' << std::hash<std::thread::id>{}(std::this_thread::get_id()) % 100000 << '.' << counter++ << ".tmp";
    fs::path temporary = path;
    temporary += fs::path(suffix.str());
    {
        std::ofstream out(temporary, std::ios::binary); // line ends exactly as given (LF)
        out << text;
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + path_to_utf8(path));
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        // Some platforms refuse to rename over an existing file.
        fs::remove(path, ec);
        fs::rename(temporary, path, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw fs::filesystem_error("cannot replace file", path, ec);
        }
    }
}

std::recursive_mutex& writer_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::string format_local_time(std::time_t time) {
    static std::mutex localtime_mutex; // std::localtime shares one buffer
    std::tm parts{};
    {
        std::lock_guard<std::mutex> guard(localtime_mutex);
        if (const std::tm* local = std::localtime(&time)) {
            parts = *local;
        }
    }
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(buffer, n);
}

std::string format_local_time(fs::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    return format_local_time(std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system)));
}

} // namespace kestrona::library_files
