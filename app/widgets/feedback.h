// User feedback: the one set of functions through which the program tells the
// user something. Successes and light warnings about the table go to the toast
// at the bottom of the result table, failures and questions to modal message
// boxes, progress and details to the main window's status bar. This file holds
// the toast kinds and durations, the message boxes and the notify texts; the
// functions that reach the main window are in app/window/window_feedback.h.
// GUI thread only; the modal functions block until the box is closed. Nothing
// here throws.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrona {

inline constexpr const char* TOAST_SUCCESS = "success";
inline constexpr const char* TOAST_WARN = "warn";
inline constexpr const char* TOAST_INFO = "info";

inline constexpr int DEFAULT_TOAST_MS = 2500;
inline constexpr int DEFAULT_PROGRESS_TOAST_MS = 3500;
inline constexpr int SIDECAR_HINTS_TOAST_MS = 4000;
inline constexpr int EXPORT_OPENED_TOAST_MS = 2000;

void modal_error(QWidget* parent, const QString& title, const QString& text);
void modal_warning(QWidget* parent, const QString& title, const QString& text);
void modal_info(QWidget* parent, const QString& title, const QString& text);
// Yes/No question; true only when the user chose Yes (Esc and closing count as No).
bool modal_question(QWidget* parent, const QString& title, const QString& text,
                    const QString& informative_text = QString(), bool default_yes = false);

// Texts of the notify functions, kept apart so they can be checked without a window.
QString opened_pdf_toast_text(const QString& file_name, int entry_count);
QString sidecar_hints_toast_text(const QStringList& hints);

} // namespace kestrona
