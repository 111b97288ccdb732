// SheetReviewController: new boxes for candidates. A box scaled by + / - or drawn
// anew on the page (重新框选: the next drawn box goes here, not to the box
// controller) is read again in the background like a drawn box; the reading
// replaces the candidate's text.
#include "app/window/sheet_review_controller.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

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

// ---- new boxes for candidates -------------------------------------------------------

void SheetReviewController::resize_candidate(int line, double factor) {
    // A line that no longer exists is ignored, and so is a factor of zero or less, which would
    // collapse the box or turn it inside out.
    if (line < 0 || line >= static_cast<int>(candidates_.size()) || factor <= 0.0) {
        return;
    }
    const BBox& b = candidates_[static_cast<size_t>(line)].found.box;
    // Scales about the centre, so the box grows or shrinks evenly on all sides. With factor 1.5, a
    // box from x 10 to 30 has centre 20 and half width 10, which becomes 15: the new box runs from
    // 5 to 35.
    const double cx = (b.x0 + b.x1) / 2.0;
    const double cy = (b.y0 + b.y1) / 2.0;
    const double hw = (b.x1 - b.x0) / 2.0 * factor;
    const double hh = (b.y1 - b.y0) / 2.0 * factor;
    set_candidate_box(line, {cx - hw, cy - hh, cx + hw, cy + hh});
}

// Stores the new box, shows a placeholder text and starts a background reading. The line number
// holds only for now, as lines shift when candidates are accepted or deleted; the result is
// therefore matched by order, box and serial.
void SheetReviewController::set_candidate_box(int line, const BBox& box) {
    DocumentController* doc = window_.controller();
    if (line < 0 || line >= static_cast<int>(candidates_.size()) || !doc->pdf_open() || !table()) {
        return;
    }
    ReviewCandidate& candidate = candidates_[static_cast<size_t>(line)];
    candidate.found.box = box;
    // The placeholder also keeps the candidate from being accepted: accept_orders() leaves such a
    // text in the list until a reading replaces it.
    candidate.found.text = RECOGNIZING_TEXT;
    refresh();
    list_->set_current_line(line);
    const int order = candidate.order;
    // discard() raises the serial, so a reading that started before it can be told apart when it
    // returns.
    const int serial = reread_serial_;
    const int page = page_;
    // Path, settings and excluded boxes are copied here on the GUI thread. The worker opens its
    // own document from the path and so shares neither the open document nor the table with the
    // window.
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
            // Counted down before any early return, so the counter stays right for readings whose
            // result is dropped.
            --rereads_running_;
            if (serial != reread_serial_) {
                return;
            }
            for (ReviewCandidate& c : candidates_) {
                // The box must match as well as the order. If a candidate is scaled twice in quick
                // succession, the first reading returns with a box the candidate no longer has and
                // is ignored; only the second fills in the text. A deleted candidate matches
                // nothing.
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
    // A box still waiting for confirmation is settled first, because from here on drawn boxes go
    // to the candidate.
    window_.controller()->finalize_pending_before_new();
    // Remembers the order instead of the line, so the right candidate is found even if the list
    // changes before the box is drawn.
    reframe_order_ = candidates_[static_cast<size_t>(line)].order;
    set_suspended_boxes(true);
    canvas()->setFocus(Qt::OtherFocusReason);
    status_message(&window_,
                   QStringLiteral("请在页面上框出第 %1 项的新范围（Esc 取消）").arg(first_number() + line));
}

void SheetReviewController::cancel_reframe() {
    // Orders from 0 up mean a box is awaited and -1 means none, so calling this with nothing
    // pending is harmless. The order is reset before the signal goes out, so its receivers already
    // see the wait as over.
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
        // The unique connection matters when a second candidate is reframed before the first got
        // its box: a doubled connection would deliver one drawn box twice.
        connect(view, &PdfCanvas::selection_finished, this, &SheetReviewController::on_box_drawn,
                Qt::UniqueConnection);
    } else {
        disconnect(view, &PdfCanvas::selection_finished, this, &SheetReviewController::on_box_drawn);
    }
    // Reports active during a wait as well as during a run, which is what keeps the window's Esc
    // action enabled until the box is drawn or cancelled.
    emit running_changed(running_ || suspended);
}

void SheetReviewController::on_box_drawn(const BBox& box) {
    // Copied first, since cancel_reframe() resets it to -1. Cancelling before the box is used
    // means one drawn box serves one candidate and the next goes to the box controller again. If
    // the candidate has gone meanwhile, the box is dropped.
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

} // namespace kestrona
