// SheetReviewController: the run of 识别本页, its progress and cancelling, the
// candidates on the page and in the list, accepting, deleting and editing them, and
// the question before leaving them.
#include "app/window/sheet_review_controller.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/canvas/canvas_panel.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/candidate_list.h"
#include "app/table/result_table.h"
#include "app/widgets/run_in_thread.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/window/window_feedback.h"
#include "core/boxes/drawn_box.h"
#include "core/store/entry_rules.h"

namespace kestrona {
namespace {

constexpr int PROGRESS_POLL_MS = 100;

bool contains_point(const BBox& box, double x, double y) {
    return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

// Each box contains the other's centre.
bool same_place(const BBox& a, const BBox& b) {
    return contains_point(a, (b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0) &&
           contains_point(b, (a.x0 + a.x1) / 2.0, (a.y0 + a.y1) / 2.0);
}

// The row of an accepted candidate. A callout that reads up or down the page keeps
// its turned box (along the reading direction), so that its bubble and highlight
// stand as for a drawn box around it.
DimEntry entry_for_candidate(int page, const std::string& zone, const SheetCandidate& found) {
    DimEntry entry = entry_for_bbox(page, zone, found.text, found.box);
    const double turned = std::fmod(std::abs(found.angle), 180.0);
    if (std::abs(turned - 90.0) < 1.0) {
        const BBox& b = found.box;
        entry.angle = found.angle;
        entry.box_cx = (b.x0 + b.x1) / 2.0;
        entry.box_cy = (b.y0 + b.y1) / 2.0;
        entry.box_w = b.y1 - b.y0;
        entry.box_h = b.x1 - b.x0;
    }
    return entry;
}

} // namespace

QString kind_display(const std::string& kind) {
    static const std::map<std::string, QString> names = {
        {"linear", QStringLiteral("线性")},
        {"diameter", QStringLiteral("直径")},
        {"radius", QStringLiteral("半径")},
        {"angle", QStringLiteral("角度")},
        {"thread", QStringLiteral("螺纹")},
        {"hole-callout", QStringLiteral("孔标注")},
        {"chamfer", QStringLiteral("倒角")},
        {"gdt-frame", QStringLiteral("形位公差")},
        {"surface-finish", QStringLiteral("粗糙度")},
        {"note", QStringLiteral("注释")},
        {"other", QStringLiteral("其他")},
    };
    const auto it = names.find(kind);
    return it != names.end() ? it->second : QString::fromStdString(kind);
}

SheetReviewController::SheetReviewController(MainWindow& window) : QObject(&window), window_(window) {
    list_ = new CandidateList;
    list_->hide();
    window_.table_panel()->add_below(list_);
    connect(list_, &CandidateList::accept_all_requested, this, &SheetReviewController::accept_all);
    connect(list_, &CandidateList::accept_requested, this, &SheetReviewController::accept);
    connect(list_, &CandidateList::delete_requested, this, &SheetReviewController::remove);
    connect(list_, &CandidateList::discard_requested, this, &SheetReviewController::discard);
    connect(list_, &CandidateList::text_edited, this, &SheetReviewController::edit_text);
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
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(0);
    connect(refresh_timer_, &QTimer::timeout, this, [this] {
        if (has_candidates()) {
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
    if (progress_) {
        progress_->cancel = true;
    }
}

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
    doc->finalize_pending_before_new();
    watch_table();
    const int page = canvas()->page_index();
    if (has_candidates() && page_ != page && !resolve_before_leaving()) {
        return;
    }
    const int serial = ++serial_;
    ++reread_serial_;
    cancel_reframe();
    running_ = true;
    run_page_ = page;
    progress_ = std::make_shared<Progress>();
    const std::filesystem::path path = *doc->pdf_path();
    const AppSettings settings = window_.settings();
    std::shared_ptr<Progress> progress = progress_;
    run_in_thread(
        this,
        [path, page, settings, progress] {
            const pdf::Document copy = pdf::Document::open(path);
            SheetOptions options;
            options.progress = [progress](std::size_t done, std::size_t total) {
                progress->done = done;
                progress->total = total;
                return !progress->cancel.load();
            };
            return find_dimensions(copy, page, settings, options);
        },
        [this, serial](TaskResult<SheetResult> result) {
            on_result(serial, result.is_error() ? SheetResult{} : result.value(),
                      QString::fromStdString(result.error_message()));
        });
    btn_cancel_->show();
    progress_timer_->start();
    emit running_changed(true);
    show_progress();
}

// Rows added, removed or renumbered elsewhere move the provisional numbers.
void SheetReviewController::watch_table() {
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
    const std::size_t total = progress_->total;
    const QString done = total > 0 ? QStringLiteral("已读 %1 / %2 处").arg(progress_->done).arg(total)
                                   : QStringLiteral("正在读取页面");
    status_message(&window_, QStringLiteral("识别本页中… %1（Esc 取消）").arg(done));
}

void SheetReviewController::cancel_run() {
    if (reframing()) {
        cancel_reframe();
        status_message(&window_, QStringLiteral("已取消重新框选"));
        return;
    }
    if (running_ && progress_) {
        progress_->cancel = true;
        status_message(&window_, QStringLiteral("正在取消识别本页…"));
    }
}

void SheetReviewController::end_run() {
    running_ = false;
    progress_.reset();
    progress_timer_->stop();
    btn_cancel_->hide();
    emit running_changed(reframing());
}

void SheetReviewController::on_result(int serial, const SheetResult& result, const QString& error) {
    if (serial != serial_) {
        return; // the page or the drawing changed while the run was going
    }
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
    page_ = run_page_;
    int order = 0;
    for (const SheetCandidate& found : result.candidates) {
        if (!overlaps_recorded_row(found.box)) {
            candidates_.push_back({found, order});
        }
        ++order;
    }
    const int offered = static_cast<int>(candidates_.size());
    const int known = static_cast<int>(result.candidates.size()) - offered;
    QString text = cancelled ? QStringLiteral("识别本页已取消：已找到 %1 处").arg(result.candidates.size())
                             : QStringLiteral("识别本页：找到 %1 处尺寸").arg(result.candidates.size());
    if (known > 0) {
        text += QStringLiteral("，其中 %1 处已在表中").arg(known);
    }
    text += offered > 0 ? QStringLiteral("，%1 处待确认").arg(offered) : QStringLiteral("，没有新的尺寸");
    status_message(&window_, text);
    refresh();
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
        if (entry.page == page_ && entry.has_bbox() && same_place(bbox_of(entry.bbox), box)) {
            return true;
        }
    }
    return false;
}

// ---- the candidates -----------------------------------------------------------------

int SheetReviewController::first_number() const {
    int base = 0;
    if (ResultTable* rows = table()) {
        for (int row = 0; row < rows->row_count(); ++row) {
            base = std::max(base, rows->serial_at(row).value_or(0));
        }
    }
    return base + 1;
}

void SheetReviewController::refresh() {
    if (!canvas() || !table()) {
        return;
    }
    const int first = first_number();
    const int current = list_->current_line();
    std::vector<CandidateLine> lines;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const SheetCandidate& found = candidates_[i].found;
        DimEntry entry;
        entry.page = page_;
        entry.zone = window_.controller()->zone_on_page(found.box, page_);
        lines.push_back({first + static_cast<int>(i), QString::fromStdString(found.text),
                         QString::fromStdString(zone_display(entry)), kind_display(found.kind)});
    }
    list_->set_lines(lines, current);
    list_->setVisible(!candidates_.empty());
    refresh_marks();
}

void SheetReviewController::refresh_marks() {
    PdfCanvas* view = canvas();
    if (!view) {
        return;
    }
    std::vector<CandidateMark> marks;
    if (view->page_index() == page_) {
        const int first = first_number();
        const int current = list_->current_line();
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const int line = static_cast<int>(i);
            marks.push_back({candidates_[i].found.box, first + line, line == current});
        }
    }
    view->set_candidate_marks(marks);
}

void SheetReviewController::accept_all() {
    std::vector<int> lines(candidates_.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = static_cast<int>(i);
    }
    accept_orders(lines);
}

void SheetReviewController::accept(const std::vector<int>& lines) {
    accept_orders(lines);
}

void SheetReviewController::accept_orders(const std::vector<int>& lines) {
    std::vector<ReviewCandidate> taken;
    std::vector<ReviewCandidate> kept;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const bool chosen = std::find(lines.begin(), lines.end(), static_cast<int>(i)) != lines.end();
        (chosen ? taken : kept).push_back(candidates_[i]);
    }
    if (taken.empty()) {
        return;
    }
    DocumentController* doc = window_.controller();
    std::vector<DimEntry> entries;
    std::vector<ReviewCandidate> written;
    std::vector<ReviewCandidate> candidates_kept_back;
    for (const ReviewCandidate& candidate : taken) {
        // A box drawn meanwhile over the same dimension keeps its row; no duplicate.
        // A candidate still being read, or read as nothing, stays offered.
        if (overlaps_recorded_row(candidate.found.box) || is_invalid_for_confirmation(candidate.found.text)) {
            if (!overlaps_recorded_row(candidate.found.box)) {
                candidates_kept_back.push_back(candidate);
            }
            continue;
        }
        const BBox& box = candidate.found.box;
        entries.push_back(entry_for_candidate(page_, doc->zone_on_page(box, page_), candidate.found));
        written.push_back(candidate);
    }
    candidates_ = std::move(kept);
    for (ReviewCandidate& c : candidates_kept_back) {
        candidates_.push_back(std::move(c));
    }
    std::sort(candidates_.begin(), candidates_.end(),
              [](const ReviewCandidate& a, const ReviewCandidate& b) { return a.order < b.order; });
    const std::vector<int> rows = doc->add_sheet_rows(entries);
    if (!rows.empty()) {
        accepted_ = std::move(written);
        accepted_page_ = page_;
        accepted_step_ = doc->undo_step();
        show_toast(&window_, QStringLiteral("✓ 已接受 %1 处尺寸").arg(rows.size()),
                   QString::fromUtf8(TOAST_SUCCESS));
        status_message(&window_, QStringLiteral("已接受 %1 处尺寸（Ctrl+Z 撤销）").arg(rows.size()));
    }
    refresh();
    if (has_candidates()) {
        list_->grid()->setFocus(Qt::OtherFocusReason);
    } else if (canvas()) {
        canvas()->setFocus(Qt::OtherFocusReason);
    }
}

void SheetReviewController::on_undo_applied(int step) {
    if (step != accepted_step_ || accepted_.empty() || !canvas() ||
        canvas()->page_index() != accepted_page_) {
        return;
    }
    if (page_ != accepted_page_) {
        candidates_.clear();
    }
    page_ = accepted_page_;
    for (ReviewCandidate& candidate : accepted_) {
        candidates_.push_back(std::move(candidate));
    }
    std::sort(candidates_.begin(), candidates_.end(),
              [](const ReviewCandidate& a, const ReviewCandidate& b) { return a.order < b.order; });
    accepted_.clear();
    accepted_step_ = -1;
    refresh();
}

void SheetReviewController::remove(const std::vector<int>& lines) {
    std::vector<ReviewCandidate> kept;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        if (std::find(lines.begin(), lines.end(), static_cast<int>(i)) == lines.end()) {
            kept.push_back(candidates_[i]);
        }
    }
    const int first = lines.empty() ? 0 : *std::min_element(lines.begin(), lines.end());
    candidates_ = std::move(kept);
    refresh();
    if (has_candidates()) {
        // The cursor stays where the first deleted one was.
        list_->set_current_line(std::min(first, static_cast<int>(candidates_.size()) - 1));
        list_->grid()->setFocus(Qt::OtherFocusReason);
    }
}

