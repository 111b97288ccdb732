// Small widgets of the settings forms: labels that show their help text as a tooltip
// once the pointer has rested on them for 200 ms (HelpSettingLabel, add_setting_row),
// and number fields without step buttons that leave the mouse wheel to the page
// around them (PlainSpinBox, PlainDoubleSpinBox).
// GUI thread only. Nothing here throws.
#pragma once

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

class QFormLayout;

namespace kestrona {

// A form label with hover help. The help text is kept trimmed; the dynamic property
// `settingHelp` = true lets the theme underline the label.
class HelpSettingLabel : public QLabel {
    Q_OBJECT
  public:
    static constexpr int HOVER_DELAY_MS = 200;

    HelpSettingLabel(const QString& text, const QString& help_text, QWidget* parent = nullptr);

    const QString& help_text() const { return help_text_; }
    // The hover timer is running (the pointer is on the label, the help not shown yet).
    bool help_pending() const { return hover_timer_.isActive(); }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void show_help();

    QString help_text_;
    QTimer hover_timer_;
};

// Adds the row (label with hover help, widget) to the form and returns the label.
HelpSettingLabel* add_setting_row(QFormLayout* form, const QString& label_text, QWidget* widget,
                                  const QString& help_text);

// Integer field without arrows; the wheel goes on to the parent.
class PlainSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit PlainSpinBox(QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

// Decimal field without arrows; the wheel goes on to the parent.
class PlainDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
  public:
    explicit PlainDoubleSpinBox(QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace kestrona
