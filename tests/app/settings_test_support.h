// Shared by the settings dialog, symbol library and capture widget tests: finding
// form fields and buttons by their visible texts, a fixture drawing with vector
// symbols, and a step runner that drives nested modal loops (dialogs, message boxes,
// the capture loop) from timer callbacks while the code under test blocks.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include <QTest>

#include "app/canvas/pdf_canvas.h"
#include "canvas_test_support.h"

namespace kestrona::test {

// The field of the form row whose label reads `label`, searched below `root`.
inline QWidget* field_of(QWidget* root, const QString& label) {
    for (QFormLayout* form : root->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label_item = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field_item = form->itemAt(row, QFormLayout::FieldRole);
            auto* shown = label_item ? qobject_cast<QLabel*>(label_item->widget()) : nullptr;
            if (shown && shown->text() == label && field_item) {
                return field_item->widget();
            }
        }
    }
    return nullptr;
}

inline QLabel* label_of(QWidget* root, const QString& label) {
    for (auto* shown : root->findChildren<QLabel*>()) {
        if (shown->text() == label) {
            return shown;
        }
    }
    return nullptr;
}

template <class Button = QAbstractButton> Button* button_of(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<Button*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The symbol drawing: on a landscape A4 page, a "T" of two lines (box SYMBOL_T),
// a square with a cross (box SYMBOL_SQUARE) and the text "R5" with no line near it
// (box TEXT_ONLY); a second page holds only text.
inline const Rect SYMBOL_T{100.0, 100.0, 120.0, 120.0};
inline const Rect SYMBOL_SQUARE{200.0, 100.0, 220.0, 120.0};
inline const Rect TEXT_ONLY{300.0, 90.0, 340.0, 125.0};

inline QString write_symbol_drawing(const QString& path) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.line({102, 102}, {118, 102}).line({110, 102}, {110, 118});
    page.rect({202, 102, 218, 118}).line({202, 102}, {218, 118}).line({218, 102}, {202, 118});
    page.text("R5", {305, 115}, 10);
    auto& second = pdf.add_page(fixture::PageSetup::a4_landscape());
    second.text("NOTE", {100, 100}, 10);
    pdf.save(to_path(path));
    return path;
}

// Drags a left-button box over the page view from the page point (x0, y0) to (x1, y1).
inline void drag_page_box(PdfCanvas* canvas, const BBox& box) {
    QWidget* viewport = canvas->viewport();
    const QPoint from = canvas->mapFromScene(QPointF(box.x0, box.y0));
    const QPoint to = canvas->mapFromScene(QPointF(box.x1, box.y1));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// Types `text` into the widget key by key; characters beyond Latin-1 (φ, ◎, Chinese)
// come as key events carrying their text, as an input method delivers them.
inline void type_text(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(ch));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

inline BBox bbox_of(const Rect& r) {
    return BBox{r.x0, r.y0, r.x1, r.y1};
}

// Runs queued steps from a 20 ms timer. A step returns false while it waits for its
// moment (a dialog to come up, a build to finish) and true once it has acted. A
// failed check records a message and stops the script; `abort_modals` then closes
// every modal window so the blocked code under test can return.
class StepRunner : public QObject {
  public:
    using Step = std::function<bool()>;

    // Gives up (a failure) when the steps have not all run after `limit_ms`.
    explicit StepRunner(int limit_ms = 240000) : limit_ms_(limit_ms) {
        connect(&timer_, &QTimer::timeout, this, &StepRunner::tick);
        timer_.start(20);
        clock_.start();
    }
    // Called when the script stops early, before the modal windows are closed (for
    // example to end a capture loop).
    std::function<void()> on_abort;
    void then(Step step) { steps_.push_back(std::move(step)); }
    bool finished() const { return steps_.empty(); }
    QStringList failures;

    // Records a failure when `ok` is false; returns ok.
    bool check(bool ok, const QString& what) {
        if (!ok) {
            failures << what;
            steps_.clear();
            aborted_ = true;
            QTimer::singleShot(0, this, &StepRunner::abort_modals);
        }
        return ok;
    }

    static QMessageBox* message_box() {
        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }

    // A step that waits for a message box, hands it to `look` while it is open (to
    // keep its texts, or check what must hold by then) and presses OK.
    void then_message_box(std::function<void(QMessageBox*)> look) {
        then([look = std::move(look)] {
            QMessageBox* box = message_box();
            if (!box) {
                return false;
            }
            look(box);
            box->done(QMessageBox::Ok);
            return true;
        });
    }

  private:
    // The step is taken off the queue before it runs, so a step that blocks in a
    // modal loop lets the following steps run inside that loop; a step that is not
    // ready yet goes back to the front.
    void tick() {
        if (steps_.empty()) {
            return;
        }
        if (clock_.elapsed() > limit_ms_) {
            check(false, QStringLiteral("timed out with %1 steps left").arg(steps_.size()));
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (!step() && !aborted_) {
            steps_.push_front(std::move(step));
        }
    }
    // A failed run closes its modal dialogs, also those that come up again shortly
    // after (the cancelled flow may bring back the dialog it came from), so that the
    // failure is reported instead of the test hanging in a dialog's loop.
    void abort_modals() {
        if (on_abort && abort_rounds_ == 0) {
            on_abort();
        }
        for (int guard = 0; guard < 10; ++guard) {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
                QApplication::processEvents();
            } else {
                break;
            }
        }
        if (++abort_rounds_ < 30) {
            QTimer::singleShot(100, this, &StepRunner::abort_modals);
        }
    }

    QTimer timer_;
    std::deque<Step> steps_;
    bool aborted_ = false;
    int abort_rounds_ = 0;
    int limit_ms_;
    QElapsedTimer clock_;
};

} // namespace kestrona::test
