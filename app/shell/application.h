// The program's start-up: run() builds the Qt application, the theme, the icon and
// the main window, opens a PDF named on the command line and runs the event loop.
// GUI thread (the process's main thread) only. run() lets start-up errors escape;
// the program entry shows them with show_startup_failure.
#pragma once

#include <QRect>

#include <exception>
#include <optional>

namespace kestrona {

// Runs the program; returns the event loop's exit code.
int run(int& argc, char** argv);

// The window's start rectangle for a screen's available geometry (none: no screen).
QRect default_window_geometry(const std::optional<QRect>& available);
// The same for the primary screen of the running application.
QRect default_window_geometry();

// The first command-line argument when it names an existing ".pdf" file (any case),
// else an empty text. `arguments` includes the program's own name first.
QString command_line_pdf(const QStringList& arguments);

// The critical box "启动失败" for an error that escaped run(); creates an application
// object when none exists. Never throws.
void show_startup_failure(const std::exception_ptr& error) noexcept;

// The name of the start-up step now running (shown as the failure box's trace).
void set_startup_step(const char* step);

} // namespace kestrona
