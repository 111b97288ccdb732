// MainWindow: the settings command — the settings dialog shown in a loop that lets a
// symbol capture interrupt and resume it, applying confirmed settings (save, page
// view, table, splitter, symbol matcher, status text) and the re-detection of the
// page margin grids that the dialog asks for.
#include "app/window/main_window.h"

#include <QPointer>
#include <QTimer>

#include <system_error>

#include "app/canvas/canvas_panel.h"
#include "app/window/document_controller.h"
#include "app/window/window_feedback.h"
#include "app/settings_dialog/settings_dialog.h"
#include "app/window/symbol_capture_flow.h"
#include "app/library_page/symbol_library_page.h"
#include "app/widgets/user_messages.h"
#include "core/common/program_folders.h"
#include "core/settings/settings_file.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {

// Creates the flow on the first call and hands back the same object afterwards, so
// run_settings_command() can start a capture on it and then collect that capture's notice from it.
SymbolCaptureFlow* MainWindow::capture_flow() {
    if (capture_flow_ == nullptr) {
        capture_flow_ = new SymbolCaptureFlow(this);
    }
    return capture_flow_;
}

void MainWindow::run_settings_command() {
    // A second call while the dialog is up does nothing; the pointer doubles as the "command is
    // running" flag.
    if (settings_dialog_ != nullptr) {
        return;
    }
    // The dialog lives on this stack frame and is reused for each round of the loop, so it
    // survives the captures in between. settings_dialog_ points at it only until the loop ends.
    SettingsDialog dialog(settings_, this);
    settings_dialog_ = &dialog;
    connect(&dialog, &SettingsDialog::settings_applied, this, &MainWindow::apply_settings);
    connect(&dialog, &SettingsDialog::redetect_grid, this, &MainWindow::on_grid_redetect_requested);
    // exec() returns the capture code when the dialog steps aside for a symbol capture; every
    // other result ends the command.
    while (dialog.exec() == SettingsDialog::RESULT_SYMBOL_CAPTURE) {
        SymbolCaptureFlow* flow = capture_flow();
        flow->run(&dialog);
        dialog.open_tab(QStringLiteral("symbol"));
        // The library page is read again after a capture, since its list was loaded before the
        // capture could add a symbol.
        dialog.symbol_page()->reload_from_disk();
        // Taking the notice hands it over once, so it is not shown again after a later capture.
        if (auto notice = flow->take_notice()) {
            const QString title = flow->success_title();
            QPointer<SettingsDialog> shown(&dialog);
            // The box must appear above the dialog, which is shown again only by the next exec().
            // The zero timer fires inside that event loop; a direct call here would block before
            // the dialog is back. With the dialog as context the timer dies with it, and title and
            // text are captured by value because this round's locals are gone by then.
            QTimer::singleShot(0, &dialog, [this, shown, title, notice = *notice] {
                if (!shown) {
                    return;
                }
                if (notice.success) {
                    status_message(this, QStringLiteral("符号库已更新"));
                    modal_info(shown, title, notice.text);
                } else {
                    status_message(this, QStringLiteral("添加符号失败"));
                    modal_warning(shown, QStringLiteral("添加失败"), notice.text);
                }
            });
        }
    }
    // Cleared before the dialog leaves scope, so settings_dialog() does not hand out a dangling
    // pointer and the command can run again.
    settings_dialog_ = nullptr;
}

void MainWindow::apply_settings(const AppSettings& settings) {
    settings_ = settings;
    try {
        // Saving comes first: the views, the splitter and the symbol matcher below are touched
        // only once the file is written.
        save_settings(settings_);
    } catch (const std::exception& error) {
        modal_warning(this, QStringLiteral("保存设置失败"), user_message(FailedAction::SaveSettings, error));
        return;
    }
    controller_->apply_settings(); // page view, table rows and columns, overlays
    apply_table_panel_width(settings_.table_panel_width);
    configure_symbol_library_root(symbol_library_dir());
    // Dropped after the folder has been set, so the next match does not rely on symbols cached
    // before these settings.
    clear_symbol_library_cache();
    QString text = QStringLiteral("已应用设置：清晰度 ") + QString::fromStdString(settings_.clarity_label());
    // This setting has no effect on the window already open, so the status text says when it will.
    if (settings_.start_maximized) {
        text += QStringLiteral("；启动最大化将在下次启动时生效");
    }
    status_message(this, text);
}

void MainWindow::on_grid_redetect_requested() {
    controller_->redetect_all_grids();
}

} // namespace kestrona
