// Program resources: style sheet, icons and Qt translations from resources_root().
#include "app/widgets/program_resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// Locates resource files in the program's folders and hands them to Qt as icons, a style sheet and
// translators. Paths are put together as std::filesystem paths and reach QString through UTF-8,
// which keeps non-ASCII folder names intact. A file that is absent or does not load makes a
// function return an empty result or leave the application as it was.
QString bundle_file(const char* relative) {
    const auto path = resources_root() / path_from_utf8(relative);
    return QString::fromStdString(path_to_utf8(path));
}

// The translations folder shipped with the program (beside the executable in an
// installed build), else Qt's own.
QString translations_folder() {
    const QString shipped =
        QString::fromStdString(path_to_utf8(executable_path().parent_path() / "translations"));
    if (QFileInfo(shipped).isDir()) {
        return shipped;
    }
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

} // namespace

std::optional<QIcon> load_app_icon() {
    for (const char* name : {"assets/app_icon.ico", "assets/app_icon.png"}) {
        const QString path = bundle_file(name);
        if (!QFileInfo::exists(path)) {
            continue;
        }
        QIcon icon(path);
        // A QIcon made from a file name is non-null even when the file cannot be decoded, so the
        // sizes are checked too. A broken .ico then falls through to the .png.
        if (!icon.isNull() && !icon.availableSizes().isEmpty()) {
            return icon;
        }
    }
    return std::nullopt;
}

void apply_theme(QApplication& application) {
    QFile file(bundle_file("app/theme.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    application.setStyleSheet(QString::fromUtf8(file.readAll()));
}

void install_qt_translations(QApplication& application) {
    const QString folder = translations_folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return;
    }
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // load() joins catalog, "_" and locale name, as in qtbase_zh_CN. The catalogs are independent:
    // one that is missing does not stop the other.
    for (const char* catalog : {"qtbase", "qt"}) {
        // installTranslator() does not take ownership, and the translator must outlive this
        // function, so the application is its parent.
        auto* translator = new QTranslator(&application);
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder)) {
            QApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }
}

QIcon toolbar_icon(const QString& name) {
    const auto path = resources_root() / "assets" / "icons" / path_from_utf8((name + ".svg").toStdString());
    const QString file = QString::fromStdString(path_to_utf8(path));
    // QIcon would accept the path of a missing file and be non-null; the check gives callers an
    // icon whose isNull() is true.
    return QFileInfo::exists(file) ? QIcon(file) : QIcon();
}

QIcon settings_toolbar_icon() {
    return toolbar_icon(QStringLiteral("icon_settings"));
}

QIcon help_toolbar_icon() {
    return toolbar_icon(QStringLiteral("icon_help"));
}

} // namespace kestrona
