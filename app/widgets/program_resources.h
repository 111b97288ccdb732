// Program resources read from resources_root(): the style sheet, the application icon,
// the toolbar icons and Qt's own Chinese translations. None of them is required: a
// missing or unreadable file leaves the Qt default (no style sheet, an empty icon,
// English Qt widgets) and is not reported.
// GUI thread only (needs the QApplication). Nothing here throws.
#pragma once

#include <QIcon>

#include <optional>

class QApplication;

namespace kestrona {

// assets/app_icon.ico, then assets/app_icon.png: the first that loads to a non-null icon.
std::optional<QIcon> load_app_icon();
// app/theme.qss as the application's style sheet, when it exists.
void apply_theme(QApplication& application);
// Installs the "qtbase" and "qt" catalogs for zh_CN from the shipped translations
// folder, else from Qt's own translations path.
void install_qt_translations(QApplication& application);
// assets/icons/NAME.svg, or an empty icon.
QIcon toolbar_icon(const QString& name);
QIcon settings_toolbar_icon();
QIcon help_toolbar_icon();

} // namespace kestrona
