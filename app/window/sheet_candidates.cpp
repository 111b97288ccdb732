// SheetReviewController: the candidates under review: their lines and marks with
// provisional numbers, accepting (all or the selected ones, one undo step, offered
// again by its undo), deleting, discarding and editing them.
#include "app/window/sheet_review_controller.h"

#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/canvas/pdf_canvas.h"
#include "app/table/candidate_list.h"
#include "app/table/result_table.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/window/window_feedback.h"
#include "core/boxes/drawn_box.h"
#include "core/store/entry_rules.h"

namespace kestrona {
namespace {

// stand as for a drawn box around it.
DimEntry entry_for_candidate(int page, const std::string& zone, const SheetCandidate& found) {
    DimEntry entry = entry_for_bbox(page, zone, found.text, found.box);
    // Folds the angle so that both upright directions give 90: -90 becomes 90, and 270 leaves 90
    // as the remainder. Angles less than one degree away, such as 89.5, count too; any other angle
    // keeps the entry as entry_for_bbox() made it.
    const double turned = std::fmod(std::abs(found.angle), 180.0);
    if (std::abs(turned - 90.0) < 1.0) {
        const BBox& b = found.box;
        entry.angle = found.angle;
        entry.box_cx = (b.x0 + b.x1) / 2.0;
        entry.box_cy = (b.y0 + b.y1) / 2.0;
        // Width and height are measured along the turned text, so the page box's sides swap: a box
        // 10 wide and 40 high gives box_w 40 and box_h 10.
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
    // A kind missing from the map is shown under its raw name rather than as an empty cell.
    return it != names.end() ? it->second : QString::fromStdString(kind);
}

// ---- the candidates -----------------------------------------------------------------

int SheetReviewController::first_number() const {
    // One above the highest serial in the table, not the row count: serials 1, 2 and 7 give 8, and
    // an empty table gives 1. Rows without a serial count as 0. The numbers are provisional, as
    // they are worked out anew at each refresh.
    int base = 0;
    if (ResultTable* rows = table()) {
        for (int row = 0; row < rows->row_count(); ++row) {
            base = std::max(base, rows->serial_at(row).value_or(0));
        }
    }
    return base + 1;
}

// Rebuilds the list and the page marks from candidates_. Methods that change the candidates call
// it afterwards, since the line numbers and the provisional serials both follow from the position
// in that vector.
void SheetReviewController::refresh() {
    if (!canvas() || !table()) {
        return;
    }
    const int first = first_number();
    const int current = list_->current_line();
    std::vector<CandidateLine> lines;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const SheetCandidate& found = candidates_[i].found;
        // A throwaway entry: only page and zone are filled in, to get the zone text in its display
        // form.
        DimEntry entry;
        entry.page = page_;
        entry.zone = window_.controller()->zone_on_page(found.box, page_);
        lines.push_back({first + static_cast<int>(i), QString::fromStdString(found.text),
                         QString::fromStdString(zone_display(entry)), kind_display(found.kind)});
    }
    // The current line is read before the rebuild and handed back, so that a refresh does not lose
    // the user's place.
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
    // Candidates belong to page_ alone. On another page the marks stay empty, and setting the
    // empty list clears what was drawn before.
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

// Despite the name, the numbers are positions in candidates_, not order values. The chosen
// candidates are split off, turned into table rows in one call, and remembered for
// on_undo_applied(); those that cannot be written yet go back to the list.
void SheetReviewController::accept_orders(const std::vector<int>& lines) {
    std::vector<ReviewCandidate> taken;
    std::vector<ReviewCandidate> kept;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        // Testing each candidate against the chosen lines makes duplicate or out-of-range line
        // numbers harmless and keeps list order whatever order the lines came in.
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
            // Overlap decides first: such a candidate leaves the list for good, even if it has no
            // usable text. Only one that overlaps no row and lacks a usable text is kept back.
            if (!overlaps_recorded_row(candidate.found.box)) {
                candidates_kept_back.push_back(candidate);
            }
            continue;
        }
        const BBox& box = candidate.found.box;
        // Rows are gathered here and added after the loop, so the overlap test sees only rows that
        // were there before, and two candidates of one batch do not shut each other out.
        entries.push_back(entry_for_candidate(page_, doc->zone_on_page(box, page_), candidate.found));
        written.push_back(candidate);
    }
    candidates_ = std::move(kept);
    for (ReviewCandidate& c : candidates_kept_back) {
        candidates_.push_back(std::move(c));
    }
    // Those kept back were appended at the end; sorting by order returns them to their old places.
    // With orders 0, 2 and then 1 kept back, the list reads 0, 1, 2 again.
    std::sort(candidates_.begin(), candidates_.end(),
              [](const ReviewCandidate& a, const ReviewCandidate& b) { return a.order < b.order; });
    const std::vector<int> rows = doc->add_sheet_rows(entries);
    if (!rows.empty()) {
        // Recorded only when rows were really added, so a call that adds nothing leaves the
        // previous acceptance available to its undo. The step is read after adding, so that it
        // names the step on_undo_applied() will be told about.
        accepted_ = std::move(written);
        accepted_page_ = page_;
        accepted_step_ = doc->undo_step();
        show_toast(&window_, QStringLiteral("✓ 已接受 %1 处尺寸").arg(rows.size()),
                   QString::fromUtf8(TOAST_SUCCESS));
        status_message(&window_, QStringLiteral("已接受 %1 处尺寸（Ctrl+Z 撤销）").arg(rows.size()));
    }
    refresh();
    // Keyboard focus stays in the list while something is left to review and otherwise moves to
    // the page.
    if (has_candidates()) {
        list_->grid()->setFocus(Qt::OtherFocusReason);
    } else if (canvas()) {
        canvas()->setFocus(Qt::OtherFocusReason);
    }
}

void SheetReviewController::on_undo_applied(int step) {
    // Only the undo of the last acceptance, with its page on show, brings candidates back. Undoing
    // another step passes through and leaves the remembered ones untouched.
    if (step != accepted_step_ || accepted_.empty() || !canvas() ||
        canvas()->page_index() != accepted_page_) {
        return;
    }
    // The list holds candidates of a single page, so those of another page are dropped before
    // page_ changes; otherwise they would be marked on the wrong page.
    if (page_ != accepted_page_) {
        candidates_.clear();
    }
    page_ = accepted_page_;
    for (ReviewCandidate& candidate : accepted_) {
        candidates_.push_back(std::move(candidate));
    }
    // Candidates still under review and those returning are merged by order, so each regains its
    // place.
    std::sort(candidates_.begin(), candidates_.end(),
              [](const ReviewCandidate& a, const ReviewCandidate& b) { return a.order < b.order; });
    // Emptied, and the step reset, so that the same candidates cannot be offered twice.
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
    // Readings still under way cannot be stopped here; raising the serial makes their results be
    // ignored, even if a later list holds the same order and box.
    ++reread_serial_;
    // Also ends a wait for a new box, whose candidate has just been removed, so that drawn boxes
    // reach the box controller again.
    cancel_reframe();
    refresh();
}

void SheetReviewController::edit_text(int line, const QString& text) {
    if (line >= 0 && line < static_cast<int>(candidates_.size())) {
        // Only the stored text changes, and accepting later uses it. The marks carry box and
        // number but no text, so they need no rebuild.
        candidates_[static_cast<size_t>(line)].found.text = text.toStdString();
    }
}

} // namespace kestrona
