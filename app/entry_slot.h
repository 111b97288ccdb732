// EntrySlot: one row of the result table, a DimEntry with its kind.
// "data" is a real or pending dimension row, "inserted" a row the user inserted in
// the middle (empty until a box or an edit fills it), "padding" one of the grey
// empty rows that always end the table. Row indices count every slot, padding
// included. Plain mutable value; copying a slot copies all nine entry fields.
#pragma once

#include <string>

#include "core/store/dim_entry.h"

namespace kestrona {

inline constexpr const char* KIND_DATA = "data";
inline constexpr const char* KIND_INSERTED = "inserted";
inline constexpr const char* KIND_PADDING = "padding";

struct EntrySlot {
    DimEntry entry;
    std::string kind = KIND_DATA;

    bool is_data() const { return kind == KIND_DATA; }
    bool is_inserted() const { return kind == KIND_INSERTED; }
    bool is_padding() const { return kind == KIND_PADDING; }

    bool operator==(const EntrySlot&) const = default;
};

// The entry of a row without content: page 0, zone "", text "", no box.
inline DimEntry empty_entry() {
    DimEntry entry;
    entry.page = 0;
    entry.zone.clear();
    entry.text.clear();
    return entry;
}

} // namespace kestrona
