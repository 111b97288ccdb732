// Usage guide: the read-only text dialog behind the toolbar button "使用说明".
// GUI thread only; nothing here throws.
#pragma once

#include <QString>

class QWidget;

namespace kestrona {

// The guide text, without surrounding blank lines.
QString usage_guide_text();

// Builds a new modal guide dialog over parent, shows it and returns when it closes.
void show_usage_guide(QWidget* parent);

} // namespace kestrona
