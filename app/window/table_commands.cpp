// DocumentController: what the user does with existing rows. Selecting from the
// table or from the page, deleting, edited texts and measured values, the one-step
// undo, copying to the clipboard, the Excel export behind its two-second guard, the
// bubbles on the page and the bubble PDF.
#include "app/window/document_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "app/window/window_feedback.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "core/boxes/drawn_box.h"
#include "core/common/program_folders.h"
#include "core/export/bubble_export.h"
#include "app/platform/spreadsheet_open.h"
#include "app/widgets/user_messages.h"
#include "core/export/excel_export.h"

namespace kestrona {
namespace {

// Handlers here turn actions in the table and on the page into changes of `table_`, then bring the
// overlays and the sidecar in line with it. A pending entry comes first: undo and page picks are
// refused while one is active, and a table selection finalizes it before going on. Deleting
// records the rows in `undo_action_` before they go, and `try_undo` uses that record up. The Excel
// export disables its control, writes the file from a zero timer, re-enables the control through
// `finish_export_guard` and opens the result in the background.
double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool text_field_has_focus() {
    // The focus widget is null when nothing in the application has the focus; `qobject_cast` then
    // yields null and the answer is false. `QTextEdit` and `QPlainTextEdit` don't derive from each
    // other, so both need a test.
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
           qobject_cast<QTextEdit*>(focus);
}

std::vector<int> sorted_unique(std::vector<int> rows) {
    // `std::unique` drops only adjacent duplicates, hence the sort before it: {4, 2, 4} becomes
    // {2, 4, 4} and then {2, 4}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// ---- undo -------------------------------------------------------------------------

bool DocumentController::try_undo() {
    // Returns false without a toast and keeps the recorded step, so the same undo is still there
    // once the entry is settled or the focus has left the text field.
    if (pending_active() || text_field_has_focus()) {
        return false;
    }
    if (!undo_action_) {
        show_toast(&window_, QStringLiteral("没有可撤销的操作"), QString::fromUtf8(TOAST_INFO));
        return false;
    }
    if (undo_action_->is_revert_add()) {
        table_->revert_added_rows(undo_action_->revert_items());
        refresh_overlays();
    } else {
        table_->restore_deleted_rows(undo_action_->restore_items());
        std::vector<int> rows;
        // The restored rows end up selected and scrolled to, and the same positions go to the
        // overlay refresh as a set.
        for (const RowRestoreItem& item : undo_action_->restore_items()) {
            rows.push_back(item.index());
        }
        table_->select_rows(rows, true);
        refresh_overlays(std::set<int>(rows.begin(), rows.end()));
    }
    if (sidecar_) {
        save_sidecar_now();
    }
    // Dropped only after both branches have read their items from it. There is one level of undo,
    // so a second call straight away ends at the "nothing to undo" toast.
    undo_action_.reset();
    status_message(&window_, QStringLiteral("已撤销"));
    emit undo_applied(undo_step_);
    return true;
}

// Rows inserted through the table's context menu move the recorded positions down,
// so that an undo still takes back exactly the rows it recorded.
void DocumentController::on_empty_row_inserted(int index) {
    // The new row takes position `index`, so the row that stood there moves too, hence >=. With
    // `index` 3, row 2 stays 2 and row 3 becomes 4.
    auto shift = [index](int row) { return row >= index ? row + 1 : row; };
    if (pending_index_) {
        shift_pending_rows(shift);
    }
    if (!undo_action_) {
        return;
    }
    if (undo_action_->is_revert_add()) {
        std::vector<RowRevertItem> items;
        for (const RowRevertItem& item : undo_action_->revert_items()) {
            // Only the position changes; the prior content recorded for the undo is carried over
            // as it is.
            items.emplace_back(shift(item.index()), item.prior());
        }
        undo_action_ = UndoAction::revert_add(std::move(items));
    } else {
        // Deleted rows go back to the places they had; a row inserted since then
        // makes those places ambiguous, so the step is dropped.
        undo_action_.reset();
    }
}

// ---- selection ----------------------------------------------------------------------

void DocumentController::on_table_select(int row) {
    // Finalizing may write rows and change the selection, so the `row` passed in can be out of
    // date. The first selected row is read back from the table instead, and with nothing selected
    // there is nothing to focus.
    if (pending_active()) {
        finalize_pending_before_new();
        const std::vector<int> selected = table_->selected_rows();
        if (selected.empty()) {
            return;
        }
        row = selected.front();
    }
    focus_entry(row, window_.settings().center_view_on_table_select);
}

void DocumentController::on_table_locate(int row) {
    focus_entry(row, true);
}

void DocumentController::focus_entry(int row, bool centre) {
    // An empty position, an entry without a box or a closed PDF ends the call before the page or
    // the overlays are touched.
    const DimEntry* found = table_->entry_at(row);
    if (!found || !found->has_bbox() || !pdf_open()) {
        return;
    }
    // Taken as a copy, so the box and page used below don't depend on the table's own entry
    // staying put during the page change and the overlay refresh.
    const DimEntry entry = *found;
    const bool turn = entry.page != canvas_->page_index();
    if (turn) {
        canvas_->set_page(entry.page);
    }
    refresh_overlays();
    if (!centre) {
        return;
    }
    if (turn) {
        // After a page turn the centring waits until control is back in the event loop. The box is
        // captured by value because `entry` is gone by then, and `canvas_` is tested again since
        // it may have been cleared in between. Passing `this` as context cancels the call if the
        // controller is destroyed first.
        QTimer::singleShot(0, this, [this, box = bbox_of(entry.bbox)] {
            if (canvas_) {
                canvas_->center_on_bbox(box);
            }
        });
    } else {
        canvas_->center_on_bbox(bbox_of(entry.bbox));
    }
}

void DocumentController::apply_table_selection_for_overlay(const std::vector<int>& rows, bool scroll) {
    table_->select_rows(rows, scroll);
    refresh_overlays();
}

void DocumentController::on_overlay_pick(int row, bool additive) {
    if (pending_active()) {
        return;
    }
    if (!additive) {
        apply_table_selection_for_overlay({row});
        return;
    }
    // An additive pick toggles: with {2, 5} selected, picking 5 leaves {2}, while picking 3 gives
    // {2, 5, 3}, sorted to {2, 3, 5}.
    std::vector<int> selected = table_->selected_rows();
    const auto it = std::find(selected.begin(), selected.end(), row);
    if (it == selected.end()) {
        selected.push_back(row);
    } else {
        selected.erase(it);
    }
    apply_table_selection_for_overlay(sorted_unique(selected));
}

void DocumentController::on_overlay_marquee(const QList<int>& rows, bool additive) {
    if (pending_active()) {
        return;
    }
    std::vector<int> wanted(rows.begin(), rows.end());
    // Unlike a single pick, an additive marquee never deselects. Rows {3, 5} drawn over a
    // selection of {5, 7} give {3, 5, 7}, the double 5 being removed by `sorted_unique`.
    if (additive) {
        const std::vector<int> selected = table_->selected_rows();
        wanted.insert(wanted.end(), selected.begin(), selected.end());
    }
    apply_table_selection_for_overlay(sorted_unique(wanted));
}

void DocumentController::on_overlay_delete() {
    if (!pending_active()) {
        table_->delete_selected_rows();
    }
}

void DocumentController::on_overlay_selection_clear() {
    // With nothing selected, the selection call and the overlay refresh are both skipped.
    if (!table_->selected_rows().empty()) {
        apply_table_selection_for_overlay({});
    }
}

// ---- changing rows --------------------------------------------------------------------

void DocumentController::on_table_delete(const std::vector<int>& rows) {
    // The order matters: pending positions are adjusted and the rows' contents captured while
    // `rows` still refers to the table as it is, and only then are the rows removed. The sidecar
    // is refreshed from the table after that, so the save no longer holds them.
    adjust_pending_for_deleted_rows(rows);
    std::vector<RowRestoreItem> captured = table_->capture_slots_for_delete(rows);
    // When nothing could be captured, the earlier undo step stays in force and the step number
    // doesn't move.
    if (!captured.empty()) {
        undo_action_ = UndoAction::restore_delete(std::move(captured));
        ++undo_step_;
    }
    table_->remove_rows(rows);
    refresh_sidecar_entries();
    save_sidecar_now();
    refresh_overlays();
}

void DocumentController::on_entry_text_changed(int row, const QString& /*text*/) {
    refresh_sidecar_entries();
    save_sidecar_now();
    refresh_overlays(std::set<int>{row});
}

// A measured value goes to the sidecar like an edited text, but the overlays are not refreshed for
// it.
void DocumentController::on_entry_measured_changed(int /*row*/, const QString& /*text*/) {
    refresh_sidecar_entries();
    save_sidecar_now();
}

// ---- clipboard ------------------------------------------------------------------------

void DocumentController::on_copy_dimensions() {
    const std::vector<DimEntry> entries = table_->entries();
    if (entries.empty()) {
        show_toast(&window_, QStringLiteral("暂无尺寸，请先框选识别"), QString::fromUtf8(TOAST_WARN));
        status_message(&window_, QStringLiteral("暂无尺寸可复制"));
        return;
    }
    QApplication::clipboard()->setText(ResultTable::format_copy_dimensions(entries));
    const int n = static_cast<int>(entries.size());
    show_toast(&window_, QStringLiteral("✓ 已复制 %1 条尺寸，可直接 Ctrl+V 粘贴").arg(n));
    status_message(&window_, QStringLiteral("已复制 %1 条尺寸到剪贴板").arg(n));
}

void DocumentController::on_copy_zones() {
    const std::vector<DimEntry> entries = table_->entries();
    if (entries.empty()) {
        show_toast(&window_, QStringLiteral("暂无区位，请先框选识别"), QString::fromUtf8(TOAST_WARN));
        status_message(&window_, QStringLiteral("暂无区位可复制"));
        return;
    }
    QApplication::clipboard()->setText(ResultTable::format_copy_zones(entries));
    const int n = static_cast<int>(entries.size());
    show_toast(&window_, QStringLiteral("✓ 已复制 %1 条区位，可直接 Ctrl+V 粘贴").arg(n));
    status_message(&window_, QStringLiteral("已复制 %1 条区位到剪贴板").arg(n));
}

// ---- Excel export -----------------------------------------------------------------------

void DocumentController::on_export_dimensions() {
    const std::vector<DimEntry> entries = table_->entries();
    if (entries.empty()) {
        show_toast(&window_, QStringLiteral("暂无尺寸，请先框选识别"), QString::fromUtf8(TOAST_WARN));
        status_message(&window_, QStringLiteral("暂无尺寸可导出"));
        return;
    }
    // The release time is fixed before the work starts, so the time the export takes counts
    // towards the guard. It is read from a steady clock, which changes to the system time don't
    // affect.
    export_release_time_ = monotonic_seconds() + EXPORT_GUARD_SECONDS;
    table_->set_export_enabled(false);
    // Lets the disabled state be painted before the export blocks the GUI thread. User input is
    // held back, so no click can start a second export from inside this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const GeneralTolerance general = general_tolerance();
    // `entries` and `general` are copies made at the time of the command, so later edits to the
    // table don't reach the file being written.
    QTimer::singleShot(0, this, [this, entries, general] {
        std::filesystem::path written;
        try {
            ensure_export_template();
            written = export_dimensions_to_temp_xls(entries, window_.settings().export_cell_map, general);
        } catch (const std::exception& error) {
            modal_error(&window_, QStringLiteral("导出失败"), user_message(FailedAction::ExportExcel, error));
            // Has to run on the failure path as well; otherwise the export control would stay
            // disabled.
            finish_export_guard();
            return;
        }
        finish_export_guard();
        const int n = static_cast<int>(entries.size());
        show_toast(&window_, QStringLiteral("✓ 已导出 %1 条尺寸").arg(n), QString::fromUtf8(TOAST_SUCCESS),
                   2000);
        status_message(&window_, QStringLiteral("已导出: ") + QString::fromStdString(path_to_utf8(written)));
        QTimer::singleShot(0, this, [this, written, n] { open_export(written, n); });
    });
}

void DocumentController::finish_export_guard() {
    const double remaining = export_release_time_ - monotonic_seconds();
    // With a guard of 2 s, an export that took 0.5 s leaves 1.5 s and a 1500 ms timer. One that
    // took 3 s leaves -1 s, which is clamped to 0 and releases the control at once.
    const int delay = std::max(0, static_cast<int>(remaining * 1000.0));
    if (delay > 0) {
        QTimer::singleShot(delay, this, [this] { table_->set_export_enabled(true); });
    } else {
        table_->set_export_enabled(true);
    }
}

// The opener may take a moment to say whether an application took the file, so it
// runs in the background; the toast tells what really happened.
void DocumentController::open_export(const std::filesystem::path& path, int count) {
    // Copied here so that the background task works on its own values and doesn't read the
    // window's settings from another thread.
    const ExportCellMap map = window_.settings().export_cell_map;
    run_in_thread(
        this, [path, count, map] { return open_exported_file(path, count, map); },
        [this, path](TaskResult<OpenOutcome> result) {
            const QString shown = QString::fromStdString(path_to_utf8(path));
            if (result.is_error()) {
                modal_warning(&window_, QStringLiteral("打开失败"),
                              user_message(FailedAction::OpenExport, result.error()));
                return;
            }
            switch (result.value()) {
            case OpenOutcome::Opened:
                notify_export_opened(&window_, shown);
                break;
            case OpenOutcome::Started:
                notify_export_opening(&window_, shown);
                break;
            case OpenOutcome::NoApplication:
                notify_export_not_opened(&window_, shown);
                break;
            }
            emit export_open_finished();
        });
}

// ---- bubbles ------------------------------------------------------------------------------

void DocumentController::on_bubble_labels_toggled(bool on) {
    bubbles_shown_ = on;
    refresh_overlays();
}

std::vector<std::pair<DimEntry, int>> DocumentController::collect_bubble_label_items() const {
    std::vector<std::pair<DimEntry, int>> items;
    if (!table_) {
        return items;
    }
    for (const auto& [row, entry] : table_->indexed_entries_with_bbox()) {
        // A row with a box but no serial number gets no bubble, so the list can be shorter than
        // the number of boxed rows.
        if (const std::optional<int> number = table_->serial_at(row)) {
            items.emplace_back(entry, *number);
        }
    }
    return items;
}

void DocumentController::export_bubble_pdf() {
    if (!pdf_open()) {
        return;
    }
    // Checked before the file dialog, so the user isn't asked for a name when there is nothing to
    // write.
    if (collect_bubble_label_items().empty()) {
        modal_info(&window_, QStringLiteral("无法导出"), QStringLiteral("没有可导出的气泡标注。"));
        return;
    }
    // Proposes a name beside the drawing: `part.pdf` leads to `part_气泡图.pdf` in the same folder.
    // The stem is converted to UTF-8 first so that it can be joined with the non-ASCII ending.
    const std::filesystem::path proposed =
        path_->parent_path() / path_from_utf8(path_to_utf8(path_->stem()) + "_气泡图.pdf");
    const QString chosen = QFileDialog::getSaveFileName(&window_, QStringLiteral("输出气泡到 PDF"),
                                                        QString::fromStdString(path_to_utf8(proposed)),
                                                        QStringLiteral("PDF 文件 (*.pdf)"));
    if (chosen.isEmpty()) {
        return;
    }
    export_bubble_pdf_to(chosen);
}

std::optional<int> DocumentController::export_bubble_pdf_to(const QString& destination) {
    // Checked again here, because this method can be called with a destination directly and
    // because the file dialog ran an event loop since the first check.
    if (!pdf_open()) {
        return std::nullopt;
    }
    const auto labels = collect_bubble_label_items();
    if (labels.empty()) {
        modal_info(&window_, QStringLiteral("无法导出"), QStringLiteral("没有可导出的气泡标注。"));
        return std::nullopt;
    }
    QString target = destination;
    const QFileInfo info(target);
    // Makes the name end in pdf: `plan` becomes `plan.pdf`, `plan.PDF` stays as typed, and
    // `plan.dxf` is cut to `plan.` before `pdf` is added.
    if (info.suffix().toLower() != QStringLiteral("pdf")) {
        target = info.suffix().isEmpty()
                     ? target + QStringLiteral(".pdf")
                     : target.left(target.size() - info.suffix().size()) + QStringLiteral("pdf");
    }
    std::vector<BubbleItem> items;
    for (const auto& [entry, number] : labels) {
        items.push_back({entry, number});
    }
    int count = 0;
    try {
        // The toast shows the count returned by the exporter, not the number of items handed to
        // it.
        count = export_bubbles_to_pdf(*path_, path_from_utf8(target.toStdString()), items);
    } catch (const std::exception& error) {
        modal_error(&window_, QStringLiteral("导出失败"), user_message(FailedAction::ExportBubbles, error));
        return std::nullopt;
    }
    show_toast(&window_, QStringLiteral("✓ 已导出 %1 个气泡").arg(count), QString::fromUtf8(TOAST_SUCCESS),
               2500);
    status_message(&window_, QStringLiteral("已保存: ") + QFileInfo(target).fileName());
    return count;
}

} // namespace kestrona
