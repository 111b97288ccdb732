// SettingsDialog: the modal dialog behind the toolbar button "设置". It edits a
// private copy of the settings on five tabs (常规, 框选识别, 符号库, 表格, 导出), hosts
// the symbol library page, and on a successful OK hands the edited copy out through
// settings_applied; Cancel emits nothing. The re-detection of the page margin grids
// is handed out at once through redetect_grid; a symbol capture closes the dialog
// with RESULT_SYMBOL_CAPTURE so the main window can run it and show the dialog again.
//
// GUI thread only. Nothing here throws; failed checks are shown as warning boxes
// that keep the dialog open.
#pragma once

#include <QDialog>
#include <QStringList>

#include "core/settings/app_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kestrona {

class PlainDoubleSpinBox;
class PlainSpinBox;
class SymbolLibraryPage;

class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int RESULT_SYMBOL_CAPTURE = 2;
    // Room for the symbol list and the longest recognition rows on a 1366×768 screen.
    static constexpr int INITIAL_WIDTH = 720;
    static constexpr int INITIAL_HEIGHT = 640;

    SettingsDialog(const AppSettings& settings, QWidget* parent = nullptr,
                   const QString& initial_tab = QString());

    // Makes the tab with that key current; an unknown key is ignored.
    void open_tab(const QString& key);
    QString current_tab_key() const;
    const QStringList& tab_keys() const { return tab_keys_; }
    QTabWidget* tab_widget() const { return tabs_; }
    SymbolLibraryPage* symbol_page() const { return symbol_page_; }
    QPushButton* ok_button() const { return btn_ok_; }
    QPushButton* cancel_button() const { return btn_cancel_; }
    QPushButton* redetect_button() const { return btn_redetect_; }
    // 序号, then one anchor column per EXPORT_SLOT_COLUMNS entry (column i + 1).
    QTableWidget* export_grid() const { return export_grid_; }

    // Validates and, when every check passes, emits settings_applied and closes.
    void accept() override;

  signals:
    void settings_applied(const kestrona::AppSettings& settings);
    void redetect_grid();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* build_general_tab();
    QWidget* build_select_tab();
    QWidget* build_table_tab();
    QWidget* build_export_tab();
    void schedule_prepare_current_tab();
    void prepare_current_tab();
    void on_capture_requested();
    ExportCellMap collect_export_map() const;
    void write_fields_into(AppSettings& settings, const ExportCellMap& map) const;

    AppSettings settings_;
    QTabWidget* tabs_ = nullptr;
    QStringList tab_keys_;
    SymbolLibraryPage* symbol_page_ = nullptr;
    QPushButton* btn_ok_ = nullptr;
    QPushButton* btn_cancel_ = nullptr;
    QPushButton* btn_redetect_ = nullptr;

    // 常规
    QCheckBox* chk_start_maximized_ = nullptr;
    QComboBox* combo_clarity_ = nullptr;
    QCheckBox* chk_smooth_pixmap_ = nullptr;
    QCheckBox* chk_shrink_bbox_ = nullptr;
    PlainDoubleSpinBox* spin_shrink_margin_ = nullptr;
    // 框选识别
    QComboBox* combo_recognition_mode_ = nullptr;
    QComboBox* combo_sheet_numbering_ = nullptr;
    PlainDoubleSpinBox* spin_expand_ = nullptr;
    QCheckBox* chk_prevent_duplicate_ = nullptr;
    PlainDoubleSpinBox* spin_overlap_ = nullptr;
    PlainSpinBox* spin_line_limit_ = nullptr;
    QPlainTextEdit* edit_charset_ = nullptr;
    QLineEdit* edit_filter_patterns_ = nullptr;
    QPlainTextEdit* edit_exact_patterns_ = nullptr;
    QCheckBox* chk_alt_bypass_ = nullptr;
    PlainDoubleSpinBox* spin_cluster_expand_ = nullptr;
    QLineEdit* edit_large_chars_ = nullptr;
    PlainDoubleSpinBox* spin_large_ratio_ = nullptr;
    QComboBox* combo_page_click_ = nullptr;
    QComboBox* combo_float_side_ = nullptr;
    QCheckBox* chk_cell_enabled_ = nullptr;
    QLineEdit* edit_cell_char_ = nullptr;
    PlainDoubleSpinBox* spin_cell_connection_ = nullptr;
    PlainDoubleSpinBox* spin_cell_deviation_ = nullptr;
    // 表格
    PlainSpinBox* spin_panel_width_ = nullptr;
    PlainSpinBox* spin_padding_rows_ = nullptr;
    QCheckBox* chk_center_view_ = nullptr;
    QCheckBox* chk_inspection_columns_ = nullptr;
    // 导出
    QTableWidget* export_grid_ = nullptr;
};

} // namespace kestrona
