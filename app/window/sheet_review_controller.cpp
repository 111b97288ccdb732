// SheetReviewController: construction, the run of 识别本页 with its progress and
// cancelling, which found dimensions are offered, and the question before leaving
// pending candidates. The candidates themselves are in sheet_candidates.cpp, their
// new boxes in sheet_candidate_boxes.cpp.
#include "app/window/sheet_review_controller.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

#include "app/canvas/canvas_panel.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/candidate_list.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/window/window_feedback.h"
#include "core/settings/sheet_numbering.h"
#include "core/boxes/drawn_box.h"

namespace kestrona {
namespace {

// The worker writes its counts into shared atomics and the GUI thread polls them at this interval,
// so no signal has to cross threads for each region read.
constexpr int PROGRESS_POLL_MS = 100;
constexpr int EDIT_RETRY_MS = 300;

bool contains_point(const BBox& box, double x, double y) {
    // Edges count as inside, and the box must be ordered (x0 <= x1, y0 <= y1) or nothing matches.
    return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

// Each box contains the other's centre.
bool same_place(const BBox& a, const BBox& b) {
    // Asking both ways keeps apart boxes that merely touch or nest. With x ranges 0..100 and
    // 0..10, the small box's centre 5 lies in the large one, but the large one's centre 50 is
    // outside the small one, so they count as different places.
    return contains_point(a, (b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0) &&
           contains_point(b, (a.x0 + a.x1) / 2.0, (a.y0 + a.y1) / 2.0);
}

// The row of an accepted candidate. A callout that reads up or down the page keeps
// its turned box (along the reading direction), so that its bubble and highlight
} // namespace

// Wires the list, the cancel button and the timers to their handlers; no run begins here. The
// result table may not be ready yet, so its signals are connected later by watch_table.
SheetReviewController::SheetReviewController(MainWindow& window) : QObject(&window), window_(window) {
    list_ = new CandidateList;
    list_->hide();
    window_.table_panel()->add_below(list_);
    connect(list_, &CandidateList::accept_all_requested, this, &SheetReviewController::accept_all);
    connect(list_, &CandidateList::accept_requested, this, &SheetReviewController::accept);
    connect(list_, &CandidateList::delete_requested, this, &SheetReviewController::remove);
    connect(list_, &CandidateList::discard_requested, this, &SheetReviewController::discard);
    connect(list_, &CandidateList::text_edited, this, &SheetReviewController::edit_text);
    // The line can be -1 or lie beyond candidates_, so it is checked before indexing. The marks
    // are refreshed in either case, which also covers a lost selection.
    connect(list_, &CandidateList::current_line_changed, this, [this](int line) {
        refresh_marks();
        if (line >= 0 && line < static_cast<int>(candidates_.size()) && canvas()) {
            canvas()->center_on_bbox(candidates_[static_cast<size_t>(line)].found.box);
        }
    });

    btn_cancel_ = new QPushButton(QStringLiteral("取消识别"));
    btn_cancel_->setToolTip(QStringLiteral("停止识别本页 (Esc)"));
    btn_cancel_->hide();
    window_.statusBar()->addPermanentWidget(btn_cancel_);
    connect(btn_cancel_, &QPushButton::clicked, this, &SheetReviewController::cancel_run);

    progress_timer_ = new QTimer(this);
    progress_timer_->setInterval(PROGRESS_POLL_MS);
    connect(progress_timer_, &QTimer::timeout, this, &SheetReviewController::show_progress);
    connect(window_.controller(), &DocumentController::undo_applied, this,
            &SheetReviewController::on_undo_applied);
    // A single shot of 0 ms fires once control is back in the event loop, and each further start()
    // restarts it. Ten rows inserted in one go therefore cause one refresh, not ten.
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(0);
    connect(refresh_timer_, &QTimer::timeout, this, [this] {
        if (list_->editing()) {
            refresh_timer_->start(EDIT_RETRY_MS); // not under the user's hands
            return;
        }
        // start(EDIT_RETRY_MS) also changed the stored interval, so it is put back to 0; otherwise
        // every later refresh would lag by 300 ms.
        refresh_timer_->setInterval(0);
        if (has_candidates()) {
            // The current line is read before the refresh and set again after it, so the user
            // keeps their place in the list.
            const int current = list_->current_line();
            refresh();
            list_->set_current_line(current);
        }
    });
    // A page grid that arrives late gives the candidates their zones.
    connect(window_.controller(), &DocumentController::grid_stored, refresh_timer_,
            qOverload<>(&QTimer::start));
    connect(list_, &CandidateList::reframe_requested, this, &SheetReviewController::reframe_candidate);
    connect(list_, &CandidateList::resize_requested, this, &SheetReviewController::resize_candidate);
}

SheetReviewController::~SheetReviewController() {
    // The worker is not waited for. It holds its own share of Progress, so the flag stays valid
    // after this object is gone.
    if (progress_) {
        progress_->cancel = true;
    }
}

// Null until the window has its canvas; callers test the result before using it.
PdfCanvas* SheetReviewController::canvas() const {
    return window_.canvas_ready() ? window_.canvas() : nullptr;
}

ResultTable* SheetReviewController::table() const {
    return window_.table_ready() ? window_.result_table() : nullptr;
}

// ---- the run ----------------------------------------------------------------------

void SheetReviewController::start() {
    DocumentController* doc = window_.controller();
    if (running_ || !doc->pdf_open() || !canvas() || !table()) {
        return;
    }
    // An edit still pending in the table is settled first, before the page is read and rows are
    // compared.
    doc->finalize_pending_before_new();
    watch_table();
    const int page = canvas()->page_index();
    // Candidates of another page must be settled before a new run replaces them. Those of the same
    // page stay on offer until on_result clears them, so a failed run leaves them in place.
    if (has_candidates() && page_ != page && !resolve_before_leaving()) {
        return;
    }
    // The result callback carries this number. Raising serial_ later is enough to make on_result
    // ignore a run that no longer matters.
    const int serial = ++serial_;
    ++reread_serial_;
    cancel_reframe();
    running_ = true;
    run_page_ = page;
    progress_ = std::make_shared<Progress>();
    // Path and settings are copied on the GUI thread, so the worker reads nothing that belongs to
    // the window.
    const std::filesystem::path path = *doc->pdf_path();
    const AppSettings settings = window_.settings();
    // The lambda needs its own pointer, because end_run resets progress_ while the worker may
    // still be counting.
    std::shared_ptr<Progress> progress = progress_;
    run_in_thread(
        this,
        [path, page, settings, progress] {
            const pdf::Document copy = pdf::Document::open(path);
            SheetOptions options;
            options.order = sheet_numbering(settings) == SheetNumbering::Clockwise ? SheetOrder::Clockwise
                                                                                   : SheetOrder::ByZone;
            // Called on the worker thread; it returns false once cancel is set, which tells the
            // finder to stop.
            options.progress = [progress](std::size_t done, std::size_t total) {
                progress->done = done;
                progress->total = total;
                return !progress->cancel.load();
            };
            return find_dimensions(copy, page, settings, options);
        },
        [this, serial](TaskResult<SheetResult> result) {
            // A failed task is passed on as an empty result plus its message; on_result takes a
            // non-empty message as the sign of failure.
            on_result(serial, result.is_error() ? SheetResult{} : result.value(),
                      QString::fromStdString(result.error_message()));
        });
    btn_cancel_->show();
    progress_timer_->start();
    emit running_changed(true);
    // Shows the first message at once instead of after the first timer tick.
    show_progress();
}

// Rows added, removed or renumbered elsewhere move the provisional numbers.
void SheetReviewController::watch_table() {
    // Called at every start, but the connections are made once; repeating them would only multiply
    // the signals.
    if (table_watched_ || !table()) {
        return;
    }
    table_watched_ = true;
    QAbstractItemModel* rows = table()->grid()->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(rows, signal, refresh_timer_, qOverload<>(&QTimer::start));
    }
    connect(rows, &QAbstractItemModel::dataChanged, refresh_timer_, qOverload<>(&QTimer::start));
    connect(rows, &QAbstractItemModel::modelReset, refresh_timer_, qOverload<>(&QTimer::start));
}

void SheetReviewController::show_progress() {
    if (!running_ || !progress_) {
        return;
    }
    // A total of 0 means the finder has not reported yet, so a general text stands in for "0 / 0".
    const std::size_t total = progress_->total;
    const QString done = total > 0 ? QStringLiteral("已读 %1 / %2 处").arg(progress_->done).arg(total)
                                   : QStringLiteral("正在读取页面");
    status_message(&window_, QStringLiteral("识别本页中… %1（Esc 取消）").arg(done));
}

void SheetReviewController::cancel_run() {
    // An awaited box takes precedence: the first cancel ends the reframing and leaves a run going,
    // the next one stops the run.
    if (reframing()) {
        cancel_reframe();
        status_message(&window_, QStringLiteral("已取消重新框选"));
        return;
    }
    if (running_ && progress_) {
        // Only asks the worker to stop. The run stays active until its result reaches on_result,
        // which still offers what was found.
        progress_->cancel = true;
        status_message(&window_, QStringLiteral("正在取消识别本页…"));
    }
}

void SheetReviewController::end_run() {
    running_ = false;
    progress_.reset();
    progress_timer_->stop();
    btn_cancel_->hide();
    // The signal covers both activities, so it stays true while a new box is still awaited.
    emit running_changed(reframing());
}

void SheetReviewController::on_result(int serial, const SheetResult& result, const QString& error) {
    if (serial != serial_) {
        return; // the page or the drawing changed while the run was going
    }
    // Read before end_run drops progress_. Both conditions are needed: if cancel came too late to
    // cut the search short, the result is complete and is reported as such.
    const bool cancelled = progress_ && progress_->cancel && result.cancelled;
    end_run();
    if (!error.isEmpty()) {
        show_toast(&window_, QStringLiteral("识别本页失败：%1").arg(error), QString::fromUtf8(TOAST_WARN));
        status_message(&window_, QStringLiteral("识别本页失败"));
        return;
    }
    if (!canvas() || canvas()->page_index() != run_page_) {
        return;
    }
    // A second run of the same page offers its candidates anew.
    candidates_.clear();
    // Must be set before the loop, since overlaps_recorded_row compares rows against page_.
    page_ = run_page_;
    int order = 0;
    for (const SheetCandidate& found : result.candidates) {
        if (!overlaps_recorded_row(found.box)) {
            candidates_.push_back({found, order});
        }
        // Counts skipped dimensions too, so order keeps the finder's numbering. If the second of
        // three is already in the table, the offered ones have orders 0 and 2.
        ++order;
    }
    const int offered = static_cast<int>(candidates_.size());
    // With 12 found and 9 offered, 3 are reported as already in the table.
    const int known = static_cast<int>(result.candidates.size()) - offered;
    QString text = cancelled ? QStringLiteral("识别本页已取消：已找到 %1 处").arg(result.candidates.size())
                             : QStringLiteral("识别本页：找到 %1 处尺寸").arg(result.candidates.size());
    if (known > 0) {
        text += QStringLiteral("，其中 %1 处已在表中").arg(known);
    }
    text += offered > 0 ? QStringLiteral("，%1 处待确认").arg(offered) : QStringLiteral("，没有新的尺寸");
    status_message(&window_, text);
    refresh();
    // Focus moves to the list only when there is something to decide.
    if (offered > 0) {
        list_->grid()->setFocus(Qt::OtherFocusReason);
    }
    emit run_finished(offered, static_cast<int>(result.candidates.size()));
}

bool SheetReviewController::overlaps_recorded_row(const BBox& box) const {
    ResultTable* rows = table();
    if (!rows) {
        return false;
    }
    for (const DimEntry& entry : rows->entries()) {
        // Rows without a box can't be matched by place, so their dimensions are offered again.
        if (entry.page == page_ && entry.has_bbox() && same_place(bbox_of(entry.bbox), box)) {
            return true;
        }
    }
    return false;
}

// ---- leaving ------------------------------------------------------------------------

PendingCandidatesChoice SheetReviewController::ask_user() {
    if (ask_) {
        return ask_();
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("识别本页"),
                    QStringLiteral("本页还有 %1 处识别结果待确认。").arg(candidates_.size()),
                    QMessageBox::NoButton, &window_);
    box.setInformativeText(QStringLiteral("接受：全部写入表格；放弃：不写入。"));
    QPushButton* accept = box.addButton(QStringLiteral("全部接受"), QMessageBox::AcceptRole);
    QPushButton* drop = box.addButton(QStringLiteral("放弃"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    // Escape and closing the box count as staying, so neither loses candidates.
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == accept) {
        return PendingCandidatesChoice::Accept;
    }
    return box.clickedButton() == drop ? PendingCandidatesChoice::Discard : PendingCandidatesChoice::Cancel;
}

bool SheetReviewController::resolve_before_leaving() {
    // Happens before the question, so the wait for a new box ends even if the user then chooses to
    // stay.
    cancel_reframe();
    if (running_) {
        // Raised before end_run, so a result already on its way fails the serial check. Unlike
        // cancel_run, this drops what the run had found.
        ++serial_; // its result is dropped
        if (progress_) {
            progress_->cancel = true;
        }
        end_run();
        status_message(&window_, QStringLiteral("识别本页已取消"));
    }
    if (!has_candidates()) {
        return true;
    }
    switch (ask_user()) {
    case PendingCandidatesChoice::Accept:
        accept_all();
        return true;
    case PendingCandidatesChoice::Discard:
        discard();
        return true;
    case PendingCandidatesChoice::Cancel:
        return false;
    }
    return false;
}

void SheetReviewController::on_page_shown(int index) {
    if (running_ && index != run_page_) {
        resolve_before_leaving();
    }
    // Brings the candidates' marks back when their own page is shown again.
    if (index == page_) {
        refresh();
    }
}

} // namespace kestrona
