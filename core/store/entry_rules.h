// The row rules shared by the table, the box controller, the command-line tool and
// both exports: which texts a row may be saved with (not blank, not a placeholder),
// the saved rows of a list, and the zone as it is shown (the zone itself on the
// first page, "P<page+1>-<zone>" on later pages).
//
// Pure functions on values; thread-safe; never throw.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/store/dim_entry.h"

namespace kestrona {

// Empty or only Unicode white space.
bool is_blank_text(std::string_view text);
// "识别中…" or "未识别到" (surrounding white space ignored).
bool is_placeholder_text(std::string_view text);
// A text a row is saved, counted, copied and exported with: not blank, not a placeholder.
bool is_persistable_text(std::string_view text);
// Invalid for confirming a pending box: blank or a placeholder.
inline bool is_invalid_for_confirmation(std::string_view text) {
    return !is_persistable_text(text);
}

// The entries whose text is persistable, in order (copies).
std::vector<DimEntry> saved_entries(const std::vector<DimEntry>& entries);

// The zone as the table, the clipboard and the Excel export show it; surrounding
// white space removed.
std::string zone_display(const DimEntry& entry);

} // namespace kestrona
