// The application's command line.
#include "app/shell/command_line.h"

#include "app/window/main_window.h"

namespace kestrona {

// Walks the arguments once, from index 1 to skip the program's name, and gathers everything in one
// struct. A --program-dir without a folder ends the walk at once with an error, leaving later
// arguments unread. Printing the error or the usage text is left to the caller.
AppCommandLine parse_app_command_line(const QStringList& arguments) {
    AppCommandLine line;
    bool positional_seen = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            line.help = true;
        } else if (arg == QStringLiteral("--program-dir")) {
            if (i + 1 >= arguments.size()) {
                line.error = QStringLiteral("--program-dir needs a folder");
                return line;
            }
            // The increment consumes the folder, so it is not also read as the plain argument; a
            // repeated option overwrites the earlier folder.
            line.program_dir = arguments.at(++i);
        } else if (arg == QStringLiteral("--screenshot")) {
            ++i; // the debug seam's output file
        } else if (!positional_seen) {
            // Only the first plain argument may name the PDF to open.
            positional_seen = true;
            // The place is used up even when this test fails: "a.txt b.pdf" leaves pdf empty.
            if (is_existing_pdf_file(arg)) {
                line.pdf = arg;
            }
        }
    }
    return line;
}

QString app_usage_text() {
    return QStringLiteral("usage: kestrona [--program-dir DIR] [FILE.pdf]\n"
                          "  --program-dir DIR  keep settings.json, data/, 符号库/ and 尺寸模板.xlsx in DIR\n"
                          "                     instead of the program's own folder\n"
                          "  --help             show this text\n"
                          "version ") +
           QString::fromUtf8(APP_VERSION) + QStringLiteral("\n");
}

} // namespace kestrona