void SheetReviewController::discard() {
    candidates_.clear();
    ++reread_serial_;
    cancel_reframe();
    refresh();
}

void SheetReviewController::edit_text(int line, const QString& text) {
    if (line >= 0 && line < static_cast<int>(candidates_.size())) {
        candidates_[static_cast<size_t>(line)].found.text = text.toStdString();
    }
}

// ---- new boxes for candidates -------------------------------------------------------

void SheetReviewController::resize_candidate(int line, double factor) {
    if (line < 0 || line >= static_cast<int>(candidates_.size()) || factor <= 0.0) {
        return;
    }
    const BBox& b = candidates_[static_cast<size_t>(line)].found.box;
    const double cx = (b.x0 + b.x1) / 2.0;
    const double cy = (b.y0 + b.y1) / 2.0;
    const double hw = (b.x1 - b.x0) / 2.0 * factor;
    const double hh = (b.y1 - b.y0) / 2.0 * factor;
    set_candidate_box(line, {cx - hw, cy - hh, cx + hw, cy + hh});
}

void SheetReviewController::set_candidate_box(int line, const BBox& box) {
    DocumentController* doc = window_.controller();
    if (line < 0 || line >= static_cast<int>(candidates_.size()) || !doc->pdf_open() || !table()) {
        return;
    }
    ReviewCandidate& candidate = candidates_[static_cast<size_t>(line)];
    candidate.found.box = box;
    candidate.found.text = RECOGNIZING_TEXT;
    refresh();
    list_->set_current_line(line);
    const int order = candidate.order;
    const int serial = reread_serial_;
    const int page = page_;
    const std::filesystem::path path = *doc->pdf_path();
    const AppSettings settings = window_.settings();
    DrawnBoxOptions options;
    options.expand = false; // the box as the user sized it
    options.excluded = excluded_boxes_for_page(table()->entries(), page, settings);
    ++rereads_running_;
    run_in_thread(
        this,
        [path, page, box, settings, options] {
            const pdf::Document copy = pdf::Document::open(path);
            return recognize_drawn_box(copy, page, box, settings, options);
        },
        [this, serial, order, box](TaskResult<RecognitionOutcome> result) {
            --rereads_running_;
            if (serial != reread_serial_) {
                return;
            }
            for (ReviewCandidate& c : candidates_) {
                if (c.order == order && c.found.box == box) {
                    c.found.text = result.is_error() ? NOT_RECOGNIZED : result.value().text;
                    const int current = list_->current_line();
                    refresh();
                    list_->set_current_line(current);
                    emit candidate_reread(order);
                    return;
                }
            }
        });
}

