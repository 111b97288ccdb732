// SymbolCaptureFlow: entering and leaving capture mode, routing boxes to the panel,
// confirming (register or append, then the background build) and cancelling.
#include "app/window/symbol_capture_flow.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "app/canvas/canvas_panel.h"
#include "app/window/document_controller.h"
#include "app/window/window_feedback.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "app/settings_dialog/settings_dialog.h"
#include "app/library_page/symbol_capture_panel.h"
#include "app/library_page/symbol_library_page.h"
#include "app/widgets/user_messages.h"
#include "core/common/program_folders.h"
#include "core/recognition/pipeline.h"
#include "core/symbols/sample_writing.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

SymbolCaptureFlow::SymbolCaptureFlow(MainWindow* window)
    : QObject(window), window_(window), success_title_(QStringLiteral("符号已添加")) {
    // The filter lets this object see the window's resizing and key presses; eventFilter acts on
    // them only while a capture is active.
    window_->installEventFilter(this);
}

SymbolCaptureFlow::~SymbolCaptureFlow() = default;

// The panel is made at first use and then kept, as a child of the window. Methods that run only
// during a capture use panel_ directly, because run has already called this.
SymbolCapturePanel* SymbolCaptureFlow::panel() {
    if (panel_ == nullptr) {
        panel_ = new SymbolCapturePanel(window_);
        // Asks for the canvas at each call instead of keeping a pointer, so the panel sees the
        // document open at that moment, or null.
        panel_->set_document_source([this]() -> const pdf::Document* {
            PdfCanvas* view = window_->canvas_panel()->canvas();
            return view ? view->document() : nullptr;
        });
        connect(panel_, &SymbolCapturePanel::confirmed, this, &SymbolCaptureFlow::confirm);
        connect(panel_, &SymbolCapturePanel::cancelled, this, &SymbolCaptureFlow::cancel);
        connect(panel_, &SymbolCapturePanel::reselect_requested, this, &SymbolCaptureFlow::restart);
        connect(panel_, &SymbolCapturePanel::manually_moved, this, &SymbolCaptureFlow::place_panel);
    }
    return panel_;
}

std::optional<CaptureNotice> SymbolCaptureFlow::take_notice() {
    // Moving out of an optional leaves it engaged, so the reset is what makes the notice readable
    // only once.
    std::optional<CaptureNotice> notice = std::move(notice_);
    notice_.reset();
    return notice;
}

// Blocks the caller in a nested event loop while the main window stays usable. confirm, cancel or
// on_build_done ends it through end_capture, and the outcome waits in notice_ for take_notice.
void SymbolCaptureFlow::run(SettingsDialog* dialog) {
    if (is_active()) {
        return;
    }
    PdfCanvas* view = window_->canvas_panel()->canvas();
    if (!window_->current_pdf_path() || view == nullptr || view->document() == nullptr) {
        modal_warning(dialog, QStringLiteral("无法添加符号"), QStringLiteral("请先在主窗口打开 PDF 图纸。"));
        return;
    }
    const SymbolCaptureRequest request = dialog->symbol_page()->take_capture_request();
    panel()->begin_capture(request.mode, request.target);
    success_title_ = panel_->is_append_mode() ? QStringLiteral("样本已添加") : QStringLiteral("符号已添加");
    // Cleared at the start, so a cancelled capture leaves no notice and an older one can't be
    // taken for this one's.
    notice_.reset();

    QEventLoop loop;
    loop_ = &loop;
    left_ = false;
    enter_capture_mode();
    loop.exec();
    // The loop can also end without end_capture, for instance when the application quits; the mode
    // is then left here. left_ keeps the clean-up from running twice.
    if (!left_) {
        leave_capture_mode();
    }
    loop_ = nullptr;
}

void SymbolCaptureFlow::enter_capture_mode() {
    // A place the user dragged the panel to lasts for one capture; the next starts in the default
    // corner.
    panel_->reset_manual_position();
    place_panel();
    PdfCanvas* view = window_->canvas();
    view->hide_float_editor();
    view->set_pending_bbox(std::nullopt);
    work_box_.reset();
    set_cross_cursor();
    window_->raise();
    window_->activateWindow();
    window_->setFocus();
    view->setFocus();
    status_message(window_, entry_status_text());
    window_->controller()->set_boxes_suspended(true); // boxes go to the capture, not the recognition
    // UniqueConnection keeps one box from being applied twice if the connection already exists.
    connect(view, &PdfCanvas::selection_finished, this, &SymbolCaptureFlow::apply_box, Qt::UniqueConnection);
}

