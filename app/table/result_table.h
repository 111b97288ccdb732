// ResultTable: the dimension table on the right of the main window. It holds the
// ordered row slots (EntrySlot: a DimEntry with kind "data", "inserted" or
// "padding"), always ending with the grey padding rows, numbers the rows whose text
// is not blank, decides where a new box's row goes, lets the user insert, edit,
// delete and locate rows, and hosts the footer with the output buttons and the
// toast line through which the program's short feedback is shown.
//
// With the inspection columns on, each row also shows the nominal size and the
// limits read from its text (core/inspection), the measured values typed into
// 实测值 and their verdict; a bar under the header chooses the drawing's general
// tolerance class (未注公差等级) and offers the class found in the drawing's notes.
//
// The table never changes the document on its own: deletions, edits, copies and
// exports are reported by signals and carried out by the owner (MainWindow).
// Row indices count every slot, padding included; an index out of range makes an
// operation do nothing (or return none/false). Page indices in entries are 0-based.
// GUI thread only; nothing here throws.
#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/table/entry_slot.h"
#include "app/table/table_undo.h"
#include "core/inspection/general_tolerance.h"
#include "core/settings/app_settings.h"
#include "core/store/entry_rules.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace kestrona {

// The row rules (which texts are saved, the zone display) are those of
// core/store/entry_rules.h.

// Where the row of a new box goes.
struct BoxTarget {
    int index = 0;
    bool fill_existing = false; // an inserted empty row is filled in place
};

class ResultTable : public QWidget {
    Q_OBJECT

  public:
    static constexpr int COL_SEQ = 0;
    static constexpr int COL_TEXT = 1;
    static constexpr int COL_ZONE = 2;
    // The inspection columns, present only while they are switched on.
    static constexpr int COL_NOMINAL = 3;
    static constexpr int COL_UPPER = 4;
    static constexpr int COL_LOWER = 5;
    static constexpr int COL_MEASURED = 6;
    static constexpr int COL_VERDICT = 7;
    static constexpr int BASE_COLUMN_COUNT = 3;
    static constexpr int INSPECTION_COLUMN_COUNT = 8;
    static constexpr int ROW_HEIGHT = 28;
    static constexpr int FONT_PX = 14;
    static constexpr int FOOTER_BUTTON_HEIGHT = 29;
    static constexpr int MIN_TOAST_MS = 800;

    explicit ResultTable(QWidget* parent = nullptr);

    // Rows.
    void set_entries(const std::vector<DimEntry>& entries);
    // The valid entries: "data" rows with a persistable text, in row order (copies).
    std::vector<DimEntry> entries() const;
    std::vector<std::pair<int, DimEntry>> indexed_entries_with_bbox() const;
    std::optional<int> serial_at(int row) const;
    int row_count() const { return static_cast<int>(slots_.size()); }
    // The very entry object of the row (valid until the next structural change).
    DimEntry* entry_at(int row);
    std::optional<EntrySlot> slot_at(int row) const;
    int padding_rows() const { return padding_count_; }

    // Selection.
    std::vector<int> selected_rows() const;
    void select_rows(const std::vector<int>& rows, bool scroll = true);
    void delete_selected_rows();

    // Boxes and rows.
    BoxTarget resolve_box_target();
    int assign_box_entry(int index, const DimEntry& entry, bool fill_existing);
    int add_entry(const DimEntry& entry);
    int fill_inserted_empty_or_append(const DimEntry& entry, int after = -1);
    void update_entry_text(int row, const QString& text);
    void update_entry_fields(int row, const DimEntry& entry);
    // How the row's text was read ("ocr": from the box's image, shown by a small
    // 图像识别 tag in its text cell; empty: the text layer).
    void update_entry_source(int row, const std::string& source);
    void promote_row_to_data(int row);
    void clear_row(int row);
    void remove_at(int row);
    void remove_rows(const std::vector<int>& rows);
    void insert_empty_row(int position);
    void scroll_to_row(int row);
    void set_padding_rows(int count);

    // Inspection columns (result_table_check_columns.cpp). Off: the three base columns
    // only. Changing either setting refills the cells; neither emits a signal.
    void set_inspection_columns(bool on);
    bool inspection_columns() const { return inspection_columns_; }
    void set_general_tolerance(const GeneralTolerance& tolerance);
    const GeneralTolerance& general_tolerance() const { return general_; }
    // The class found in the drawing's notes, offered by a button until the chosen
    // class equals it; none hides the offer.
    void set_general_tolerance_suggestion(const std::optional<GeneralTolerance>& suggestion);
    const std::optional<GeneralTolerance>& general_tolerance_suggestion() const { return suggestion_; }
    // The shortest text of a number as the cells show it: at most six decimals, no
    // trailing zeros ("10.015", "10", "-0.02").
    static QString short_number(double value);

