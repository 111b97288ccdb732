// Reading JSON documents that come from disk (sidecars, settings, the symbol
// library's files): nesting is refused beyond a fixed depth, so a hostile file can
// never exhaust the stack of a reader, and objects are built in time linear in
// their size while keeping their members in file order (nlohmann's ordered_json
// looks keys up linearly, which makes its own parser quadratic for big objects).
// A key that occurs twice keeps its first place and takes the later value, as
// nlohmann's parser does.
//
// Pure functions; thread-safe. parse throws JsonDocumentError for text that is not
// JSON (invalid UTF-8 in strings included) or is nested too deep.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrona::json_document {

using Json = nlohmann::ordered_json;

// Objects and arrays nested deeper than this are refused.
inline constexpr int MAX_JSON_DEPTH = 64;
// Subtype of the binary values that hold a decimal number's spelling.
inline constexpr std::uint8_t DECIMAL_SPELLING_SUBTYPE = 0x44;

struct ParseOptions {
    int max_depth = MAX_JSON_DEPTH;
    // Decimal numbers become binary values (subtype DECIMAL_SPELLING_SUBTYPE) holding
    // their spelling, so that "1.50" can be read back as it was written.
    bool keep_decimal_spelling = false;
};

class JsonDocumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

Json parse(std::string_view text, const ParseOptions& options = {});
std::optional<Json> try_parse(std::string_view text, const ParseOptions& options = {});

// Appends a member that `object` does not hold yet, without searching for it (the
// caller knows the key is new: it comes from a map or from a parsed object).
void append_member(Json& object, std::string key, Json value);

} // namespace kestrona::json_document
