// Lenient JSON, byte-exact whole-file writes and the writer lock of the symbol library.
#include "core/symbols/library_files.h"

#include <charconv>
#include <cmath>
#include <chrono>

#include "core/common/atomic_file.h"
#include "core/common/file_read.h"
#include "core/common/json_document.h"
#include "core/common/program_folders.h"

namespace kestrona::library_files {
namespace {

namespace fs = std::filesystem;

// Gives the symbol library its JSON values, whole-file access, writer lock and time stamps.
// parse_json stores a decimal as a binary value tagged with a subtype that holds its original
// characters; the value functions recognise the tag and return the text or the number. When a
// container is turned into text, such values first become ordinary numbers again. File writes go
// through the atomic writer but do not take the lock themselves, so callers hold writer_mutex
// around them.
bool is_decimal_spelling(const Json& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == json_document::DECIMAL_SPELLING_SUBTYPE;
}

// Call it only after is_decimal_spelling has said yes: get_binary throws for values of another
// type.
std::string spelling_of(const Json& value) {
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// Turns spelled decimals back into numbers, for dumping.
Json restore_numbers(const Json& value) {
    if (is_decimal_spelling(value)) {
        return Json(value_number(value).value_or(0.0));
    }
    // Decimals can sit at any depth, so containers are rebuilt member by member. This is where the
    // spelling is lost: an array holding 1.50 is written as [1.5], while a lone 1.50 keeps its
    // zero in value_text.
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [k, v] : value.items()) {
            json_document::append_member(out, k, restore_numbers(v)); // keys of one object are unique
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
    json_document::ParseOptions options;
    // Without this option 1.50 would arrive as a double and could no longer be told from 1.5.
    options.keep_decimal_spelling = true;
    return json_document::try_parse(text, options);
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
        // The unsigned case is separate because a value above the signed 64-bit maximum would come
        // out negative through the signed type.
        return value.is_number_unsigned() ? std::to_string(value.get<Json::number_unsigned_t>())
                                          : std::to_string(value.get<Json::number_integer_t>());
    }
    // Indent -1 gives compact output, and the replace handler substitutes invalid UTF-8 instead of
    // throwing.
    return restore_numbers(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool value_truth(const Json& value) {
    if (value.is_null()) {
        return false;
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // Spelled decimals must be caught here: the library's empty() is false for a binary value, so
    // 0.00 would otherwise count as true.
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
        // from_chars ignores the program's locale, so the decimal separator is "." everywhere.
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

std::string dump_json(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> read_text_file(const fs::path& path) {
    FileRead file = read_regular_file(path);
    if (!file.ok()) {
        return std::nullopt;
    }
    // The content is a member of a local object, which a return does not move by itself; without
    // std::move the whole file text would be copied.
    return std::move(file.content);
}

void write_text_file(const fs::path& path, const std::string& text) {
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    // The same bytes on every platform: LF line ends, as the files' readers and
    // other tools expect (Windows editors read LF files fine).
    write_file_atomically(path, text);
}

// Created on first use, which the language makes thread-safe. It is recursive because
// save_library_config calls sync_config_ini while already holding it.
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
            // The copy is taken under the lock because the next localtime call overwrites the
            // shared buffer.
            parts = *local;
        }
    }
    char buffer[64];
    // A four-digit year makes 19 characters, well within the buffer; n leaves out the closing zero
    // byte.
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(buffer, n);
}

std::string format_local_time(fs::file_time_type time) {
    // File times may count from another epoch than the system clock, so they are converted before
    // to_time_t. The cast after it is needed where file times have a finer unit than the system
    // clock.
    const auto system = std::chrono::file_clock::to_sys(time);
    return format_local_time(std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system)));
}

} // namespace kestrona::library_files