    // Footer.
    void set_export_enabled(bool enabled);
    void show_toast(const QString& message, const QString& kind = QStringLiteral("success"),
                    int duration_ms = 2500);
    static QString format_copy_dimensions(const std::vector<DimEntry>& entries);
    static QString format_copy_zones(const std::vector<DimEntry>& entries);

    // Undo support.
    std::vector<RowRestoreItem> capture_slots_for_delete(const std::vector<int>& rows) const;
    void revert_added_rows(const std::vector<RowRevertItem>& items);
    void restore_deleted_rows(const std::vector<RowRestoreItem>& items);
    TableSnapshot capture_snapshot() const;
    void restore_snapshot(const TableSnapshot& snapshot);

    // Parts, for the owner's layout and for tests.
    QTableWidget* grid() const { return grid_; }
    QLabel* toast_label() const { return toast_; }
    QLabel* count_label() const { return count_; }
    QLabel* hint_label() const { return hint_; }
    QPushButton* copy_dimensions_button() const { return btn_copy_dims_; }
    QPushButton* copy_zones_button() const { return btn_copy_zones_; }
    QPushButton* export_button() const { return btn_export_; }
    QWidget* tolerance_bar() const { return tolerance_bar_; }
    QComboBox* tolerance_combo() const { return tolerance_combo_; }
    QPushButton* tolerance_suggestion_button() const { return btn_suggestion_; }
    bool footer_vertical() const { return footer_vertical_; }

  signals:
    void entry_selected(int row);
    void entry_deleted(const std::vector<int>& rows);
    void entry_locate_requested(int row);
    void entry_edit_begin(int row);
    void entry_text_changed(int row, const QString& text);
    // An accepted edit of the 实测值 cell (trimmed; empty clears the values).
    void entry_measured_changed(int row, const QString& text);
    // The user chose a general tolerance class in the bar or took the offered one:
    // its stored name (general_tolerance_name), empty for none.
    void general_tolerance_chosen(const QString& name);
    void copy_dimensions_requested();
    void copy_zones_requested();
    void export_dimensions_requested();
    // An empty row was inserted at this index by the context menu; rows from the
    // index on moved down by one (the owner keeps its recorded positions valid).
    void empty_row_inserted(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The 图像识别 tag (an icon before the text) and its tooltip, for a row read from
    // the box's image; none otherwise.
    static void show_reading_source(QTableWidgetItem& item, const DimEntry& entry);
    void build_ui();
    QWidget* build_header();
    QWidget* build_footer();
    QWidget* build_tolerance_bar();
    void apply_inspection_header();
    void fill_inspection_cells(int row);
    void show_general_tolerance_choice();
    void update_suggestion_button();
    void on_tolerance_activated(int index);
    void on_suggestion_clicked();
    bool measured_editable_row(int row) const;
    void open_cell_editor(int row, int column);
    void finish_measured_edit(int row, const QString& cell_text);
    void rebuild();
    void recompute_serials();
    bool editable_row(int row) const;
    void set_cell_text(int row, const QString& text);
    void fill_grid_row(int row);
    void update_header();
    void restore_padding();
    void take_padding_off();
    int non_padding_count() const;
    bool valid_row(int row) const { return row >= 0 && row < row_count(); }
    void remove_slot(int row);
    void update_footer_layout();

    void on_cell_double_clicked(int row, int column);
    void on_item_changed(QTableWidgetItem* item);
    void finish_cell_edit(int row, const QString& cell_text);
    void on_selection_changed();
    void on_context_menu(const QPoint& pos);
    void request_delete_selected();

    std::vector<EntrySlot> slots_;
    std::map<int, int> serials_;
    int padding_count_ = TABLE_PADDING_ROWS.fallback;
    bool updating_ = false;
    bool cell_editor_open_ = false;
    bool inspection_columns_ = false;
    GeneralTolerance general_;
    std::optional<GeneralTolerance> suggestion_;

    QTableWidget* grid_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* tolerance_bar_ = nullptr;
    QComboBox* tolerance_combo_ = nullptr;
    QPushButton* btn_suggestion_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* toast_ = nullptr;
    QBoxLayout* buttons_layout_ = nullptr;
    QPushButton* btn_copy_dims_ = nullptr;
    QPushButton* btn_copy_zones_ = nullptr;
    QPushButton* btn_export_ = nullptr;
    bool footer_vertical_ = false;
    QTimer* toast_timer_ = nullptr;
    QFont cell_font_;
};

} // namespace kestrona
