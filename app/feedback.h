// User feedback: the one set of functions through which the program tells the
// user something. Successes and light warnings about the table go to the toast
// at the bottom of the result table, failures and questions to modal message
// boxes, progress and details to the main window's status bar.
// GUI thread only; the modal functions block until the box is closed. Nothing
// here throws.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrona {

class MainWindow;

inline constexpr const char* TOAST_SUCCESS = "success";
inline constexpr const char* TOAST_WARN = "warn";
inline constexpr const char* TOAST_INFO = "info";

inline constexpr int DEFAULT_TOAST_MS = 2500;
inline constexpr int DEFAULT_PROGRESS_TOAST_MS = 3500;
inline constexpr int SIDECAR_HINTS_TOAST_MS = 4000;
inline constexpr int EXPORT_OPENED_TOAST_MS = 2000;

// The widget's top-level window when that is the MainWindow, else null.
MainWindow* resolve_main_window(QWidget* widget);

// Status bar text without timeout; it stays until the next message.
void status_message(MainWindow* window, const QString& text);

// Toast at the bottom of the result table (created on the spot if needed).
void show_toast(MainWindow* window, const QString& text, const QString& kind = TOAST_SUCCESS,
                int duration_ms = DEFAULT_TOAST_MS);

// Status message plus an "info" toast.
void show_progress(MainWindow* window, const QString& text, int duration_ms = DEFAULT_PROGRESS_TOAST_MS);

void modal_error(QWidget* parent, const QString& title, const QString& text);
void modal_warning(QWidget* parent, const QString& title, const QString& text);
void modal_info(QWidget* parent, const QString& title, const QString& text);
// Yes/No question; true only when the user chose Yes (Esc and closing count as No).
bool modal_question(QWidget* parent, const QString& title, const QString& text,
                    const QString& informative_text = QString(), bool default_yes = false);

// Texts of the notify functions, kept apart so they can be checked without a window.
QString opened_pdf_toast_text(const QString& file_name, int entry_count);
QString sidecar_hints_toast_text(const QStringList& hints);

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
