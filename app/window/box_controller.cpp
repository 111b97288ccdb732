// DocumentController: the box-to-row controller. A drawn box becomes at once a
// pending row ("识别中…"), the pending box and the confirm bar; recognition runs in
// the background through recognize_drawn_box; its rows (core/boxes/drawn_box.h) are
// written into the pending row or one row per cluster; ✓ / ✓✓ / ✕ / Enter / Esc and
// every finalising event resolve the box, and a confirmation is the one undo step.
#include "app/window/document_controller.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>

#include "app/window/window_feedback.h"
#include "app/confirm_bar/float_editor.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "core/boxes/drawn_box.h"
#include "core/text/unicode_text.h"
#include "core/store/entry_rules.h"
#include "core/store/grid_zone.h"
#include "app/widgets/user_messages.h"
#include "core/pdf/pdf_error.h"

namespace kestrona {
namespace {

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Focuses the text field and selects its whole text, so that the next key typed replaces the
// placeholder or the recognised text instead of adding to it. A null bar is accepted, because
// editor() can return null.
void focus_bar_text(FloatEditor* bar) {
    if (bar) {
        bar->edit_text()->setFocus(Qt::OtherFocusReason);
        bar->edit_text()->selectAll();
    }
}

} // namespace

// Sets up the pending row, the pending box and the bar with the placeholder text before
// recognition starts, so that the result finds its target in place. A box drawn while boxes are
// suspended or with no drawing open is ignored.
void DocumentController::on_selection_finished(const BBox& box, Qt::KeyboardModifiers modifiers) {
    if (boxes_suspended_ || !pdf_open()) {
        return;
    }
    // The previous box is resolved first: the steps below overwrite pending_index_, pending_bbox_
    // and pending_undo_items_, which its confirmation or removal still needs.
    finalize_pending_before_new();
    const int page = canvas_->page_index();
    const std::string zone = zone_on_page(box, page);
    const DimEntry entry = entry_for_bbox(page, zone, RECOGNIZING_TEXT, box);

    const BoxTarget target = table_->resolve_box_target();
    pending_undo_items_.clear();
    if (target.fill_existing) {
        // An existing row's slot is recorded before assign_box_entry() overwrites it, so that undo
        // has the prior content. A new row is recorded after the assignment, once its number is
        // known, with nullopt for "no prior content".
        pending_undo_items_.emplace_back(target.index, table_->slot_at(target.index));
    }
    const int row = table_->assign_box_entry(target.index, entry, target.fill_existing);
    if (!target.fill_existing) {
        pending_undo_items_.emplace_back(row, std::nullopt);
    }
    pending_index_ = row;
    pending_indices_ = {row};
    pending_fill_mode_ = target.fill_existing;
    refresh_sidecar_entries();
    pending_bbox_ = box;
    canvas_->set_pending_bbox(box);

    if (FloatEditor* bar = editor()) {
        bar->set_content(utf8(zone), QString::fromUtf8(RECOGNIZING_TEXT));
        bar->set_multi_confirm_visible(false);
        bar->set_image_reading_tag(false);
        canvas_->show_float_editor(box);
        focus_bar_text(bar);
    }
    refresh_overlays();

    // Skipping the filters takes both the setting and the Alt key; with the setting off, Alt has
    // no effect here.
    const bool bypass = window_.settings().alt_bypass_recognition_filters && (modifiers & Qt::AltModifier);
    if (bypass) {
        status_message(&window_, QStringLiteral("本次已按 Alt 跳过过滤"));
    }
    start_recognition(box, bypass);
}

void DocumentController::start_recognition(const BBox& box, bool bypass) {
    if (!pdf_open()) {
        return;
    }
    // The serial marks this request as the newest one. A result that comes back with a lower
    // serial is dropped in on_recognition_result().
    const int serial = ++recognition_serial_;
    const int page = canvas_->page_index();
    const std::filesystem::path path = *path_;
    // The worker gets copies of the path, the settings and the options and opens its own Document,
    // so it reads neither the window's live settings nor the document on screen.
    const AppSettings settings = window_.settings();
    DrawnBoxOptions options;
    options.bypass = bypass;
    options.excluded = excluded_boxes_for_page(table_->entries(), page, settings);
    run_in_thread(
        this,
        [path, page, box, settings, options] {
            const pdf::Document copy = pdf::Document::open(path);
            return recognize_drawn_box(copy, page, box, settings, options);
        },
        [this, serial, box](TaskResult<RecognitionOutcome> result) {
            // An exception from the worker becomes a "not recognised" outcome, so a failed run
            // goes through the same steps as one that found nothing, and the row stays open for
            // typing.
            on_recognition_result(serial, box, result.is_error() ? not_recognized_outcome() : result.value());
        });
}

void DocumentController::on_recognition_result(int serial, const BBox& box,
                                               const RecognitionOutcome& outcome) {
    // Three ways for a result to be stale: a newer request or another drawing raised the serial,
    // the box was resolved meanwhile, or the pending box is no longer the one recognised. An empty
    // pending_bbox_ compares unequal to a real box, so it is rejected too.
    if (serial != recognition_serial_ || !pending_active() || pending_bbox_ != box) {
        return;
    }
    if (!outcome.page_error.empty()) {
        // The row keeps 未识别到 (the user may still type the text); the user learns
        // that the page could not be read, not that the box was empty.
        apply_outcome(box, outcome);
        // The PdfError is not thrown; it wraps the page's error text so that user_message() can
        // log the detail and choose the wording for an unreadable page.
        const QString message =
            user_message(FailedAction::Recognize, std::make_exception_ptr(pdf::PdfError(outcome.page_error)));
        show_toast(&window_, message, QString::fromUtf8(TOAST_WARN), 6000);
        status_message(&window_, message);
        emit recognition_applied(serial);
        return;
    }
    if (outcome.line_limit_exceeded) {
        // Over the limit the box is given up and its pending row taken back, as if the user had
        // cancelled. The limit in the message is read from the settings as they are now.
        cancel_pending();
        show_toast(&window_,
                   QStringLiteral("框内矢量线段 %1 条，超过上限 %2 条，识别已取消。请缩小框选范围后重试。")
                       .arg(outcome.line_count)
                       .arg(window_.settings().max_recognition_line_count),
                   QString::fromUtf8(TOAST_WARN));
        return;
    }
    apply_outcome(box, outcome);
    emit recognition_applied(serial);
}

// Writes the outcome into the pending rows: one row per cluster with two or more clusters,
// otherwise the single pending row. The guard also protects the dereferences of pending_index_
// below.
void DocumentController::apply_outcome(const BBox& box, const RecognitionOutcome& outcome) {
    if (!pending_active() || pending_bbox_ != box) {
        return;
    }
    // Kept beyond this call: the confirm methods use the number of clusters to choose between one
    // row and several, and the merged entry is built from the clusters and this font height.
    pending_clusters_ = outcome.clusters;
    pending_ref_font_height_ = outcome.ref_font_height;
    FloatEditor* bar = editor();
    if (bar) {
        bar->set_multi_confirm_visible(outcome.clusters.size() > 1);
        bar->set_image_reading_tag(outcome.source == "ocr");
    }
    // insert() reports true the first time a notice is seen, so the same notice does not raise a
    // toast for box after box.
    if (!outcome.notice.empty() && notices_told_.insert(outcome.notice).second) {
        show_toast(&window_, QString::fromStdString(outcome.notice), QString::fromUtf8(TOAST_WARN), 6000);
        status_message(&window_, QString::fromStdString(outcome.notice));
    }
    const int page =
        table_->entry_at(*pending_index_) ? table_->entry_at(*pending_index_)->page : canvas_->page_index();
    const std::string box_zone = zone_on_page(box, page);
    if (outcome.clusters.size() >= 2) {
        if (preview_clusters(outcome) > 0) {
            if (bar) {
                // The bar shows the combined text while the table shows one row per cluster.
                // Confirming with ✓ merges the rows under the bar's text; ✓✓ keeps them apart.
                bar->set_content(utf8(box_zone), utf8(outcome.text));
                focus_bar_text(bar);
            }
            refresh_sidecar_entries();
            refresh_overlays(std::set<int>(pending_indices_.begin(), pending_indices_.end()));
            schedule_sidecar_save();
        }
        return;
    }
    const std::optional<PageGrid> grid = stored_grid(page);
    const BoxRows rows =
        box_rows_for_outcome(page, box, outcome, grid ? &*grid : nullptr, window_.settings());
    std::string zone = box_zone;
    // When the outcome has a box around its content, that box replaces the drawn one, and the zone
    // follows it. Without one, the drawn box and its zone stay.
    if (rows.has_content_box && table_->entry_at(*pending_index_)) {
        zone = rows.single.zone;
        table_->update_entry_fields(*pending_index_, rows.single);
        pending_bbox_ = bbox_of(rows.single.bbox);
        canvas_->show_float_editor(*pending_bbox_);
    }
    if (bar) {
        bar->set_content(utf8(zone), utf8(outcome.text));
    }
    // Text and source are written in both cases: without a content box, the row would otherwise
    // still show the placeholder.
    table_->update_entry_text(*pending_index_, utf8(outcome.text));
    table_->update_entry_source(*pending_index_, outcome.source);
    pending_indices_ = {*pending_index_};
    refresh_sidecar_entries();
    focus_bar_text(bar);
    refresh_overlays();
    schedule_sidecar_save();
}

// The first cluster goes into the pending row itself, every further one into the
// next user-inserted empty row or a new row, each recorded for the undo step.
void DocumentController::write_cluster_row(int first, const DimEntry& entry, std::vector<int>& written) {
    // An empty `written` marks the first cluster. Its row needs no undo item, because
    // on_selection_finished() already recorded it; a second item would cover the same row twice.
    if (written.empty()) {
        table_->update_entry_fields(first, entry);
        written.push_back(first);
        return;
    }
    const int row = table_->fill_inserted_empty_or_append(entry, written.back());
    pending_undo_items_.emplace_back(row, std::nullopt);
    written.push_back(row);
}

// Writes one row per cluster with a text; the number of rows written.
int DocumentController::preview_clusters(const RecognitionOutcome& outcome) {
    if (!pending_active()) {
        return 0;
    }
    const int first = *pending_index_;
    const DimEntry* current = table_->entry_at(first);
    const int page = current ? current->page : canvas_->page_index();
    const std::optional<PageGrid> grid = stored_grid(page);
    // An empty box is passed because this method reads just the rows per cluster, not the single
    // row that stands for the drawn box.
    const BoxRows rows =
        box_rows_for_outcome(page, BBox{}, outcome, grid ? &*grid : nullptr, window_.settings());
    std::vector<int> written;
    for (const DimEntry& entry : rows.clusters) {
        write_cluster_row(first, entry, written);
    }
    if (written.empty()) {
        return 0;
    }
    pending_index_ = written.front();
    pending_indices_ = written;
    // Several rows have no common box, so the pending box is emptied. From here on late results
    // and zone refreshes, which both need pending_bbox_, leave these rows alone.
    pending_bbox_.reset();
    canvas_->set_pending_bbox(std::nullopt);
    canvas_->show_float_editor(bbox_of(rows.clusters.front().bbox));
    return static_cast<int>(written.size());
}

void DocumentController::finalize_pending_before_new() {
    if (pending_active()) {
        confirm_pending_default();
    }
}

// Resolves the box without asking the user, for events that cannot wait, such as a new box or a
// page change. Two or more clusters are confirmed as separate rows; a single text is confirmed if
// valid, and otherwise its row is dropped.
void DocumentController::confirm_pending_default() {
    if (!pending_active()) {
        return;
    }
    if (pending_clusters_.size() >= 2) {
        confirm_pending_multi();
        return;
    }
    const QString text = editor() ? editor()->current_text() : QString();
    if (is_invalid_for_confirmation(text.toStdString())) {
        remove_pending_rows();
        clear_pending_state(true);
    } else {
        confirm_pending(text);
    }
}

// Returns true when the box is resolved, which includes removing it because its text is still a
// placeholder. False means that nothing was pending or that the text was empty; in the latter case
// the row and the bar stay, so that the user can type.
bool DocumentController::confirm_pending(const QString& raw_text) {
    if (!pdf_open() || !pending_active()) {
        return false;
    }
    const QString text = raw_text.trimmed();
    if (text.isEmpty()) {
        modal_warning(&window_, QStringLiteral("提示"), QStringLiteral("输出内容不能为空"));
        return false;
    }
    if (is_placeholder_text(text.toStdString())) {
        remove_pending_rows();
        clear_pending_state(true);
        return true;
    }
    if (pending_indices_.size() > 1) {
        // Merging comes before pending_index_ is read, as it leaves the index on the one row that
        // remains.
        collapse_pending_rows(text.toStdString());
    }
    const int row = *pending_index_;
    table_->update_entry_text(row, text);
    table_->promote_row_to_data(row);
    refresh_sidecar_entries();
    // The undo step is committed before the state is cleared, because reset_pending() empties
    // pending_undo_items_ and the confirmation could then not be undone.
    commit_undo_step();
    clear_pending_state(true);
    refresh_overlays(std::set<int>{row});
    return true;
}

void DocumentController::collapse_pending_rows(const std::string& text) {
    const int first = pending_indices_.front();
    std::vector<int> others(pending_indices_.begin() + 1, pending_indices_.end());
    // Rows are removed from the highest number down, so that the numbers still to come stay valid.
    // With others 5 and 7, removing 5 first would turn 7 into 6. Their undo items go as well,
    // since these rows no longer exist.
    std::sort(others.rbegin(), others.rend());
    for (int row : others) {
        table_->remove_at(row);
        std::erase_if(pending_undo_items_, [row](const RowRevertItem& item) { return item.index() == row; });
    }
    pending_indices_ = {first};
    pending_index_ = first;
    // The surviving row held the first cluster alone; it now gets an entry built from the kept
    // clusters with the confirmed text, and the pending box becomes that entry's box.
    if (const DimEntry* entry = table_->entry_at(first)) {
        const int page = entry->page;
        const std::optional<PageGrid> grid = stored_grid(page);
        const DimEntry merged = merged_entry_for_clusters(page, pending_clusters_, pending_ref_font_height_,
                                                          text, grid ? &*grid : nullptr, window_.settings());
        table_->update_entry_fields(first, merged);
        pending_bbox_ = bbox_of(merged.bbox);
        canvas_->set_pending_bbox(pending_bbox_);
    }
}

void DocumentController::confirm_pending_multi() {
    if (!pdf_open() || !pending_active()) {
        return;
    }
    if (pending_clusters_.size() < 2) {
        confirm_pending(editor() ? editor()->current_text() : QString());
        return;
    }
    // The preview already wrote the rows, so they are promoted with the texts they have in the
    // table; the bar's combined text is not used. A row whose text is not valid is passed over.
    if (pending_indices_.size() >= 2) {
        for (int row : pending_indices_) {
            const DimEntry* entry = table_->entry_at(row);
            if (entry && !is_invalid_for_confirmation(entry->text)) {
                table_->promote_row_to_data(row);
            }
        }
        const int first = pending_indices_.front();
        refresh_sidecar_entries();
        commit_undo_step();
        clear_pending_state(true);
        refresh_overlays(std::set<int>{first});
        return;
    }
    // Reached with two or more clusters but fewer than two pending rows, for example when one of
    // two clusters had no text. The rows are then written from the kept clusters, starting again
    // at the pending row.
    const int first = *pending_index_;
    const DimEntry* current = table_->entry_at(first);
    const int page = current ? current->page : canvas_->page_index();
    const std::optional<PageGrid> grid = stored_grid(page);
    std::vector<int> written;
    for (const ClusterOutcome& cluster : pending_clusters_) {
        if (is_blank_text(cluster.text)) {
            continue;
        }
        const DimEntry entry = dim_entry_from_cluster(page, cluster, pending_ref_font_height_, std::nullopt,
                                                      grid ? &*grid : nullptr, window_.settings());
        write_cluster_row(first, entry, written);
    }
    // With nothing to write, the box stays pending, so that the user can still type a text or
    // cancel.
    if (written.empty()) {
        modal_warning(&window_, QStringLiteral("提示"), QStringLiteral("没有可写入的集合内容"));
        return;
    }
    for (int row : written) {
        table_->promote_row_to_data(row);
    }
    refresh_sidecar_entries();
    commit_undo_step();
    clear_pending_state(true);
    refresh_overlays(std::set<int>{written.front()});
    status_message(&window_, QStringLiteral("已写入 %1 行（每集合一行）").arg(written.size()));
}

void DocumentController::cancel_pending() {
    if (!pending_active()) {
        clear_pending_display();
        return;
    }
    remove_pending_rows();
    clear_pending_state(true);
}

void DocumentController::remove_pending_rows() {
    std::vector<int> rows = pending_indices_;
    if (rows.empty() && pending_index_) {
        rows.push_back(*pending_index_);
    }
    // A row that the box merely filled is emptied and kept, so the rows below keep their numbers.
    // Otherwise the rows are removed, the highest number first.
    if (rows.size() == 1 && pending_fill_mode_) {
        table_->clear_row(rows.front());
    } else {
        std::sort(rows.rbegin(), rows.rend());
        for (int row : rows) {
            table_->remove_at(row);
        }
    }
    refresh_sidecar_entries();
}

void DocumentController::clear_pending_display() {
    // The keyboard goes back to the page, so that Delete and Ctrl+Z reach the rows.
    if (FloatEditor* bar = editor(); bar && canvas_ && bar->edit_text()->hasFocus()) {
        canvas_->setFocus(Qt::OtherFocusReason);
    }
    if (canvas_) {
        canvas_->set_pending_bbox(std::nullopt);
        canvas_->hide_float_editor();
    }
    if (FloatEditor* bar = editor()) {
        bar->set_multi_confirm_visible(false);
    }
}

// Forgets the pending box and its rows' bookkeeping and takes its display down.
void DocumentController::reset_pending() {
    pending_index_.reset();
    pending_bbox_.reset();
    pending_fill_mode_ = false;
    pending_clusters_.clear();
    pending_indices_.clear();
    pending_ref_font_height_ = 0.0;
    pending_undo_items_.clear();
    clear_pending_display();
}

// Callers commit or remove the rows beforehand, since nothing here touches the table. `save` is
// false while a drawing is being loaded, when the sidecar in memory is not yet the new drawing's.
void DocumentController::clear_pending_state(bool save) {
    reset_pending();
    refresh_overlays();
    if (save) {
        save_sidecar_now();
    }
}

void DocumentController::commit_undo_step() {
    // With no items recorded, the earlier undo action stays available and the step count does not
    // move.
    if (!pending_undo_items_.empty()) {
        undo_action_ = UndoAction::revert_add(std::move(pending_undo_items_));
        ++undo_step_;
        pending_undo_items_.clear();
    }
}

void DocumentController::on_pending_page_click() {
    if (window_.settings().editor_page_click == "cancel") {
        cancel_pending();
    } else {
        confirm_pending_default();
    }
}

// Gives a box drawn before its page's grid was known the right zone once the grid arrives. Pending
// rows from several clusters have no pending box and are skipped.
void DocumentController::maybe_refresh_pending_zone(int page) {
    if (!pending_active() || !pending_bbox_ || !pdf_open() || page != canvas_->page_index()) {
        return;
    }
    const std::optional<PageGrid> grid = cached_page_grid(page);
    if (!grid) {
        return;
    }
    const std::string zone = zone_for_bbox(array_of(*pending_bbox_), &*grid);
    DimEntry* entry = table_->entry_at(*pending_index_);
    if (zone == "?" || !entry || entry->zone == zone) {
        return;
    }
    // The bar's text is taken rather than the row's, so that what the user has typed meanwhile
    // survives the update.
    const QString text = editor() ? editor()->current_text() : utf8(entry->text);
    DimEntry updated = entry_for_bbox(entry->page, zone, text.toStdString(), bbox_of(entry->bbox));
    // entry_for_bbox() is not given the source, so it is carried over from the old entry.
    updated.source = entry->source;
    table_->update_entry_fields(*pending_index_, updated);
    if (FloatEditor* bar = editor()) {
        bar->set_content(utf8(zone), text);
    }
    refresh_sidecar_entries();
}

// Row numbers in `deleted` count from before the deletion. If a pending row is among them, the
// pending state is forgotten without removing rows; otherwise the numbers move up: pending row 6
// with rows 2 and 4 deleted becomes 4.
void DocumentController::adjust_pending_for_deleted_rows(const std::vector<int>& deleted) {
    if (!pending_active()) {
        return;
    }
    std::vector<int> rows = pending_indices_;
    if (rows.empty()) {
        rows.push_back(*pending_index_);
    }
    for (int row : deleted) {
        if (std::find(rows.begin(), rows.end(), row) != rows.end()) {
            reset_pending();
            return;
        }
    }
    shift_pending_rows([&deleted](int row) {
        return row - static_cast<int>(
                         std::count_if(deleted.begin(), deleted.end(), [row](int d) { return d < row; }));
    });
}

// The pending index, the preview rows and the undo items must move together; an undo item left
// behind would revert a different row.
void DocumentController::shift_pending_rows(const std::function<int(int)>& shift) {
    pending_index_ = shift(*pending_index_);
    for (int& row : pending_indices_) {
        row = shift(row);
    }
    std::vector<RowRevertItem> items;
    for (const RowRevertItem& item : pending_undo_items_) {
        items.emplace_back(shift(item.index()), item.prior());
    }
    pending_undo_items_ = std::move(items);
}

} // namespace kestrona
