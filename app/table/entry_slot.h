// EntrySlot: one row of the result table, a DimEntry with its kind.
// Data is a real or pending dimension row, Inserted a row the user inserted in the
// middle (empty until a box or an edit fills it), Padding one of the grey empty
// rows that always end the table. Row indices count every slot, padding
// included. Plain mutable value; copying a slot copies every field of the entry.
#pragma once

#include "core/store/dim_entry.h"

namespace kestrona {

enum class SlotKind { Data, Inserted, Padding };

struct EntrySlot {
    DimEntry entry;
    SlotKind kind = SlotKind::Data;

    bool is_data() const { return kind == SlotKind::Data; }
    bool is_inserted() const { return kind == SlotKind::Inserted; }
    bool is_padding() const { return kind == SlotKind::Padding; }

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
