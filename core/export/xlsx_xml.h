// pugixml settings shared by the xlsx parts: parse flags that keep a part's text
// as it was (white space, comments, declaration, no attribute rewriting), local
// element names without namespace prefixes, and serialising a part back.
// Internal to core/export. Thread-safe; never throws.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace kestrona::xlsx_xml {

inline constexpr unsigned PARSE_FLAGS = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                        pugi::parse_declaration | pugi::parse_ws_pcdata | pugi::parse_pi |
                                        pugi::parse_comments | pugi::parse_doctype;

inline std::string_view local_name(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

// The document as raw XML; the declaration it was read with is kept.
inline std::string to_text(const pugi::xml_document& doc) {
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), size);
        }
    } writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

} // namespace kestrona::xlsx_xml
