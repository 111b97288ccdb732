// Shared plumbing of the symbol library's files (internal to core/symbols): lenient
// JSON reading that keeps the spelling of decimal numbers, JSON values read as text,
// whole-file text writes through the program's atomic writer, the process-wide
// lock that serialises writers, and local time stamps.
//
// Thread safety: all functions are safe from any thread. Throws: write_text_file throws
// std::filesystem::filesystem_error (AtomicWriteError) on I/O failure; read_text_file
// and the JSON helpers never throw.
#pragma once

#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrona::library_files {

using Json = nlohmann::ordered_json;

// Parses JSON text; none when it is not valid JSON or nested deeper than
// json_document::MAX_JSON_DEPTH. Decimal numbers are kept as
// their spelling (a binary value, which JSON text itself never produces), so that
// value_text gives "1.50" for 1.50.
std::optional<Json> parse_json(const std::string& text);

// A value read as text: strings as they are, null "", booleans "true"/"false",
// numbers in their JSON spelling, arrays and objects as compact JSON.
std::string value_text(const Json& value);
// Truth value: false for null, false, 0, "", [] and {}; true otherwise.
bool value_truth(const Json& value);
// A number (integers and decimals, decimal spellings included); none otherwise.
std::optional<double> value_number(const Json& value);

// Two-space indented JSON, non-ASCII characters as themselves.
std::string dump_json(const Json& value);

// Whole file as bytes; none when it is missing, no regular file (a FIFO never
// blocks) or cannot be read.
std::optional<std::string> read_text_file(const std::filesystem::path& path);
// Writes text in text mode (platform line ends) to a temporary file beside `path`,
// then renames it over `path`. Creates missing parent folders.
void write_text_file(const std::filesystem::path& path, const std::string& text);

// Held by every writer of the library's files (configuration save and build).
std::recursive_mutex& writer_mutex();

// "%Y-%m-%d %H:%M:%S" in local time.
std::string format_local_time(std::time_t time);
std::string format_local_time(std::filesystem::file_time_type time);

} // namespace kestrona::library_files