QString SymbolCaptureFlow::entry_status_text() const {
    if (panel_ != nullptr && panel_->is_append_mode()) {
        return QStringLiteral("符号采集：为「%1」框选样本（Esc 取消）").arg(q(panel_->target()->char_));
    }
    return QStringLiteral("符号采集：请在 PDF 上框选符号区域（Esc 取消）");
}

void SymbolCaptureFlow::leave_capture_mode() {
    // Set first, so that end_capture and run both see the clean-up as done.
    left_ = true;
    window_->controller()->set_boxes_suspended(false);
    work_box_.reset();
    // The canvas is looked up again and may be gone; recognition of drawn boxes is resumed above
    // regardless.
    if (PdfCanvas* view = window_->canvas_panel()->canvas()) {
        disconnect(view, &PdfCanvas::selection_finished, this, &SymbolCaptureFlow::apply_box);
        restore_cursor();
        view->set_pending_bbox(std::nullopt);
    }
    if (panel_ != nullptr) {
        panel_->clear_selection();
        panel_->hide();
    }
}

void SymbolCaptureFlow::end_capture() {
    // The pointer is taken before the clean-up. quit() only marks the loop to end; run continues
    // once the current handler has returned.
    QEventLoop* loop = loop_;
    if (!left_) {
        leave_capture_mode();
    }
    if (loop != nullptr) {
        loop->quit();
    }
}

void SymbolCaptureFlow::set_cross_cursor() {
    if (PdfCanvas* view = window_->canvas_panel()->canvas()) {
        // The viewport is the widget under the mouse in a scroll area, so the cursor has to be set
        // there.
        view->viewport()->setCursor(Qt::CrossCursor);
    }
}

void SymbolCaptureFlow::restore_cursor() {
    if (PdfCanvas* view = window_->canvas_panel()->canvas()) {
        view->viewport()->unsetCursor();
    }
}

void SymbolCaptureFlow::apply_box(const BBox& box) {
    if (!is_active()) {
        return;
    }
    restore_cursor();
    PdfCanvas* view = window_->canvas_panel()->canvas();
    // The drawing may have been closed since the capture began; without it a box means nothing, so
    // the capture ends.
    if (view == nullptr || view->document() == nullptr || view->page_count() <= 0 ||
        !window_->current_pdf_path()) {
        cancel();
        return;
    }
    // The enlarged box is what the panel loads and what confirm falls back on, while the page
    // keeps showing the box as drawn.
    work_box_ = expand_bbox(box, window_->settings().selection_expand_percent);
    view->set_pending_bbox(box);
    panel()->load_selection(view->document(), view->page_index(), *work_box_,
                            window_->settings().recognition_charset_for_match(),
                            QString::fromStdString(path_to_utf8(window_->current_pdf_path()->filename())));
    place_panel();
    status_message(window_, QStringLiteral("请确认符号信息，或点「重选」重新框选"));
}

// Goes back to waiting for a box without leaving the mode: the box connection and the suspended
// recognition stay as they are.
void SymbolCaptureFlow::restart() {
    if (!is_active()) {
        return;
    }
    work_box_.reset();
    PdfCanvas* view = window_->canvas();
    view->set_pending_bbox(std::nullopt);
    panel()->show_waiting();
    place_panel();
    set_cross_cursor();
    view->setFocus();
    status_message(window_, entry_status_text());
}

void SymbolCaptureFlow::cancel() {
    if (!is_active()) {
        return;
    }
    status_message(window_, QStringLiteral("已取消符号采集"));
    end_capture();
}

