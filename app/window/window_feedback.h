// User feedback through the main window: status bar, toasts at the bottom of the
// result table and the notify functions (texts and boxes: app/widgets/feedback.h).
// GUI thread only. Nothing here throws.
#pragma once

#include "app/widgets/feedback.h"

namespace kestrona {

class MainWindow;

// The widget's top-level window when that is the MainWindow, else null.
MainWindow* resolve_main_window(QWidget* widget);

// Status bar text without timeout; it stays until the next message.
void status_message(MainWindow* window, const QString& text);

// Toast at the bottom of the result table (created on the spot if needed).
void show_toast(MainWindow* window, const QString& text, const QString& kind = TOAST_SUCCESS,
                int duration_ms = DEFAULT_TOAST_MS);

// Status message plus an "info" toast.
void show_progress(MainWindow* window, const QString& text, int duration_ms = DEFAULT_PROGRESS_TOAST_MS);

// "✓ 已打开 NAME[，已加载 N 条尺寸]".
void notify_opened_pdf(MainWindow* window, const QString& file_name, int entry_count);
// Nothing for no hints; else one "warn" toast of the hints joined by "；".
void notify_sidecar_hints(MainWindow* window, const QStringList& hints);
// Toast "✓ 已打开 NAME", then status "已打开: PATH" (native separators).
void notify_export_opened(MainWindow* window, const QString& path);
// The opener still runs: toast "正在打开 NAME…", status "正在打开: PATH".
void notify_export_opening(MainWindow* window, const QString& path);
// Nothing showed the file: a "warn" toast that says where it is and what to do,
// status "未能打开: PATH".
void notify_export_not_opened(MainWindow* window, const QString& path);

} // namespace kestrona
