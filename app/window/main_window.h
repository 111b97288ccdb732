// MainWindow: the one top-level window and the owner of everything that lives for a
// run: the settings record, the open PDF's path, and (created after the first show)
// the page view and the result table. This file holds the frame: toolbar (with the
// fit commands 适合页面 Ctrl+0 and 适合宽度 Ctrl+1, and 识别本页 Ctrl+Shift+R), splitter, status bar, opening
// a PDF by dialog, drag and drop or command line, the page label and the window title. Other concerns of the
// window join in their own files. GUI thread only. No operation throws; failures are shown in message boxes.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <optional>

#include "core/settings/app_settings.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QWidget;

namespace kestrona {

class CanvasPanel;
class DocumentController;
class PdfCanvas;
class ResultTable;
class SettingsDialog;
class SheetReviewController;
class SymbolCaptureFlow;
class TablePanel;

inline constexpr const char* APP_VERSION = KESTRONA_VERSION; // the project version, 5.6.0
inline constexpr const char* APP_DISPLAY_NAME = "Kestrona · PDF尺寸提取助手";

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The page view and the table, created on the spot when asked for before the
    // deferred creation has run.
    PdfCanvas* canvas();
    ResultTable* result_table();
    void ensure_pdf_canvas();
    void ensure_result_table();
    bool canvas_ready() const { return canvas_ready_; }
    bool table_ready() const { return table_ready_; }

    void open_pdf();
    // Opens the PDF; false (after the "打开失败" box) when it cannot be opened.
    bool load_pdf(const QString& path);
    void update_window_title();
    void update_page_label();
    void apply_table_panel_width(std::optional<int> width = std::nullopt);

    const std::optional<std::filesystem::path>& current_pdf_path() const;
    // The working loop: the open drawing, the box controller and the commands.
    DocumentController* controller() const { return controller_; }
    AppSettings& settings() { return settings_; }
    CanvasPanel* canvas_panel() const { return canvas_panel_; }
    TablePanel* table_panel() const { return table_panel_; }
    QSplitter* splitter() const { return splitter_; }
    QLabel* page_label() const { return lbl_page_; }
    QPushButton* bubble_labels_button() const { return btn_bubble_labels_; }
    QPushButton* export_bubble_pdf_button() const { return btn_export_bubble_pdf_; }
    QPushButton* help_button() const { return btn_help_; }
    QPushButton* settings_button() const { return btn_settings_; }
    QPushButton* fit_page_button() const { return btn_fit_page_; }
    QPushButton* fit_width_button() const { return btn_fit_width_; }
    // The fit commands, with their window-wide shortcuts (Ctrl+0, Ctrl+1).
    QAction* fit_page_action() const { return act_fit_page_; }
    QAction* fit_width_action() const { return act_fit_width_; }
    // 识别本页 (Ctrl+Shift+R): the whole shown page at once, reviewed before it
    // becomes rows (main_window_sheet.cpp).
    SheetReviewController* sheet_review() const { return sheet_review_; }
    QPushButton* sheet_button() const { return btn_sheet_; }
    QAction* sheet_action() const { return act_sheet_; }
    QAction* sheet_cancel_action() const { return act_sheet_cancel_; }

    // Settings command (main_window_settings.cpp): shows the settings dialog modally,
    // runs symbol captures it asks for and shows it again; returns when it is closed.
    void run_settings_command();
    // The dialog while the settings command runs, else null.
    SettingsDialog* settings_dialog() const { return settings_dialog_; }
    // The symbol capture mode (created on first use).
    SymbolCaptureFlow* capture_flow();
    // Makes `settings` the window's settings, saves them and applies them to the page
    // view, the table, the splitter and the symbol matcher.
    void apply_settings(const AppSettings& settings);
    // The settings dialog's "重新识别页边网格": detects the margin grids of every page.
    void on_grid_redetect_requested();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void build_central_area();
    void build_toolbar();
    void build_fit_commands(QHBoxLayout* bar);
    void build_sheet_command(QHBoxLayout* bar);
    // The fit buttons show as checked the fit mode the page view is in.
    void sync_fit_buttons();
    void init_deferred_widgets();
    void on_page_changed(int index);

    AppSettings settings_;
    DocumentController* controller_ = nullptr;
    SettingsDialog* settings_dialog_ = nullptr;
    SymbolCaptureFlow* capture_flow_ = nullptr;
    bool table_ready_ = false;
    bool canvas_ready_ = false;

    QWidget* top_bar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    CanvasPanel* canvas_panel_ = nullptr;
    TablePanel* table_panel_ = nullptr;
    QLabel* lbl_page_ = nullptr;
    QPushButton* btn_bubble_labels_ = nullptr;
    QPushButton* btn_export_bubble_pdf_ = nullptr;
    QPushButton* btn_help_ = nullptr;
    QPushButton* btn_settings_ = nullptr;
    QPushButton* btn_fit_page_ = nullptr;
    QPushButton* btn_fit_width_ = nullptr;
    QAction* act_fit_page_ = nullptr;
    QAction* act_fit_width_ = nullptr;
    SheetReviewController* sheet_review_ = nullptr;
    QPushButton* btn_sheet_ = nullptr;
    QAction* act_sheet_ = nullptr;
    QAction* act_sheet_cancel_ = nullptr;
};

// A local file that exists and whose suffix is ".pdf" in any case (folders excluded).
bool is_existing_pdf_file(const QString& path);

} // namespace kestrona
