// SymbolLibraryPage: the "符号库" tab of the settings dialog. Shows the engineering
// font's status, the three symbol-matching settings and an editable table of the
// library's rows (enabled, output text, name, folder, variant count, build status).
// It starts captures of new symbols and samples (the dialog and the main window run
// them), deletes rows with their sample folders, opens a sample folder, rebuilds the
// library in the background and saves the configuration when the dialog is
// confirmed, rebuilding at once when a template folder's output text changed.
//
// The library is read from disk only by ensure_loaded / reload_from_disk; table
// edits live in the table until a save. GUI thread only. save_config and
// apply_before_close throw std::runtime_error whose text is the user-facing message;
// nothing else throws.
#pragma once

#include <QFont>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace kestrona {

class PlainDoubleSpinBox;

inline constexpr const char* CAPTURE_MODE_NEW = "new";
inline constexpr const char* CAPTURE_MODE_APPEND = "append";

// What the user asked to capture: a new symbol, or a sample of `target`.
struct SymbolCaptureRequest {
    std::string mode = CAPTURE_MODE_NEW;
    std::optional<SymbolConfigEntry> target;
};

class SymbolLibraryPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int COL_ENABLED = 0;
    static constexpr int COL_CHAR = 1;
    static constexpr int COL_NAME = 2;
    static constexpr int COL_FOLDER = 3;
    static constexpr int COL_VARIANTS = 4;
    static constexpr int COL_STATUS = 5;
    static const QStringList HEADERS;
    static constexpr const char* REBUILD_TEXT = "重新构建符号库";
    static constexpr const char* REBUILDING_TEXT = "构建中…";
    // The status of a template row still missing its output text or its folder.
    static constexpr const char* UNFILLED_STATUS_TEXT = "未填写";

    SymbolLibraryPage(bool match_enabled, double no_text_height_ratio = 0.85,
                      double match_tolerance_percent = 1.0,
                      double symbol_text_height_deviation_percent = 60.0, QWidget* parent = nullptr);

    // The pending request, or a new-symbol request when none is pending; clears it.
    SymbolCaptureRequest take_capture_request();
    const std::optional<SymbolCaptureRequest>& pending_capture_request() const { return pending_request_; }

    void ensure_loaded();
    bool is_loaded() const { return loaded_; }
    void reload_from_disk();
    std::filesystem::path library_root() const;

    bool match_enabled() const;
    double no_text_height_ratio() const { return no_text_height_ratio_; }
    double match_tolerance_percent() const;
    double symbol_text_height_deviation_percent() const;

    // The table's rows in order; rows without output text, folder and name left out.
    std::vector<SymbolConfigEntry> collect_symbols() const;
    // The validation messages of the rows as save_config would write them, one per
    // line; empty when they are valid or the page was never loaded.
    QString config_problems() const;
    // Creates the root if needed and saves the rows; throws with the validation text.
    void save_config();
    // The dialog's OK: saves (and rebuilds when a template's output text changed).
    void apply_before_close();

    // The row's entry as read from the table.
    SymbolConfigEntry row_entry(int row) const;
    // Swaps the row with its neighbour (delta -1 up, +1 down) and selects it.
    void move_row(int row, int delta);
    // The context menu of a row ("上移" / "下移"), selecting the row; the caller owns it.
    QMenu* row_context_menu(int row);

    QTableWidget* table() const { return table_; }
    QLabel* font_status_label() const { return font_status_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* rebuild_button() const { return btn_rebuild_; }
    bool rebuild_running() const { return rebuild_running_; }

    // Button actions (public so the dialog's tests and keyboard users reach them).
    void add_sample();
    void add_new_symbol();
    void delete_selected();
    void open_sample_folder();
    void rebuild();

  signals:
    void capture_symbol_requested();
    void rebuild_finished(bool success);

  private:
    void build_ui(bool match_enabled, double match_tolerance_percent, double deviation_percent);
    void fill_table(const std::vector<SymbolConfigEntry>& rows);
    void append_row(const SymbolConfigEntry& entry);
    void set_row_status(int row);
    void on_item_changed(QTableWidgetItem* item);
    void refresh_status_columns();
    void refresh_summary();
    void reload_built();
    void show_context_menu(const QPoint& pos);

    bool loaded_ = false;
    std::vector<SymbolConfigEntry> saved_rows_;
    std::optional<SymbolCaptureRequest> pending_request_;
    SymbolLibrary built_;
    double no_text_height_ratio_ = 0.85;
    QFont table_font_;
    bool rebuild_running_ = false;

    QLabel* font_status_ = nullptr;
    QCheckBox* chk_enabled_ = nullptr;
    PlainDoubleSpinBox* spin_tolerance_ = nullptr;
    PlainDoubleSpinBox* spin_deviation_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* btn_rebuild_ = nullptr;
};

} // namespace kestrona
