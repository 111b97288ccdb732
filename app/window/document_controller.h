// DocumentController: the working loop of the main window, owned by it. It holds
// the open drawing (its path, the MuPDF document the canvas borrows to render, the
// sidecar data with the page grids), the serials that keep stale background results
// out, the pending box of the box-to-row controller and the one undo step.
//
//   document_controller.cpp  loading, sidecar saves (debounced and immediate), page
//                            grids in the background, overlays, closing
//   box_controller.cpp       a drawn box → pending row(s) → confirm / cancel
//   table_commands.cpp       selection from both sides, deletion, undo, edited
//                            texts and measured values, copy, Excel export,
//                            bubbles and the bubble PDF
//   document_tolerance.cpp   the drawing's general tolerance class: applied on
//                            opening, chosen in the table, offered from the notes
//   sheet_rows.cpp           the rows of accepted 识别本页 candidates (one undo step)
//
// The table is the single holder of the rows; the sidecar data's entry list is
// refreshed from the table's saved rows before every save. Workers get only values
// taken here and open their own copy of the PDF by path.
// GUI thread only; nothing here throws (failures are shown to the user).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "app/table/table_undo.h"
#include "core/pdf/document.h"
#include "core/geometry/recognition_outcome.h"
#include "core/inspection/general_tolerance.h"
#include "core/store/page_grid.h"
#include "core/store/sidecar_data.h"

class QTimer;

namespace kestrona {

class MainWindow;
class PdfCanvas;
class ResultTable;
class FloatEditor;

inline constexpr int SIDECAR_SAVE_DEBOUNCE_MS = 800;
inline constexpr double EXPORT_GUARD_SECONDS = 2.0;
inline constexpr const char* SAVE_FAILED_PREFIX = "尺寸数据保存失败：";

// What refresh_overlays highlights: nothing given, one row, or a set of rows.
using Highlights = std::optional<std::set<int>>;

class DocumentController : public QObject {
    Q_OBJECT
  public:
    explicit DocumentController(MainWindow& window);
    ~DocumentController() override;

    // Wiring of the deferred widgets (called once each by the window).
    void attach_canvas(PdfCanvas* canvas);
    void attach_table(ResultTable* table);

    // ---- the open drawing -----------------------------------------------------
    // Loads the PDF at an absolute path; false when it could not be opened (the
    // previous drawing then stays as it was).
    bool load_pdf(const QString& absolute_path);
    bool pdf_open() const { return path_.has_value() && document_ != nullptr; }
    const std::optional<std::filesystem::path>& pdf_path() const { return path_; }
    const std::optional<SidecarData>& sidecar_data() const { return sidecar_; }
    const std::optional<std::filesystem::path>& sidecar_path() const { return sidecar_path_; }
    // The writable document (the sidecar store updates its pointer in it).
    pdf::Document* document() const { return document_.get(); }

    void flush_before_load_pdf();
    // Writes the sidecar at once; false when it could not be written (the user was
    // told; the next save tries again).
    bool save_sidecar_now();
    void schedule_sidecar_save(int delay_ms = SIDECAR_SAVE_DEBOUNCE_MS);
    bool save_timer_active() const;
    bool last_save_failed() const { return last_save_failed_; }

    void on_page_changed(int index);
    void apply_page_grid();
    std::optional<PageGrid> cached_page_grid(int page) const;
    void schedule_page_grid(int page);
    // Detects the grids of all pages again (the settings dialog's "重新识别页边网格").
    void redetect_all_grids();
    // A read-ahead of the shown page is under way.
    bool prefetch_running() const { return prefetch_done_serial_ != prefetch_serial_; }
    // Applies a changed settings record (padding rows, inspection columns, canvas
    // look) to the open drawing.
    void apply_settings();

    void refresh_overlays(const Highlights& highlights = std::nullopt);
    std::set<int> overlay_highlights(const Highlights& highlights) const;

    // Closing: finalises a pending box and saves. False when the user chose to
    // keep the window open after a failed save.
    bool prepare_close();

    // ---- the box-to-row controller --------------------------------------------
    // While suspended (symbol capture), drawn boxes are ignored here.
    void set_boxes_suspended(bool suspended) { boxes_suspended_ = suspended; }
    bool boxes_suspended() const { return boxes_suspended_; }

