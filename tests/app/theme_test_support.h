// Shared by widget tests that look at colours and lines the theme draws: the
// application's own style sheet (app/theme.qss through apply_theme) for the life of
// a scope, and the contrast of two colours.
#pragma once

#include <QApplication>
#include <QColor>

#include <algorithm>
#include <cmath>

#include "app/widgets/program_resources.h"

namespace kestrona::test {

// Applies the theme as the application does at start; clears it again on leaving.
class ThemeScope {
  public:
    ThemeScope() { apply_theme(*qApp); }
    ~ThemeScope() { qApp->setStyleSheet(QString()); }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;
    bool loaded() const { return !qApp->styleSheet().isEmpty(); }
};

// Relative luminance of an sRGB colour (0 black .. 1 white).
inline double luminance(const QColor& color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// Contrast ratio of two colours, 1 (same) .. 21 (black on white).
inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace kestrona::test
