// ResultTable: the slot list and its operations (kinds, padding, numbering, where
// a new box goes, inserting, clearing, removing) and the copy formats.
#include "app/table/result_table.h"

#include "core/geometry/recognition_outcome.h"

#include <QTableWidget>

#include <algorithm>
#include <set>

namespace kestrona {

// ---- reading -------------------------------------------------------------------

void ResultTable::set_entries(const std::vector<DimEntry>& entries) {
    slots_.clear();
    slots_.reserve(entries.size() + static_cast<size_t>(padding_count_));
    for (const DimEntry& entry : entries) {
        // Each entry becomes a data row, even one with a blank text; entries() filters those out
        // when reading back.
        slots_.push_back(EntrySlot{entry, SlotKind::Data});
    }
    // The slot list is completed before rebuild(), so the grid is built with the padding in place.
    // The other structural changes keep the same order.
    restore_padding();
    rebuild();
}

std::vector<DimEntry> ResultTable::entries() const {
    std::vector<DimEntry> result;
    for (const EntrySlot& slot : slots_) {
        // An inserted row is left out even when it has text, until promote_row_to_data changes its
        // kind.
        if (slot.is_data() && is_persistable_text(slot.entry.text)) {
            result.push_back(slot.entry);
        }
    }
    return result;
}

std::vector<std::pair<int, DimEntry>> ResultTable::indexed_entries_with_bbox() const {
    std::vector<std::pair<int, DimEntry>> result;
    for (int row = 0; row < row_count(); ++row) {
        const DimEntry& entry = slots_[static_cast<size_t>(row)].entry;
        // The kind is not checked, so an inserted row with a box is included. The index is the
        // table row, not the position in entries().
        if (entry.has_bbox()) {
            result.emplace_back(row, entry);
        }
    }
    return result;
}

std::optional<int> ResultTable::serial_at(int row) const {
    const auto found = serials_.find(row);
    if (found == serials_.end()) {
        return std::nullopt;
    }
    return found->second;
}

DimEntry* ResultTable::entry_at(int row) {
    return valid_row(row) ? &slots_[static_cast<size_t>(row)].entry : nullptr;
}

std::optional<EntrySlot> ResultTable::slot_at(int row) const {
    if (!valid_row(row)) {
        return std::nullopt;
    }
    return slots_[static_cast<size_t>(row)];
}

// ---- padding -------------------------------------------------------------------

void ResultTable::take_padding_off() {
    // Only the run of padding at the end is removed; the loop stops at the first slot of another
    // kind.
    while (!slots_.empty() && slots_.back().is_padding()) {
        slots_.pop_back();
    }
}

void ResultTable::restore_padding() {
    // Removing the old run first makes repeated calls harmless: the list ends with padding_count_
    // fresh rows instead of a growing tail.
    take_padding_off();
    for (int i = 0; i < padding_count_; ++i) {
        slots_.push_back(EntrySlot{empty_entry(), SlotKind::Padding});
    }
}

int ResultTable::non_padding_count() const {
    int count = row_count();
    while (count > 0 && slots_[static_cast<size_t>(count - 1)].is_padding()) {
        --count;
    }
    return count;
}

void ResultTable::set_padding_rows(int count) {
    // The comparison below uses the clamped value, so asking for more than the maximum when
    // already there does nothing.
    const int clamped = std::clamp(count, TABLE_PADDING_ROWS.low, TABLE_PADDING_ROWS.high);
    if (clamped == padding_count_) {
        return;
    }
    padding_count_ = clamped;
    // An empty list stays empty; the new count applies when rows are next added.
    if (!slots_.empty()) {
        restore_padding();
        rebuild();
    }
}

// ---- boxes ---------------------------------------------------------------------

BoxTarget ResultTable::resolve_box_target() {
    for (int row = 0; row < row_count(); ++row) {
        const EntrySlot& slot = slots_[static_cast<size_t>(row)];
        if (slot.is_inserted() && is_blank_text(slot.entry.text)) {
            return {row, true};
        }
    }
    // Appending drops the padding here and does not put it back, so with 4 rows and 3 padding rows
    // the index is 4. assign_box_entry must follow, as it restores the padding and rebuilds the
    // grid.
    take_padding_off();
    return {row_count(), false};
}

int ResultTable::assign_box_entry(int index, const DimEntry& entry, bool fill_existing) {
    int result = -1;
    if (fill_existing) {
        // The index is checked before anything changes, so a return of -1 leaves the table as it
        // was. When appending, the index is ignored.
        if (!valid_row(index)) {
            return -1;
        }
        // Only the entry is replaced; the row keeps its inserted kind until promote_row_to_data is
        // called.
        slots_[static_cast<size_t>(index)].entry = entry;
        result = index;
    } else {
        take_padding_off();
        slots_.push_back(EntrySlot{entry, SlotKind::Data});
        // The row is computed before the padding returns, while the new slot is still the last
        // one.
        result = row_count() - 1;
    }
    restore_padding();
    rebuild();
    if (!fill_existing) {
        scroll_to_row(result);
    }
    return result;
}

int ResultTable::add_entry(const DimEntry& entry) {
    return assign_box_entry(row_count(), entry, false);
}

int ResultTable::fill_inserted_empty_or_append(const DimEntry& entry, int after) {
    // The search starts below after: -1 looks from row 0, 4 from row 5. Passing the last returned
    // row lets several entries fill successive empty rows in order.
    for (int row = std::max(0, after + 1); row < row_count(); ++row) {
        EntrySlot& slot = slots_[static_cast<size_t>(row)];
        if (slot.is_inserted() && is_blank_text(slot.entry.text)) {
            slot.entry = entry;
            restore_padding();
            rebuild();
            return row;
        }
    }
    return add_entry(entry);
}

// ---- changing rows -------------------------------------------------------------

void ResultTable::update_entry_text(int row, const QString& text) {
    if (!valid_row(row)) {
        return;
    }
    slots_[static_cast<size_t>(row)].entry.text = text.toStdString();
    set_cell_text(row, text);
    // The nominal, limits and verdict derive from the text and must follow it; the measured values
    // are kept.
    if (inspection_columns_) {
        fill_inspection_cells(row);
    }
}

void ResultTable::update_entry_source(int row, const std::string& source) {
    if (!valid_row(row) || slots_[static_cast<size_t>(row)].entry.source == source) {
        return;
    }
    slots_[static_cast<size_t>(row)].entry.source = source;
    if (QTableWidgetItem* item = grid_->item(row, COL_TEXT)) {
        show_reading_source(*item, slots_[static_cast<size_t>(row)].entry);
    }
}

void ResultTable::update_entry_fields(int row, const DimEntry& entry) {
    if (!valid_row(row)) {
        return;
    }
    slots_[static_cast<size_t>(row)].entry = entry;
    rebuild();
}

void ResultTable::promote_row_to_data(int row) {
    if (!valid_row(row)) {
        return;
    }
    EntrySlot& slot = slots_[static_cast<size_t>(row)];
    // A blank row keeps its kind. If a padding row has received text, it becomes data here and
    // restore_padding() brings the tail back to full length.
    if (!is_blank_text(slot.entry.text)) {
        slot.kind = SlotKind::Data;
    }
    restore_padding();
    rebuild();
}

void ResultTable::clear_row(int row) {
    if (!valid_row(row)) {
        return;
    }
    EntrySlot& slot = slots_[static_cast<size_t>(row)];
    // A data row disappears, while an inserted row stays and is only emptied, so
    // resolve_box_target can offer it again.
    if (slot.is_data()) {
        slots_.erase(slots_.begin() + row);
    } else {
        slot.entry = empty_entry();
    }
    restore_padding();
    rebuild();
}

void ResultTable::remove_slot(int row) {
    if (valid_row(row) && !slots_[static_cast<size_t>(row)].is_padding()) {
        slots_.erase(slots_.begin() + row);
    }
}

void ResultTable::remove_at(int row) {
    if (!valid_row(row)) {
        return;
    }
    remove_slot(row);
    restore_padding();
    rebuild();
}

void ResultTable::remove_rows(const std::vector<int>& rows) {
    // The set drops duplicates and runs from high to low: {2, 5, 2} removes 5, then 2. Going
    // upwards, each removal would shift the rows still to come.
    const std::set<int, std::greater<>> distinct(rows.begin(), rows.end());
    for (int row : distinct) {
        remove_slot(row);
    }
    restore_padding();
    rebuild();
}

void ResultTable::insert_empty_row(int position) {
    const int clamped = std::clamp(position, 0, row_count());
    take_padding_off();
    // The position may lie in the padding, so it is capped again once that is gone: with 4 rows
    // and 3 padding rows, position 6 becomes 4, right after the last row.
    const int index = std::min(clamped, row_count());
    slots_.insert(slots_.begin() + index, EntrySlot{empty_entry(), SlotKind::Inserted});
    restore_padding();
    rebuild();
    // The signal precedes the selection, so the owner has shifted its recorded positions before
    // the selection moves.
    emit empty_row_inserted(index);
    grid_->selectRow(index);
}

void ResultTable::scroll_to_row(int row) {
    // An invalid row or a cell without an item gives null, and nothing scrolls. Callers rebuild
    // first so that a new row has its item.
    if (QTableWidgetItem* item = valid_row(row) ? grid_->item(row, COL_TEXT) : nullptr) {
        grid_->scrollToItem(item);
    }
}

// ---- copy formats --------------------------------------------------------------

QString ResultTable::format_copy_dimensions(const std::vector<DimEntry>& entries) {
    QStringList lines;
    for (const DimEntry& entry : entries) {
        lines << QString::fromStdString(entry.text);
    }
    return lines.join('\n');
}

QString ResultTable::format_copy_zones(const std::vector<DimEntry>& entries) {
    QStringList lines;
    for (const DimEntry& entry : entries) {
        // Each entry gives one line even if its zone is empty, so the lines match those of
        // format_copy_dimensions for the same entries.
        lines << QString::fromStdString(zone_display(entry));
    }
    return lines.join('\n');
}

} // namespace kestrona
