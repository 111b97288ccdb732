// The text form of a sidecar file.
#include "core/store/sidecar_text.h"

#include "core/common/json_document.h"

namespace kestrona {

std::string sidecar_to_text(const SidecarData& data) {
    // Invalid UTF-8 in a text (never produced by the program) becomes U+FFFD rather
    // than failing the whole save.
    return data.to_dict().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

SidecarData sidecar_from_text(std::string_view text) {
    nlohmann::ordered_json object;
    try {
        object = json_document::parse(text);
    } catch (const json_document::JsonDocumentError& e) {
        throw SidecarFormatError(e.what());
    }
    return SidecarData::from_dict(object);
}

} // namespace kestrona
