// The application's command line: [--program-dir DIR] [FILE.pdf] [--help]. The
// program folder option works as kestrona-cli's does (a portable program folder, or a
// check that must not touch the real one); the first plain argument is opened after
// start when it names an existing PDF. Pure functions; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrona {

struct AppCommandLine {
    std::optional<QString> program_dir;
    QString pdf; // empty: none
    bool help = false;
    QString error; // a usage error, empty when the line is fine
};

// `arguments` as QApplication::arguments() gives them (the program first).
AppCommandLine parse_app_command_line(const QStringList& arguments);
QString app_usage_text();

} // namespace kestrona
