// ResultTable's undo operations: capturing deleted rows, reverting an add,
// restoring a deletion, and whole-table snapshots.
#include "app/table/result_table.h"

#include <algorithm>
#include <set>

namespace kestrona {

std::vector<RowRestoreItem> ResultTable::capture_slots_for_delete(const std::vector<int>& rows) const {
    std::vector<RowRestoreItem> items;
    for (int row : std::set<int>(rows.begin(), rows.end())) {
        if (valid_row(row) && !slots_[static_cast<size_t>(row)].is_padding()) {
            items.emplace_back(row, slots_[static_cast<size_t>(row)]);
        }
    }
    return items;
}

void ResultTable::revert_added_rows(const std::vector<RowRevertItem>& items) {
    std::vector<const RowRevertItem*> ordered;
    for (const RowRevertItem& item : items) {
        ordered.push_back(&item);
    }
    // Highest index first, so removing a row never shifts one still to be handled.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RowRevertItem* a, const RowRevertItem* b) { return a->index() > b->index(); });
    for (const RowRevertItem* item : ordered) {
        if (!valid_row(item->index())) {
            continue;
        }
        if (item->prior()) {
            slots_[static_cast<size_t>(item->index())] = *item->prior();
        } else {
            remove_slot(item->index());
        }
    }
    restore_padding();
    rebuild();
}

void ResultTable::restore_deleted_rows(const std::vector<RowRestoreItem>& items) {
    take_padding_off();
    std::vector<const RowRestoreItem*> ordered;
    for (const RowRestoreItem& item : items) {
        ordered.push_back(&item);
    }
    // Ascending order puts every row back at exactly the index it had.
    std::stable_sort(ordered.begin(), ordered.end(), [](const RowRestoreItem* a, const RowRestoreItem* b) {
        return a->index() < b->index();
    });
    for (const RowRestoreItem* item : ordered) {
        const int index = std::clamp(item->index(), 0, row_count());
        slots_.insert(slots_.begin() + index, item->slot());
    }
    restore_padding();
    rebuild();
}

TableSnapshot ResultTable::capture_snapshot() const {
    return TableSnapshot(slots_);
}

void ResultTable::restore_snapshot(const TableSnapshot& snapshot) {
    slots_ = snapshot.rows();
    restore_padding();
    rebuild();
}

} // namespace kestrona
