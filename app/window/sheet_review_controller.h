// SheetReviewController: 识别本页, the whole page at once. It runs find_dimensions on
// the shown page in the background (the worker opens its own copy of the PDF, in
// the reading mode of the settings), shows the progress in the status bar with a
// cancel button (Esc cancels too), and then offers the found dimensions that do not
// overlap a recorded row (each box contains the other's centre) as candidates:
// dashed boxes with provisional numbers on the page and lines of the amber
// "待确认" list under the table. The user accepts all or some of them, deletes
// them or edits their texts; accepted candidates become ordinary rows through
// DocumentController::add_sheet_rows (one undo step; Ctrl+Z offers them again).
//
// Candidates are never rows of the table and never reach the sidecar. Before the
// page changes, another PDF is opened or the window closes, pending candidates are
// resolved by asking (全部接受 / 放弃 / 取消).
//
//   sheet_review_controller.cpp  the run, what is offered, leaving
//   sheet_candidates.cpp         lines and marks, accepting, deleting, editing, undo
//   sheet_candidate_boxes.cpp    new boxes (+ / -, 重新框选) read again
// GUI thread only; nothing here throws.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/boxes/sheet_dimensions.h"

class QPushButton;
class QTimer;

namespace kestrona {

class CandidateList;
class MainWindow;
class PdfCanvas;
class ResultTable;

// What the user wants done with candidates still pending.
enum class PendingCandidatesChoice { Accept, Discard, Cancel };

// One found dimension under review; `order` is its place in the finder's numbering.
struct ReviewCandidate {
    SheetCandidate found;
    int order = 0;
};

class SheetReviewController : public QObject {
    Q_OBJECT
  public:
    explicit SheetReviewController(MainWindow& window);
    ~SheetReviewController() override;

    // The candidate list (shown under the table) and the status bar's cancel button.
    CandidateList* list() const { return list_; }
    QPushButton* cancel_button() const { return btn_cancel_; }

    // 识别本页 on the shown page (nothing without a PDF or while a run is going).
    void start();
    // Stops the run; what it found so far is offered.
    void cancel_run();
    bool running() const { return running_; }
    bool has_candidates() const { return !candidates_.empty(); }
    int candidates_page() const { return page_; }
    const std::vector<ReviewCandidate>& candidates() const { return candidates_; }

    void accept_all();
    void accept(const std::vector<int>& lines);
    void remove(const std::vector<int>& lines);
    void discard();
    void edit_text(int line, const QString& text);
    // A new box for a candidate, read again in the background (its text follows).
    void set_candidate_box(int line, const BBox& box);
    // Scales a candidate's box about its centre and reads it again.
    void resize_candidate(int line, double factor);
    // The next box drawn on the page becomes the candidate's box (Esc stops waiting).
    void reframe_candidate(int line);
    bool reframing() const { return reframe_order_ >= 0; }
    void cancel_reframe();
    // Re-reads of candidate boxes under way.
    int rereads_running() const { return rereads_running_; }

    // Before leaving the candidates' page or drawing: stops a run and asks about
    // pending candidates. False when the user chose to stay.
    bool resolve_before_leaving();
    // The page view turned to `index` (after resolve_before_leaving agreed).
    void on_page_shown(int index);
    // The question asked by resolve_before_leaving (tests replace it).
    void set_question(std::function<PendingCandidatesChoice()> ask) { ask_ = std::move(ask); }

  signals:
    // A run started or a candidate's new box is awaited (true), or neither (false).
    void running_changed(bool active);
    // A candidate's box was read again and its text replaced.
    void candidate_reread(int order);
    // A run ended and its candidates are offered (`offered` of `found`).
    void run_finished(int offered, int found);

  private:
    struct Progress {
        std::atomic<std::size_t> done{0};
        std::atomic<std::size_t> total{0};
        std::atomic<bool> cancel{false};
    };

    PdfCanvas* canvas() const;
    ResultTable* table() const;
    void on_result(int serial, const SheetResult& result, const QString& error);
    void show_progress();
    void end_run();
    bool overlaps_recorded_row(const BBox& box) const;
    void accept_orders(const std::vector<int>& lines);
    void on_undo_applied(int step);
    void on_box_drawn(const BBox& box);
    void set_suspended_boxes(bool suspended);
    void refresh();
    void refresh_marks();
    void watch_table();
    int first_number() const;
    PendingCandidatesChoice ask_user();

    MainWindow& window_;
    CandidateList* list_ = nullptr;
    QPushButton* btn_cancel_ = nullptr;
    QTimer* progress_timer_ = nullptr;
    QTimer* refresh_timer_ = nullptr; // coalesces the table's changes
    bool table_watched_ = false;
    std::function<PendingCandidatesChoice()> ask_;

    bool running_ = false;
    int serial_ = 0;
    int run_page_ = -1;
    std::shared_ptr<Progress> progress_;

    std::vector<ReviewCandidate> candidates_;
    int page_ = -1;
    // The last accept, offered again when its undo step is taken back.
    std::vector<ReviewCandidate> accepted_;
    int accepted_page_ = -1;
    int accepted_step_ = -1;
    // The candidate (by order) whose new box is awaited, or -1.
    int reframe_order_ = -1;
    int rereads_running_ = 0;
    int reread_serial_ = 0; // drawings opened and runs started make old re-reads stale
};

// The kind of a found dimension as the list shows it ("linear" → "线性").
QString kind_display(const std::string& kind);

} // namespace kestrona
