// The text form of a sidecar file: UTF-8 JSON, two-space indentation, one member or
// element per line, non-ASCII as itself, doubles in their shortest round-trip form
// with a fraction or exponent (5.0, 1e-06), no final line break.
//
// Pure functions; thread-safe. sidecar_from_text throws SidecarFormatError for text
// that is not UTF-8 JSON or whose members have the wrong shape or type.
#pragma once

#include <string>
#include <string_view>

#include "core/store/sidecar_data.h"

namespace kestrona {

std::string sidecar_to_text(const SidecarData& data);
SidecarData sidecar_from_text(std::string_view text);

} // namespace kestrona
