// WelcomeOverlay: the card over the page area while no PDF has been opened, with a
// short description, the button "打开 PDF" and the three steps of the work. The
// canvas panel places it, raises it above the canvas and hides it for good after
// the first successful load. GUI thread only; nothing here throws.
#pragma once

#include <QWidget>

class QPushButton;

namespace kestrona {

class WelcomeOverlay : public QWidget {
    Q_OBJECT

  public:
    static constexpr int CARD_WIDTH = 440;
    static constexpr int BUTTON_MIN_HEIGHT = 34;

    explicit WelcomeOverlay(QWidget* parent = nullptr);

    QPushButton* open_button() const { return open_button_; }

  signals:
    void open_pdf_requested();

  private:
    QPushButton* open_button_ = nullptr;
};

} // namespace kestrona