    void on_selection_finished(const BBox& box, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void on_pending_page_click();
    bool pending_active() const { return pending_index_.has_value(); }
    std::optional<int> pending_index() const { return pending_index_; }
    const std::vector<int>& pending_indices() const { return pending_indices_; }
    const std::optional<BBox>& pending_bbox() const { return pending_bbox_; }
    bool pending_fill_mode() const { return pending_fill_mode_; }
    int recognition_serial() const { return recognition_serial_; }
    void finalize_pending_before_new();
    void confirm_pending_default();
    bool confirm_pending(const QString& text);
    void confirm_pending_multi();
    void cancel_pending();
    void adjust_pending_for_deleted_rows(const std::vector<int>& deleted);
    void maybe_refresh_pending_zone(int page);

    // ---- table and output commands --------------------------------------------
    bool try_undo();
    const std::optional<UndoAction>& undo_action() const { return undo_action_; }
    // Counts the undo steps set so far; the current step's number while there is one.
    int undo_step() const { return undo_step_; }

    // ---- rows of accepted sheet candidates (sheet_rows.cpp) --------------------
    // Appends the entries as saved data rows after the existing rows (a pending box
    // is finalised first), makes them together the one undo step, saves and
    // highlights them; the rows written.
    std::vector<int> add_sheet_rows(const std::vector<DimEntry>& entries);
    // The zone of a box on page `page` from the page's stored grid ("?" without one).
    std::string zone_on_page(const BBox& box, int page) const;
    void on_table_select(int row);
    void on_table_locate(int row);
    void focus_entry(int row, bool centre);
    void apply_table_selection_for_overlay(const std::vector<int>& rows, bool scroll = true);
    void on_overlay_pick(int row, bool additive);
    void on_overlay_marquee(const QList<int>& rows, bool additive);
    void on_overlay_delete();
    void on_overlay_selection_clear();
    void on_table_delete(const std::vector<int>& rows);
    void on_entry_text_changed(int row, const QString& text);
    void on_entry_measured_changed(int row, const QString& text);
    void on_empty_row_inserted(int index);
    void on_copy_dimensions();
    void on_copy_zones();
    void on_export_dimensions();
    void on_bubble_labels_toggled(bool on);
    bool bubbles_shown() const { return bubbles_shown_; }
    std::vector<std::pair<DimEntry, int>> collect_bubble_label_items() const;
    // The toolbar command: asks for the destination, then writes it.
    void export_bubble_pdf();
    // Writes the bubble PDF to `destination` (suffix corrected to ".pdf"); the
    // count written, or none after a failure (shown to the user).
    std::optional<int> export_bubble_pdf_to(const QString& destination);

    // ---- general tolerance (document_tolerance.cpp) -----------------------------
    // The open drawing's class as stored in its sidecar; none without a drawing or
    // when the stored text is not a class.
    GeneralTolerance general_tolerance() const;
    // The table's choice: stored in the sidecar (empty name: none) and saved.
    void on_general_tolerance_chosen(const QString& name);
    // With the inspection columns on and no class stored, reads the first page's
    // text in the background and offers the class its notes name.
    void offer_general_tolerance_from_notes();

  signals:
    // The first page's notes have been searched for a general tolerance class
    // (found or not) for the drawing opened with this serial.
    void general_tolerance_notes_read(int open_serial);
    // A recognition result was written into the pending row(s) (the end of the
    // road of one box; benchmarks and tests wait for it).
    void recognition_applied(int serial);
    // A grid detection of the open drawing was stored.
    void grid_stored(int page);
    // The background reading of the shown page has finished.
    void page_prefetched(int page);
    // The exported workbook's opener has reported (its toast is shown).
    void export_open_finished();
    // Ctrl+Z took back the undo step with this number (undo_step()).
    void undo_applied(int step);

  private:
    PdfCanvas* canvas() const;
    ResultTable* table() const;
    FloatEditor* editor() const;
    std::optional<PageGrid> stored_grid(int page) const;
    void refresh_sidecar_entries();
    void report_save_failure(const QString& reason);
    void tell_unreadable_page(int page, const std::string& detail);
    bool write_sidecar(QString& status, QString& error);
    void prefetch_shown_page();
    void apply_general_tolerance_on_open();

    // Box controller internals (box_controller.cpp).
    void start_recognition(const BBox& box, bool bypass);
    void on_recognition_result(int serial, const BBox& box, const RecognitionOutcome& outcome);
    void apply_outcome(const BBox& box, const RecognitionOutcome& outcome);
    int preview_clusters(const RecognitionOutcome& outcome);
    void write_cluster_row(int first, const DimEntry& entry, std::vector<int>& written);
    void collapse_pending_rows(const std::string& text);
    void remove_pending_rows();
    void reset_pending();
    // Moves the pending rows (and what their undo takes back) to `shift(row)`.
    void shift_pending_rows(const std::function<int(int)>& shift);
    void clear_pending_state(bool save);
    void commit_undo_step();
    void clear_pending_display();

    void finish_export_guard();
    void open_export(const std::filesystem::path& path, int count);

    MainWindow& window_;
    PdfCanvas* canvas_ = nullptr;
    ResultTable* table_ = nullptr;

    std::optional<std::filesystem::path> path_;
    std::shared_ptr<pdf::Document> document_;
    std::optional<SidecarData> sidecar_;
    std::optional<std::filesystem::path> sidecar_path_;
    std::map<int, int> page_grid_serials_;
    int next_grid_serial_ = 0;
    int bulk_grid_serial_ = 0;
    int prefetch_serial_ = 0;
    int prefetch_done_serial_ = 0;
    // The newest read-ahead; a worker that is not the newest stops early.
    std::shared_ptr<std::atomic<int>> prefetch_latest_ = std::make_shared<std::atomic<int>>(0);
    QTimer* save_timer_ = nullptr;
    bool last_save_failed_ = false;
    std::set<int> unreadable_pages_told_; // of the open drawing
    std::set<std::string> notices_told_;  // the readings' notices, each told once a run

    bool boxes_suspended_ = false;
    std::optional<int> pending_index_;
    std::vector<int> pending_indices_;
    std::optional<BBox> pending_bbox_;
    bool pending_fill_mode_ = false;
    std::vector<ClusterOutcome> pending_clusters_;
    double pending_ref_font_height_ = 0.0;
    int recognition_serial_ = 0;
    int open_serial_ = 0;        // counts opened drawings; stale note reads are dropped
    int notes_read_serial_ = -1; // the drawing whose notes were searched (or are being)
    std::vector<RowRevertItem> pending_undo_items_;
    std::optional<UndoAction> undo_action_;
    int undo_step_ = 0;

    bool bubbles_shown_ = false;
    double export_release_time_ = 0.0;
};

} // namespace kestrona
