// DocumentController: the rows of accepted sheet candidates. They are appended after
// the existing rows like the rows of drawn boxes, saved at once, and together make
// the one undo step, so that Ctrl+Z takes back the whole accept.
#include "app/window/document_controller.h"

#include "app/table/result_table.h"

namespace kestrona {

std::vector<int> DocumentController::add_sheet_rows(const std::vector<DimEntry>& entries) {
    std::vector<int> rows;
    if (!pdf_open() || !table_ || entries.empty()) {
        return rows;
    }
    finalize_pending_before_new();
    std::vector<RowRevertItem> items;
    for (const DimEntry& entry : entries) {
        const int row = table_->add_entry(entry);
        rows.push_back(row);
        items.emplace_back(row, std::nullopt);
    }
    undo_action_ = UndoAction::revert_add(std::move(items));
    ++undo_step_;
    refresh_sidecar_entries();
    save_sidecar_now();
    refresh_overlays(std::set<int>(rows.begin(), rows.end()));
    return rows;
}

} // namespace kestrona
