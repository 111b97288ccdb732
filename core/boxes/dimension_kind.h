// The kind of a found dimension, from its reading: linear, diameter, radius, angle,
// thread, hole-callout, chamfer, gdt-frame, surface-finish, note or other.
//
// Pure; safe from any thread; never throws.
#pragma once

#include <string>
#include <string_view>

namespace kestrona {

// The kind names, as the sheet lists and `kestrona-cli sheet` write them.
inline constexpr const char* DIMENSION_KINDS[] = {"linear",         "diameter",     "radius",  "angle",
                                                  "thread",         "hole-callout", "chamfer", "gdt-frame",
                                                  "surface-finish", "note",         "other"};

// `has_frame_dividers`: the reading holds tolerance-frame cell dividers.
std::string dimension_kind(std::string_view reading, bool has_frame_dividers);

} // namespace kestrona
