// DocumentController: the open drawing. Loading in a fixed order, sidecar saves
// (debounced and immediate, a failed write told to the user and tried again by the
// next save), page grids detected in the background under serials, the background
// reading of the shown page, the overlays, and closing.
#include "app/window/document_controller.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <exception>

#include "app/canvas/canvas_panel.h"
#include "app/window/window_feedback.h"
#include "app/confirm_bar/float_editor.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "app/widgets/user_messages.h"
#include "core/boxes/drawn_box.h"
#include "core/common/program_folders.h"
#include "core/recognition/page_reading.h"
#include "core/store/grid_detect.h"
#include "core/settings/recognition_mode.h"
#include "core/store/grid_from_image.h"
#include "core/store/grid_zone.h"
#include "core/store/sidecar_store.h"

namespace kestrona {
namespace {

// The page's margin grid: in the enhanced reading mode also from labels that are not
// text (read from the margins' image); strict mode keeps to the text layer.
PageGrid page_grid_for_mode(const pdf::Document& document, int page, bool enhanced) {
    return enhanced ? detect_page_grid_with_image(document, page) : detect_page_grid(document, page);
}

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString file_name_of(const std::filesystem::path& path) {
    return utf8(path_to_utf8(path.filename()));
}

QStringList hint_list(const std::vector<std::string>& hints) {
    QStringList out;
    for (const auto& h : hints) {
        out << utf8(h);
    }
    return out;
}

// The store's options from the settings: with 不修改图纸文件 the PDF is only read.
SidecarOptions sidecar_options(const AppSettings& settings) {
    return {settings.keep_drawings_unmodified};
}

} // namespace

DocumentController::DocumentController(MainWindow& window) : QObject(&window), window_(window) {}

DocumentController::~DocumentController() = default;

PdfCanvas* DocumentController::canvas() const {
    return canvas_;
}
ResultTable* DocumentController::table() const {
    return table_;
}
// Null without a canvas, which is why callers test the bar before using it.
FloatEditor* DocumentController::editor() const {
    return canvas_ ? canvas_->float_editor() : nullptr;
}

void DocumentController::attach_canvas(PdfCanvas* canvas) {
    canvas_ = canvas;
    // The page is drawn in the background: a page that cannot be drawn is told when
    // its drawing fails, in the words of a drawing that cannot be opened.
    connect(canvas, &PdfCanvas::page_render_failed, this,
            [this](int page, const QString& detail) { tell_unreadable_page(page, detail.toStdString()); });
    connect(canvas, &PdfCanvas::selection_finished, this,
            [this](BBox box, Qt::KeyboardModifiers modifiers) { on_selection_finished(box, modifiers); });
    connect(canvas, &PdfCanvas::pending_page_click, this, &DocumentController::on_pending_page_click);
    connect(canvas, &PdfCanvas::overlay_pick_requested, this, &DocumentController::on_overlay_pick);
    connect(canvas, &PdfCanvas::overlay_marquee_requested, this, &DocumentController::on_overlay_marquee);
    connect(canvas, &PdfCanvas::overlay_delete_requested, this, &DocumentController::on_overlay_delete);
    connect(canvas, &PdfCanvas::overlay_selection_clear_requested, this,
            &DocumentController::on_overlay_selection_clear);
    if (FloatEditor* bar = canvas->float_editor()) {
        connect(bar, &FloatEditor::confirmed, this, [this](const QString& text) { confirm_pending(text); });
        connect(bar, &FloatEditor::confirmed_multi, this, &DocumentController::confirm_pending_multi);
        connect(bar, &FloatEditor::cancelled, this, &DocumentController::cancel_pending);
    }
}

void DocumentController::attach_table(ResultTable* table) {
    table_ = table;
    connect(table, &ResultTable::entry_selected, this, &DocumentController::on_table_select);
    connect(table, &ResultTable::entry_locate_requested, this, &DocumentController::on_table_locate);
    connect(table, &ResultTable::entry_deleted, this, &DocumentController::on_table_delete);
    // Editing a cell first resolves the pending box, because confirming or removing it later could
    // change or renumber rows in the middle of the edit.
    connect(table, &ResultTable::entry_edit_begin, this, [this](int) { finalize_pending_before_new(); });
    connect(table, &ResultTable::entry_text_changed, this, &DocumentController::on_entry_text_changed);
    connect(table, &ResultTable::entry_measured_changed, this,
            &DocumentController::on_entry_measured_changed);
    connect(table, &ResultTable::general_tolerance_chosen, this,
            &DocumentController::on_general_tolerance_chosen);
    connect(table, &ResultTable::empty_row_inserted, this, &DocumentController::on_empty_row_inserted);
    connect(table, &ResultTable::copy_dimensions_requested, this, &DocumentController::on_copy_dimensions);
    connect(table, &ResultTable::copy_zones_requested, this, &DocumentController::on_copy_zones);
    connect(table, &ResultTable::export_dimensions_requested, this,
            &DocumentController::on_export_dimensions);
}

// ---- loading --------------------------------------------------------------------

bool DocumentController::load_pdf(const QString& absolute_path) {
    // Saves the previous drawing while path_, document_ and sidecar_ still belong to it. After the
    // assignments below, the same call would mix two drawings.
    flush_before_load_pdf();
    pending_clusters_.clear();
    pending_ref_font_height_ = 0.0;

    // The new document stays in a local until it has been opened and handed to the canvas. If
    // either step throws, document_, path_ and sidecar_ still describe the drawing that was open
    // before.
    std::shared_ptr<pdf::Document> opened;
    try {
        opened =
            std::make_shared<pdf::Document>(pdf::Document::open(path_from_utf8(absolute_path.toStdString())));
        // Emptied before the canvas gets the document, so that a page number already told for the
        // previous drawing does not silence the same page of this one.
        unreadable_pages_told_.clear();
        canvas_->show_document(opened);
    } catch (const std::exception& error) {
        modal_error(&window_, QStringLiteral("打开失败"), user_message(FailedAction::OpenPdf, error));
        return false;
    }
    document_ = std::move(opened);
    path_ = path_from_utf8(absolute_path.toStdString());
    window_.update_window_title();
    window_.export_bubble_pdf_button()->setEnabled(true);
    window_.sheet_button()->setEnabled(true);

    // Background work started for the previous drawing cannot be called back, so its results are
    // made stale: recognition and the detection of all grids by a higher serial, single grids by
    // the emptied map.
    ++recognition_serial_;
    ++bulk_grid_serial_;
    page_grid_serials_.clear(); // the serial counter keeps growing, so old work stays stale

    // No save here: path_ already names the new drawing while sidecar_ and the table still hold
    // the old one's entries, so a save would write those under the new drawing.
    clear_pending_state(false);
    undo_action_.reset();

    if (!canvas_->document()) {
        modal_error(&window_, QStringLiteral("打开失败"), QStringLiteral("PDF 文档未就绪"));
        return false;
    }
    SidecarLoadResult loaded;
    try {
        loaded = load_sidecar(*path_, *document_, sidecar_options(window_.settings()));
    } catch (const std::exception& error) {
        // Unreadable data does not stop the drawing from opening. It starts without entries, and
        // the reason joins the hints shown in the status bar.
        loaded.data = SidecarData{};
        loaded.path = kestrona::sidecar_path(*path_);
        loaded.hints.push_back(std::string("尺寸数据读取失败：") +
                               user_message(FailedAction::SaveData, error).toStdString());
    }
    // Until set_entries() below, the table still has the previous drawing's rows. A
    // refresh_sidecar_entries() in between would copy them into the new sidecar.
    sidecar_ = loaded.data;
    sidecar_path_ = loaded.path;
    apply_general_tolerance_on_open();
    table_->set_entries(sidecar_->entries);
    window_.canvas_panel()->set_welcome_visible(false);
    window_.update_page_label();
    apply_page_grid();
    refresh_overlays();

    QString status = QStringLiteral("已打开: ") + file_name_of(*path_);
    std::error_code ec;
    // The data file is named only if it exists on disk, which it need not for a drawing opened for
    // the first time. The error_code overload keeps a failed check from throwing.
    if (std::filesystem::is_regular_file(*sidecar_path_, ec)) {
        status += QStringLiteral("  |  数据: data/") + file_name_of(*sidecar_path_);
    }
    // The grid may still be under detection at this point; an empty PageGrid then stands in for
    // the summary.
    const std::optional<PageGrid> grid = stored_grid(canvas_->page_index());
    status += QStringLiteral("  |  网格: ") + utf8(grid_summary(grid.value_or(PageGrid{})));
    const QStringList hints = hint_list(loaded.hints);
    if (!hints.isEmpty()) {
        status += QStringLiteral("  |  ") + hints.join(QStringLiteral("；"));
    }
    status_message(&window_, status);
    notify_opened_pdf(&window_, file_name_of(*path_), static_cast<int>(sidecar_->entries.size()));
    notify_sidecar_hints(&window_, hints);
    prefetch_shown_page();
    return true;
}

void DocumentController::flush_before_load_pdf() {
    if (!pdf_open() || !sidecar_) {
        return;
    }
    // Confirming or removing a pending box ends in clear_pending_state(true), which already saves,
    // so the direct save is left to the case without one.
    if (pending_active()) {
        finalize_pending_before_new();
    } else {
        save_sidecar_now();
    }
}

// ---- saving ---------------------------------------------------------------------

void DocumentController::refresh_sidecar_entries() {
    // The table holds the current entries and the sidecar a full copy of them, so the copy must be
    // renewed after table changes before other code reads it.
    if (sidecar_ && table_) {
        sidecar_->entries = table_->entries();
    }
}

// One write of the sidecar; on success `status` is the status-bar text, on failure
// `error` the reason.
bool DocumentController::write_sidecar(QString& status, QString& error) {
    // Copying the table first means that a write does not depend on the caller having refreshed
    // the entries.
    refresh_sidecar_entries();
    try {
        std::error_code ec;
        // The file's time before and after the save shows whether the PDF itself was changed. If
        // the time cannot be read, both calls return the same minimum value and no new read is
        // started.
        const auto stamp = std::filesystem::last_write_time(*path_, ec);
        const SidecarSaveResult result =
            save_sidecar(*path_, *sidecar_, *document_, sidecar_options(window_.settings()));
        if (std::filesystem::last_write_time(*path_, ec) != stamp) {
            // The pointer was written into the PDF: the page read ahead belongs to the
            // old file, so the shown page is read again.
            prefetch_shown_page();
        }
        sidecar_path_ = result.path;
        last_save_failed_ = false;
        status = QStringLiteral("已保存: data/") + file_name_of(result.path);
        const QStringList hints = hint_list(result.hints);
        if (!hints.isEmpty()) {
            status += QStringLiteral("  |  ") + hints.join(QStringLiteral("；"));
        }
        return true;
    } catch (const std::exception& e) {
        // The flag follows the latest attempt: a failure sets it, and the next successful write
        // clears it.
        last_save_failed_ = true;
        error = user_message(FailedAction::SaveData, e);
        return false;
    }
}

void DocumentController::report_save_failure(const QString& reason) {
    const QString text = QString::fromUtf8(SAVE_FAILED_PREFIX) + reason;
    status_message(&window_, text);
    show_toast(&window_, text, QString::fromUtf8(TOAST_WARN), SIDECAR_HINTS_TOAST_MS);
}

// Having nothing to save counts as success, so false means that a write was tried and failed. The
// failure has then already been reported to the user.
bool DocumentController::save_sidecar_now() {
    if (!pdf_open() || !sidecar_ || !canvas_ || !canvas_->document()) {
        return true;
    }
    QString status;
    QString error;
    if (!write_sidecar(status, error)) {
        report_save_failure(error);
        return false;
    }
    status_message(&window_, status);
    return true;
}

// Starting a running timer again restarts its countdown, so a burst of changes ends in one write.
// With a delay of 500 ms, calls at 0 and 300 ms save once, at 800 ms.
void DocumentController::schedule_sidecar_save(int delay_ms) {
    if (!save_timer_) {
        save_timer_ = new QTimer(this);
        save_timer_->setSingleShot(true);
        connect(save_timer_, &QTimer::timeout, this, [this] { save_sidecar_now(); });
    }
    save_timer_->start(delay_ms);
}

bool DocumentController::save_timer_active() const {
    return save_timer_ && save_timer_->isActive();
}

// Returns true once the drawing is closed, and false if the user chose to stay after a failed
// save; the canvas and the document are then left open.
bool DocumentController::prepare_close() {
    finalize_pending_before_new();
    // The timer is stopped because the write below covers what it was waiting to save, and it must
    // not fire after the document is gone.
    if (save_timer_ && save_timer_->isActive()) {
        save_timer_->stop();
    }
    if (pdf_open() && sidecar_ && canvas_ && canvas_->document()) {
        // Repeats the write until it succeeds or the user decides: retry runs another round,
        // closing anyway leaves the loop without saving, and cancel returns false.
        for (;;) {
            QString status;
            QString error;
            if (write_sidecar(status, error)) {
                break;
            }
            QMessageBox box(QMessageBox::Warning, QStringLiteral("保存失败"),
                            QString::fromUtf8(SAVE_FAILED_PREFIX) + error, QMessageBox::NoButton, &window_);
            box.setInformativeText(QStringLiteral("关闭后本次修改的尺寸将丢失。"));
            QPushButton* retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
            QPushButton* close_anyway =
                box.addButton(QStringLiteral("仍然关闭"), QMessageBox::DestructiveRole);
            QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            // Enter retries and Escape cancels, so losing the changes takes a deliberate click or
            // selection of the remaining button.
            box.setDefaultButton(retry);
            box.setEscapeButton(cancel);
            box.exec();
            if (box.clickedButton() == retry) {
                continue;
            }
            if (box.clickedButton() == close_anyway) {
                break;
            }
            report_save_failure(error);
            return false;
        }
    }
    if (canvas_) {
        canvas_->close_document();
    }
    document_.reset();
    return true;
}

// ---- page grids -------------------------------------------------------------------

std::optional<PageGrid> DocumentController::stored_grid(int page) const {
    // Returns a copy of what the sidecar has for the page, including a grid that is not valid;
    // cached_page_grid() is the stricter variant.
    if (!sidecar_) {
        return std::nullopt;
    }
    const auto it = sidecar_->grid_by_page.find(page);
    if (it == sidecar_->grid_by_page.end()) {
        return std::nullopt;
    }
    return it->second;
}

// A page MuPDF cannot read fails its drawing and its grid detection alike: the user
// hears of it once per page of the open drawing.
void DocumentController::tell_unreadable_page(int page, const std::string& detail) {
    // The open check comes first, so that a late report without a drawing does not mark the page
    // as told. insert() then yields true for the first report of a page, whether it came from
    // drawing or from grid detection.
    if (!pdf_open() || !unreadable_pages_told_.insert(page).second) {
        return;
    }
    modal_warning(&window_, QStringLiteral("页面无法读取"),
                  QStringLiteral("第 %1 页：").arg(page + 1) +
                      user_message(FailedAction::OpenPdf, pdf::PdfError(detail)));
}

std::optional<PageGrid> DocumentController::cached_page_grid(int page) const {
    // A stored grid that is not valid counts as missing here, so showing its page starts a new
    // detection instead of drawing an unusable overlay.
    std::optional<PageGrid> grid = stored_grid(page);
    if (grid && grid->is_valid()) {
        return grid;
    }
    return std::nullopt;
}

std::string DocumentController::zone_on_page(const BBox& box, int page) const {
    const std::optional<PageGrid> grid = stored_grid(page);
    // The pointer refers to the local copy of the grid and holds for this call alone; null tells
    // zone_for_bbox() that the page has no grid.
    return zone_for_bbox(array_of(box), grid ? &*grid : nullptr);
}

void DocumentController::on_page_changed(int /*index*/) {
    // The pending box is resolved before the overlays and the grid are renewed, so it does not
    // carry over to the new page.
    finalize_pending_before_new();
    window_.update_page_label();
    apply_page_grid();
    refresh_overlays();
    prefetch_shown_page();
}

void DocumentController::apply_page_grid() {
    if (!pdf_open()) {
        canvas_->set_grid_overlay(std::nullopt);
        return;
    }
    if (const auto grid = cached_page_grid(canvas_->page_index())) {
        canvas_->set_grid_overlay(grid);
        return;
    }
    // The overlay is emptied before detection starts; otherwise the previous page's grid would
    // stay visible over this page until the result arrives.
    canvas_->set_grid_overlay(std::nullopt);
    schedule_page_grid(canvas_->page_index());
}

void DocumentController::schedule_page_grid(int page) {
    if (!pdf_open()) {
        return;
    }
    if (const auto grid = cached_page_grid(page)) {
        if (page == canvas_->page_index()) {
            canvas_->set_grid_overlay(grid);
        }
        return;
    }
    // One counter serves the whole controller, and the map keeps the newest serial per page. If
    // page 2 is requested as 7 and again as 9, the result of 7 finds 9 in the map and is dropped.
    const int serial = ++next_grid_serial_;
    page_grid_serials_[page] = serial;
    if (page == canvas_->page_index()) {
        show_progress(&window_, QStringLiteral("正在识别第 %1 页页边网格…").arg(page + 1));
    }
    const std::filesystem::path path = *path_;
    // The mode is worked out before the thread starts, so a settings change during detection does
    // not affect this run.
    const bool enhanced = recognition_mode(window_.settings()) == RecognitionMode::Enhanced;
    run_in_thread(
        this,
        [path, page, enhanced] {
            const pdf::Document copy = pdf::Document::open(path);
            return page_grid_for_mode(copy, page, enhanced);
        },
        [this, page, serial](TaskResult<PageGrid> result) {
            const auto it = page_grid_serials_.find(page);
            if (it == page_grid_serials_.end() || it->second != serial || !sidecar_) {
                return;
            }
            // A grid for a page no longer shown is still stored and saved, but it changes neither
            // the overlay nor the status bar, and a failure there raises no dialog.
            const bool current = pdf_open() && page == canvas_->page_index();
            if (result.is_error()) {
                if (current) {
                    // The stored exception is thrown again to tell its type apart: an unreadable
                    // page is reported once per page, while other failures get the grid wording.
                    try {
                        std::rethrow_exception(result.error());
                    } catch (const pdf::PdfError& unreadable) {
                        tell_unreadable_page(page, unreadable.what());
                    } catch (...) {
                        modal_warning(&window_, QStringLiteral("网格识别失败"),
                                      user_message(FailedAction::DetectGrid, result.error()));
                    }
                }
                return;
            }
            // Stored even when it is not valid; cached_page_grid() filters it out later.
            sidecar_->grid_by_page[page] = result.value();
            if (current) {
                canvas_->set_grid_overlay(result.value());
                status_message(&window_, QStringLiteral("第 %1 页网格：").arg(page + 1) +
                                             utf8(grid_summary(result.value())));
                show_toast(&window_, QStringLiteral("✓ 第 %1 页网格已识别").arg(page + 1));
            }
            // The delayed save lets grids that arrive close together share one write.
            schedule_sidecar_save();
            // A box drawn while detection was running got its zone without this grid, so the zone
            // is worked out again.
            maybe_refresh_pending_zone(page);
            emit grid_stored(page);
        });
}

void DocumentController::redetect_all_grids() {
    if (!pdf_open()) {
        modal_info(&window_, QStringLiteral("提示"), QStringLiteral("请先打开 PDF"));
        return;
    }
    const int serial = ++bulk_grid_serial_;
    const int count = canvas_->page_count();
    // New serials make single-page detections still under way stale, so a late result cannot
    // overwrite a grid from this run.
    for (int page = 0; page < count; ++page) {
        page_grid_serials_[page] = ++next_grid_serial_;
    }
    show_progress(&window_, QStringLiteral("正在识别全部 %1 页页边网格…").arg(count));
    const std::filesystem::path path = *path_;
    const bool enhanced = recognition_mode(window_.settings()) == RecognitionMode::Enhanced;
    run_in_thread(
        this,
        [path, count, enhanced] {
            const pdf::Document copy = pdf::Document::open(path);
            // The grids are collected and handed over together. If one page throws, the whole run
            // fails and the stored grids stay as they were.
            std::map<int, PageGrid> grids;
            for (int page = 0; page < count; ++page) {
                grids[page] = page_grid_for_mode(copy, page, enhanced);
            }
            return grids;
        },
        [this, serial, count](TaskResult<std::map<int, PageGrid>> result) {
            // A second run or the loading of another drawing raises the serial, and this result is
            // then dropped.
            if (serial != bulk_grid_serial_ || !sidecar_) {
                return;
            }
            if (result.is_error()) {
                modal_warning(&window_, QStringLiteral("识别失败"),
                              user_message(FailedAction::DetectGrid, result.error()));
                return;
            }
            for (const auto& [page, grid] : result.value()) {
                sidecar_->grid_by_page[page] = grid;
            }
            // Shows the new grid of the current page; if that grid is not valid, this also starts
            // a single detection for the page.
            apply_page_grid();
            save_sidecar_now();
            const int page = canvas_->page_index();
            const QString summary = utf8(grid_summary(stored_grid(page).value_or(PageGrid{})));
            status_message(&window_, QStringLiteral("已重新识别网格：") + summary);
            show_toast(&window_, QStringLiteral("✓ 已识别 %1 页网格：").arg(count) + summary);
            maybe_refresh_pending_zone(page);
            emit grid_stored(page);
        });
}

void DocumentController::apply_settings() {
    const AppSettings& settings = window_.settings();
    // The table and the canvas are tested separately, because settings may be applied before both
    // are attached.
    if (table_) {
        table_->set_padding_rows(settings.table_padding_rows);
        table_->set_inspection_columns(settings.inspection_columns);
    }
    if (canvas_) {
        canvas_->apply_settings(settings);
    }
    refresh_overlays();
    offer_general_tolerance_from_notes();
}

// ---- the shown page read ahead ----------------------------------------------------

// Recognition reads the whole page once (its record, segments and text) and keeps it
// for later boxes; doing that as soon as a page is shown makes the first box as fast
// as the later ones. A page change drops a read that has not started its work.
void DocumentController::prefetch_shown_page() {
    if (!pdf_open()) {
        return;
    }
    const int serial = ++prefetch_serial_;
    // The worker looks at the newest serial through its own copy of this pointer, so it can notice
    // that it is outdated without touching the controller.
    prefetch_latest_->store(serial);
    const std::filesystem::path path = *path_;
    const int page = canvas_->page_index();
    auto shared = prefetch_latest_;
    run_in_thread(
        this,
        [path, page, serial, shared] {
            if (shared->load() != serial) {
                return false;
            }
            const pdf::Document copy = pdf::Document::open(path);
            PageReading reading = cached_page_reading(copy, page);
            reading.lines();
            // The second check lies between the two reading steps: an outdated read stops before
            // the text layer and is not remembered by this call.
            if (shared->load() != serial) {
                return false;
            }
            reading.text_layer();
            remember_page_reading(copy, reading);
            return true;
        },
        [this, page, serial](TaskResult<bool> result) {
            // The serial is marked done even if the read failed, so whoever waits for it is not
            // held up. The signal goes out only for a read that succeeded.
            if (serial == prefetch_serial_) {
                prefetch_done_serial_ = serial;
            }
            if (serial == prefetch_serial_ && !result.is_error() && result.value()) {
                emit page_prefetched(page);
            }
        });
}

// ---- overlays -------------------------------------------------------------------

std::set<int> DocumentController::overlay_highlights(const Highlights& highlights) const {
    // Order of precedence: rows named by the caller, then the pending row or the preview rows, and
    // last the table's selection.
    if (highlights) {
        return *highlights;
    }
    if (pending_active()) {
        if (pending_indices_.size() > 1) {
            return {pending_indices_.begin(), pending_indices_.end()};
        }
        return {*pending_index_};
    }
    const std::vector<int> selected = table_ ? table_->selected_rows() : std::vector<int>{};
    return {selected.begin(), selected.end()};
}

void DocumentController::refresh_overlays(const Highlights& highlights) {
    // Does nothing until both widgets are attached, so callers need not check them.
    if (!canvas_ || !table_) {
        return;
    }
    canvas_->set_entry_overlays(table_->indexed_entries_with_bbox(), overlay_highlights(highlights));
    canvas_->set_bubble_labels(bubbles_shown_ ? collect_bubble_label_items()
                                              : std::vector<std::pair<DimEntry, int>>{});
    // Several pending rows already show their boxes as entry overlays, so no single pending box is
    // drawn. In the other case an empty pending_bbox_ takes the old box down.
    if (pending_indices_.size() > 1) {
        canvas_->set_pending_bbox(std::nullopt);
    } else {
        canvas_->set_pending_bbox(pending_bbox_);
    }
}

} // namespace kestrona
