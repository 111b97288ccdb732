// One-step undo records of the result table: how to take back the rows that a box
// added (RowRevertItem, UndoKind::RevertAdd) or to put back rows that were deleted
// (RowRestoreItem, UndoKind::RestoreDelete), and a copy of the whole table
// (TableSnapshot). The records are immutable values holding deep copies of slots,
// so later edits of the table never change a recorded state. Row indices count
// every slot, padding included. Thread-safe as any const value; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/table/entry_slot.h"

namespace kestrona {

enum class UndoKind {
    RevertAdd,     // take back the rows a box added
    RestoreDelete, // put back deleted rows
};

// One row written by an add. Without prior the row was appended (undo removes it);
// with a prior the row existed (an inserted empty row a box filled) and undo puts
// the prior slot back.
class RowRevertItem {
  public:
    RowRevertItem(int index, std::optional<EntrySlot> prior) : index_(index), prior_(std::move(prior)) {}
    int index() const { return index_; }
    const std::optional<EntrySlot>& prior() const { return prior_; }

  private:
    int index_;
    std::optional<EntrySlot> prior_;
};

// One deleted row and the index it had before the deletion.
class RowRestoreItem {
  public:
    RowRestoreItem(int index, EntrySlot slot) : index_(index), slot_(std::move(slot)) {}
    int index() const { return index_; }
    const EntrySlot& slot() const { return slot_; }

  private:
    int index_;
    EntrySlot slot_;
};

// The one undoable step of the window.
class UndoAction {
  public:
    static UndoAction revert_add(std::vector<RowRevertItem> items) {
        return UndoAction(UndoKind::RevertAdd, std::move(items), {});
    }
    static UndoAction restore_delete(std::vector<RowRestoreItem> items) {
        return UndoAction(UndoKind::RestoreDelete, {}, std::move(items));
    }

    UndoKind kind() const { return kind_; }
    bool is_revert_add() const { return kind_ == UndoKind::RevertAdd; }
    bool is_restore_delete() const { return kind_ == UndoKind::RestoreDelete; }
    // The items of a "revert_add" step (empty for the other kind).
    const std::vector<RowRevertItem>& revert_items() const { return revert_items_; }
    // The items of a "restore_delete" step (empty for the other kind).
    const std::vector<RowRestoreItem>& restore_items() const { return restore_items_; }

  private:
    UndoAction(UndoKind kind, std::vector<RowRevertItem> revert, std::vector<RowRestoreItem> restore)
        : kind_(kind), revert_items_(std::move(revert)), restore_items_(std::move(restore)) {}

    UndoKind kind_;
    std::vector<RowRevertItem> revert_items_;
    std::vector<RowRestoreItem> restore_items_;
};

// Copies of every slot of the table, padding included.
class TableSnapshot {
  public:
    explicit TableSnapshot(std::vector<EntrySlot> rows) : rows_(std::move(rows)) {}
    const std::vector<EntrySlot>& rows() const { return rows_; }

  private:
    std::vector<EntrySlot> rows_;
};

} // namespace kestrona