void SheetReviewController::reframe_candidate(int line) {
    if (line < 0 || line >= static_cast<int>(candidates_.size()) || !canvas()) {
        return;
    }
    window_.controller()->finalize_pending_before_new();
    reframe_order_ = candidates_[static_cast<size_t>(line)].order;
    set_suspended_boxes(true);
    canvas()->setFocus(Qt::OtherFocusReason);
    status_message(&window_,
                   QStringLiteral("请在页面上框出第 %1 项的新范围（Esc 取消）").arg(first_number() + line));
}

void SheetReviewController::cancel_reframe() {
    if (reframe_order_ >= 0) {
        reframe_order_ = -1;
        set_suspended_boxes(false);
    }
}

// While a new box is awaited, drawn boxes come here instead of to the box controller.
void SheetReviewController::set_suspended_boxes(bool suspended) {
    window_.controller()->set_boxes_suspended(suspended);
    PdfCanvas* view = canvas();
    if (!view) {
        return;
    }
    if (suspended) {
        connect(view, &PdfCanvas::selection_finished, this, &SheetReviewController::on_box_drawn,
                Qt::UniqueConnection);
    } else {
        disconnect(view, &PdfCanvas::selection_finished, this, &SheetReviewController::on_box_drawn);
    }
    emit running_changed(running_ || suspended);
}

void SheetReviewController::on_box_drawn(const BBox& box) {
    const int order = reframe_order_;
    cancel_reframe();
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        if (candidates_[i].order == order) {
            set_candidate_box(static_cast<int>(i), box);
            list_->grid()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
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
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == accept) {
        return PendingCandidatesChoice::Accept;
    }
    return box.clickedButton() == drop ? PendingCandidatesChoice::Discard : PendingCandidatesChoice::Cancel;
}

bool SheetReviewController::resolve_before_leaving() {
    cancel_reframe();
    if (running_) {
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
    if (index == page_) {
        refresh();
    }
}

} // namespace kestrona
