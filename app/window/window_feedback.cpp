// User feedback: status bar, toasts and the notify functions of the main window.
#include "app/window/window_feedback.h"

#include "app/window/main_window.h"
#include "app/table/result_table.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

namespace kestrona {

// Passes short messages to the main window's status bar and to the result table's toast. The
// notify functions only build texts and choose kind and duration; they all go through `show_toast`
// and `status_message`, which ignore a null window, so callers needn't test for one.
MainWindow* resolve_main_window(QWidget* widget) {
    return widget != nullptr ? qobject_cast<MainWindow*>(widget->window()) : nullptr;
}

void status_message(MainWindow* window, const QString& text) {
    if (window != nullptr) {
        window->statusBar()->showMessage(text);
    }
}

void show_toast(MainWindow* window, const QString& text, const QString& kind, int duration_ms) {
    if (window == nullptr) {
        return;
    }
    // The cast gives null when there is no result table or the widget is of another type; the
    // toast is then dropped silently, while status bar texts don't depend on the table.
    if (auto* table = qobject_cast<ResultTable*>(window->result_table())) {
        table->show_toast(text, kind, duration_ms);
    }
}

void show_progress(MainWindow* window, const QString& text, int duration_ms) {
    status_message(window, text);
    show_toast(window, text, TOAST_INFO, duration_ms);
}

void notify_opened_pdf(MainWindow* window, const QString& file_name, int entry_count) {
    show_toast(window, opened_pdf_toast_text(file_name, entry_count));
}

void notify_sidecar_hints(MainWindow* window, const QStringList& hints) {
    if (hints.isEmpty()) {
        return;
    }
    show_toast(window, sidecar_hints_toast_text(hints), TOAST_WARN, SIDECAR_HINTS_TOAST_MS);
}

void notify_export_opening(MainWindow* window, const QString& path) {
    show_toast(window, QStringLiteral("正在打开 ") + QFileInfo(path).fileName() + QStringLiteral("…"),
               TOAST_INFO, EXPORT_OPENED_TOAST_MS);
    status_message(window, QStringLiteral("正在打开: ") + QDir::toNativeSeparators(path));
}

void notify_export_not_opened(MainWindow* window, const QString& path) {
    // The toast names only the file to stay short; the full path goes to the status bar, where it
    // remains after the toast has gone.
    show_toast(
        window,
        QStringLiteral(
            "未能打开 %1：没有找到可打开 .xlsx 的程序。请安装 WPS 或 Excel，或到 data 文件夹中手动打开。")
            .arg(QFileInfo(path).fileName()),
        TOAST_WARN, SIDECAR_HINTS_TOAST_MS);
    status_message(window, QStringLiteral("未能打开: ") + QDir::toNativeSeparators(path));
}

void notify_export_opened(MainWindow* window, const QString& path) {
    show_toast(window, QStringLiteral("✓ 已打开 ") + QFileInfo(path).fileName(), TOAST_SUCCESS,
               EXPORT_OPENED_TOAST_MS);
    status_message(window, QStringLiteral("已打开: ") + QDir::toNativeSeparators(path));
}

} // namespace kestrona
