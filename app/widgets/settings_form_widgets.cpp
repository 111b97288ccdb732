// Hover-help labels and wheel-free number fields of the settings forms.
#include "app/widgets/settings_form_widgets.h"

#include <QFormLayout>
#include <QToolTip>
#include <QWheelEvent>

namespace kestrona {

// Gives form labels a delayed tooltip and keeps number fields from changing under the mouse wheel.
// Entering a label starts a single-shot timer whose timeout shows the help; leaving it stops the
// timer and hides the tooltip, so a quick pass over the form shows nothing. A label whose help is
// blank after trimming never starts the timer.
HelpSettingLabel::HelpSettingLabel(const QString& text, const QString& help_text, QWidget* parent)
    : QLabel(text, parent), help_text_(help_text.trimmed()) {
    setProperty("settingHelp", true);
    hover_timer_.setSingleShot(true);
    hover_timer_.setInterval(HOVER_DELAY_MS);
    connect(&hover_timer_, &QTimer::timeout, this, &HelpSettingLabel::show_help);
    if (!help_text_.isEmpty()) {
        setCursor(Qt::WhatsThisCursor);
    }
}

void HelpSettingLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (!help_text_.isEmpty()) {
        hover_timer_.start();
    }
}

void HelpSettingLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    // Such a label has shown no tooltip, so it leaves alone one that may belong to another widget.
    if (help_text_.isEmpty()) {
        return;
    }
    hover_timer_.stop();
    QToolTip::hideText();
}

void HelpSettingLabel::show_help() {
    if (help_text_.isEmpty()) {
        return;
    }
    QToolTip::showText(mapToGlobal(rect().bottomLeft()), help_text_, this);
}

HelpSettingLabel* add_setting_row(QFormLayout* form, const QString& label_text, QWidget* widget,
                                  const QString& help_text) {
    auto* label = new HelpSettingLabel(label_text, help_text, form->parentWidget());
    form->addRow(label, widget);
    return label;
}

PlainSpinBox::PlainSpinBox(QWidget* parent) : QSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A spin box takes focus from the wheel by default; StrongFocus allows only Tab and click, so
    // scrolling past does not move the focus.
    setFocusPolicy(Qt::StrongFocus);
}

void PlainSpinBox::wheelEvent(QWheelEvent* event) {
    // Qt offers an ignored wheel event to the parent widget, which can then scroll. The base class
    // is not called, because it would step the value.
    event->ignore();
}

PlainDoubleSpinBox::PlainDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFocusPolicy(Qt::StrongFocus);
}

void PlainDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

} // namespace kestrona