void SymbolCaptureFlow::confirm() {
    // A second confirmation during the build would register the same sample again, so it is
    // ignored.
    if (!is_active() || build_running_) {
        return;
    }
    PdfCanvas* view = window_->canvas_panel()->canvas();
    // The panel's box wins, since it belongs to the selection on display; work_box_ serves only
    // when the panel has none.
    const std::optional<BBox> box = panel_->has_selection() ? panel_->bbox() : work_box_;
    if (view == nullptr || view->document() == nullptr || !box || !window_->current_pdf_path()) {
        cancel();
        return;
    }
    const std::filesystem::path root = symbol_library_dir();
    const std::string source = path_to_utf8(window_->current_pdf_path()->filename());
    // Chosen by the same test as the box, so that box and page belong together even if the view
    // has since turned to another page.
    const int page = panel_->has_selection() ? panel_->page_index() : view->page_index();
    LibraryOutcome added;
    if (panel_->is_append_mode()) {
        std::string output = panel_->target()->char_;
        // A target without a character of its own takes the one entered in the panel.
        if (output.empty()) {
            output = panel_->output_char().toStdString();
        }
        added = append_symbol_sample(root, output, *view->document(), page, *box, source);
    } else {
        added =
            register_new_symbol(root, panel_->output_char().toStdString(),
                                panel_->symbol_name().toStdString(), *view->document(), page, *box, source);
    }
    // Done before the outcome is checked, so nothing cached earlier outlives a change to the
    // library's files.
    clear_symbol_library_cache();
    if (!added.success) {
        // Nothing was added, so there is nothing to build; the capture ends with the reason as its
        // notice.
        notice_ = CaptureNotice{false, q(added.message)};
        end_capture();
        return;
    }
    show_progress(window_, QStringLiteral("正在构建符号库…"));
    // Holds off confirm until on_build_done. The capture mode and run's loop go on during the
    // build, so the window keeps responding.
    build_running_ = true;
    panel_->ok_button()->setEnabled(false);
    const QString message = q(added.message);
    run_in_thread(
        this, [root] { return rebuild_symbol_library(root); },
        [this, message](TaskResult<LibraryOutcome> result) {
            // Two ways to fail: the task threw, which needs a message made from the error, or it
            // finished and reports failure with its own text.
            if (result.is_error()) {
                on_build_done(message, true, false, user_message(FailedAction::BuildLibrary, result.error()));
            } else {
                on_build_done(message, false, result.value().success, q(result.value().message));
            }
        });
}

void SymbolCaptureFlow::on_build_done(const QString& message, bool raised, bool success,
                                      const QString& detail) {
    build_running_ = false;
    // Cleared a second time, because matching during the build may have filled the cache from the
    // old library.
    clear_symbol_library_cache();
    if (!raised && success) {
        notice_ = CaptureNotice{true, message + QLatin1Char('\n') + detail};
        show_toast(window_, QStringLiteral("✓ 符号库已重新构建"), TOAST_SUCCESS);
    } else {
        // The sample was already added when the build failed, so the notice gives that message
        // first and then the build's error.
        notice_ = CaptureNotice{false, message + QStringLiteral("\n符号库构建失败：") + detail};
        show_toast(window_, QStringLiteral("符号库构建失败"), TOAST_WARN);
    }
    // Comes after notice_ is set, since run returns to its caller once the loop ends.
    end_capture();
}

void SymbolCaptureFlow::place_panel() {
    if (panel_ == nullptr || !panel_->isVisible()) {
        return;
    }
    QWidget* room = window_->canvas_panel();
    // The panel is a child of the window, so the canvas area's corners are converted to window
    // coordinates.
    const QPoint top_left = room->mapTo(window_, QPoint(0, 0));
    const QPoint bottom_right = top_left + QPoint(room->width(), room->height());
    if (panel_->is_manually_positioned()) {
        // A panel the user moved keeps its place and is only pushed back inside the canvas area,
        // for example after the window shrank.
        panel_->clamp_to_rect(top_left, bottom_right, PANEL_GAP);
        panel_->raise();
        return;
    }
    const int table_width = window_->table_panel()->width();
    // A table 414 wide gives a base of 400, and one 150 wide is raised to 200, before the factor
    // is applied.
    int width = static_cast<int>(std::max(table_width - 14, 200) * SymbolCapturePanel::WIDTH_FACTOR);
    width = std::min(width, room->width() - 14);
    // Applied last, so the minimum wins over the room's limit and the panel stays usable in a
    // narrow window.
    width = std::max(width, SymbolCapturePanel::MIN_PANEL_WIDTH);
    panel_->set_panel_width(width);
    // Default place: the top right corner of the canvas area, PANEL_GAP from both edges.
    panel_->move(bottom_right.x() - PANEL_GAP - panel_->width(), top_left.y() + PANEL_GAP);
    panel_->clamp_to_rect(top_left, bottom_right, PANEL_GAP);
    panel_->raise();
}

bool SymbolCaptureFlow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && is_active()) {
        if (event->type() == QEvent::Resize) {
            place_panel();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool field_focused =
                panel_ != nullptr && (panel_->name_edit()->hasFocus() || panel_->output_edit()->hasFocus());
            // Escape in a text field doesn't end the capture, and a held key doesn't count, so one
            // long press can't cancel more than intended.
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && !field_focused) {
                cancel();
                // Consumed, so the same Escape doesn't also trigger the window's own handling;
                // resize events pass on as usual.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrona
