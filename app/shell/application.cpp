// run(): the start-up sequence, the start rectangle and the start-up failure box.
#include "app/shell/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#endif

#include "app/shell/command_line.h"
#include "app/shell/program_folder_check.h"
#include "app/window/main_window.h"
#include "app/widgets/program_resources.h"
#include "app/widgets/user_messages.h"
#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// Long enough for the deferred widgets, the command-line load, the fit and the
// sharper re-render to have run.
constexpr int SCREENSHOT_DELAY_MS = 2500;

// The start-up steps done so far, for the failure box's trace.
QStringList& startup_trace() {
    static QStringList steps;
    return steps;
}

QString type_name(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        QString name = QString::fromUtf8(demangled);
        std::free(demangled);
        return name;
    }
#endif
    return QString::fromUtf8(type.name());
}

// The start-up steps reached and the error's kind go to the log; the user reads
// the message of the failure table.
QString failure_text(const std::exception_ptr& error) {
    QString type = QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        type = type_name(typeid(e));
    } catch (...) {
    }
    QString trace = QStringLiteral("start-up steps:");
    for (const QString& step : startup_trace()) {
        trace += QStringLiteral(" | ") + step;
    }
    log_failure(FailedAction::StartUp, type.toStdString(), trace.toStdString());
    return user_message(FailedAction::StartUp, error);
}

// Debug seam for screenshot harnesses: "--screenshot OUT.png" anywhere after the
// first argument grabs the window once start-up has settled, writes OUT.png and quits.
void schedule_screenshot(MainWindow& window, const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at < 1 || at + 1 >= arguments.size()) {
        return;
    }
    const QString out = arguments.at(at + 1);
    QTimer::singleShot(SCREENSHOT_DELAY_MS, &window, [&window, out] {
        const bool saved = window.grab().save(out, "PNG");
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

void set_startup_step(const char* step) {
    startup_trace().append(QString::fromUtf8(step));
}

QRect default_window_geometry(const std::optional<QRect>& available) {
    if (!available) {
        return {100, 100, DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT};
    }
    const QRect& a = *available;
    const int w = std::min(DEFAULT_WINDOW_WIDTH, a.width());
    const int h = std::min(DEFAULT_WINDOW_HEIGHT, a.height());
    const int x = a.x() + std::max(0, (a.width() - w) / 2);
    const int y = a.y() + std::max(0, (a.height() - h) / 2);
    return {x, y, w, h};
}

QRect default_window_geometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return default_window_geometry(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);
}

QString command_line_pdf(const QStringList& arguments) {
    return parse_app_command_line(arguments).pdf;
}

int run(int& argc, char** argv) {
    startup_trace().clear();
    {
        // --help and usage errors need no display.
        QStringList raw;
        for (int i = 0; i < argc; ++i) {
            raw << QString::fromLocal8Bit(argv[i]);
        }
        const AppCommandLine line = parse_app_command_line(raw);
        if (line.help) {
            std::fputs(app_usage_text().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (!line.error.isEmpty()) {
            std::fputs(("kestrona: " + line.error + "\n" + app_usage_text()).toLocal8Bit().constData(),
                       stderr);
            return 2;
        }
    }
    set_startup_step("创建 Qt 应用程序");
    std::unique_ptr<QApplication> owned;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        owned = std::make_unique<QApplication>(argc, argv);
        app = owned.get();
    }
    const AppCommandLine line = parse_app_command_line(QApplication::arguments());
    if (line.program_dir) {
        set_program_dir_override(path_from_utf8(line.program_dir->toStdString()));
    }
    set_startup_step("安装 Qt 中文翻译");
    install_qt_translations(*app);
    set_startup_step("应用样式表");
    apply_theme(*app);
    set_startup_step("加载程序图标");
    const auto icon = load_app_icon();
    if (icon) {
        QApplication::setWindowIcon(*icon);
    }
    set_startup_step("创建主窗口");
    MainWindow window;
    if (icon) {
        window.setWindowIcon(*icon);
    }
    set_startup_step("显示主窗口");
    if (window.settings().start_maximized) {
        window.showMaximized();
    } else {
        window.setGeometry(default_window_geometry());
        window.show();
    }
    QApplication::processEvents();
    const QString pdf = line.pdf;
    if (!pdf.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, pdf] { window.load_pdf(pdf); });
    }
    schedule_screenshot(window, QApplication::arguments());
    // Said once the window stands, before the first save could fail.
    QTimer::singleShot(0, &window, [&window] { warn_if_program_folder_unwritable(&window); });
    set_startup_step("运行事件循环");
    return QApplication::exec();
}

void show_startup_failure(const std::exception_ptr& error) noexcept {
    try {
        std::unique_ptr<QApplication> owned;
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kestrona";
            static char* argv[] = {name, nullptr};
            owned = std::make_unique<QApplication>(argc, argv);
        }
        QMessageBox::critical(nullptr, QStringLiteral("启动失败"), failure_text(error));
    } catch (...) {
        // Not even the box could be shown; the process ends with code 1 anyway.
    }
}

} // namespace kestrona
