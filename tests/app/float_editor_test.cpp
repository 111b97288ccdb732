// Widget tests of the confirm bar: width rules, keys, buttons, dragging by the zone
// label, the keyboard staying in the field, and the field's colours on the canvas.
#include "app/confirm_bar/float_editor.h"

#include "app/canvas/pdf_canvas.h"
#include "core/common/program_folders.h"
#include "theme_test_support.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrona;

namespace {

// Each test builds its own Host, so no bar state carries over. The bar is a child of `canvas`,
// which deletes it, so the raw pointer is valid only as long as the Host.
struct Host {
    QWidget canvas;
    FloatEditor* bar;

    explicit Host(int canvas_width) {
        canvas.resize(canvas_width, 400);
        canvas.show();
        bar = new FloatEditor(&canvas);
        bar->move(20, 40);
        bar->show();
    }
};

// The width the rules give for the bar's current texts, measured with its fonts.
int expected_width(const FloatEditor& bar, int canvas_width) {
    // An empty field is measured by its placeholder, so clearing the text does not shrink the bar
    // below what the placeholder needs.
    const QString text =
        bar.edit_text()->text().isEmpty() ? QStringLiteral("输出内容") : bar.edit_text()->text();
    const int text_width = bar.edit_text()->fontMetrics().horizontalAdvance(text) + 20;
    const int zone_width = bar.zone_label()->fontMetrics().horizontalAdvance(bar.zone_label()->text()) + 10;
    const int multi = bar.is_multi_confirm_visible() ? 42 : 0;
    const int fixed = 8 + 68 + 6 + multi + zone_width;
    // The inner clamp keeps `maximum` at 260 or more, which the outer clamp relies on: std::clamp
    // is undefined when its upper bound is below its lower one. A canvas of 200 gives 188, lifted
    // to 260.
    const int maximum = std::clamp(canvas_width - 12, 260, 780);
    return std::clamp(fixed + text_width, 260, maximum);
}

} // namespace

class FloatEditorTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir program_dir_;

  private slots:
    // Qt Test runs this once before the other slots, so the override is in place before a bar is
    // built.
    void initTestCase() {
        QVERIFY(program_dir_.isValid());
        set_program_dir_override(path_from_utf8(program_dir_.path().toStdString()));
    }

    // Catches: an empty field measured as zero text, or no minimum width.
    void new_bar_measures_placeholder_and_keeps_minimum() {
        Host host(1000);
        QCOMPARE(host.bar->zone_label()->text(), QStringLiteral("?"));
        QCOMPARE(host.bar->edit_text()->placeholderText(), QStringLiteral("输出内容"));
        QCOMPARE(host.bar->width(), expected_width(*host.bar, 1000));
        // The comparison above only shows agreement with the formula. This one shows that the
        // placeholder's sum falls short of the minimum and is lifted to it.
        QCOMPARE(host.bar->width(), FloatEditor::MIN_WIDTH);
        QCOMPARE(host.bar->edit_text()->height(), 30);
        QVERIFY(host.bar->multi_button()->isHidden());
    }

    // Catches: the maximum not following the canvas, or a bar below 260 pixels.
    void long_text_width_is_capped_by_canvas() {
        const QString long_text = QString(60, QChar(0x3A6)) + QStringLiteral("10±0.05");
        // The limit is the canvas width less 12, held between 260 and 780: 1000 gives 988, cut to
        // 780; 500 gives 488; 200 gives 188 and 271 gives 259, both raised to 260. The text must
        // be wider than each limit for these numbers to hold.
        for (const auto& [canvas_width, expected] :
             std::vector<std::pair<int, int>>{{1000, 780}, {500, 488}, {200, 260}, {271, 260}}) {
            Host host(canvas_width);
            host.bar->set_content(QStringLiteral("B3"), long_text);
            QCOMPARE(host.bar->width(), expected);
        }
    }

    // Catches: the ✓✓ button not counted in the width, or size_changed not emitted.
    void multi_button_widens_by_42() {
        Host host(1000);
        host.bar->set_content(QStringLiteral("P2-C4"), QStringLiteral("Φ12H7 丨0.02丨A丨 2×45° R0.5"));
        const int before = host.bar->width();
        // Both bounds must be clear of the width, or the clamp would swallow part of the 42 pixels
        // and the difference below would not show.
        QVERIFY(before > FloatEditor::MIN_WIDTH);
        QVERIFY(before < FloatEditor::MAX_WIDTH - 42);
        QCOMPARE(before, expected_width(*host.bar, 1000));
        // Created after set_content, so the count covers the button's change alone.
        QSignalSpy resized(host.bar, &FloatEditor::size_changed);
        host.bar->set_multi_confirm_visible(true);
        QCOMPARE(host.bar->width(), before + 42);
        QCOMPARE(resized.count(), 1);
        QVERIFY(host.bar->multi_button()->isVisible());
        QCOMPARE(host.bar->multi_button()->size(), QSize(40, 30));
        host.bar->set_multi_confirm_visible(false);
        QCOMPARE(host.bar->width(), before);
    }

    // Catches: a reading from the box's image not marked in the bar, the tag taking
    // the text's room instead of widening the bar, or left on for the next box.
    void image_reading_tag_shows_and_widens() {
        Host host(1000);
        host.bar->set_content(QStringLiteral("B3"), QStringLiteral("Φ12H7 丨0.02丨A丨 2×45° R0.5"));
        const int before = host.bar->width();
        QVERIFY(before > FloatEditor::MIN_WIDTH);
        host.bar->set_image_reading_tag(true);
        const auto* tag = host.bar->findChild<QLabel*>(QStringLiteral("lblImageTag"));
        QVERIFY(tag);
        QVERIFY(tag->isVisible());
        QCOMPARE(tag->text(), QStringLiteral("图像识别"));
        QCOMPARE(host.bar->width(), before + tag->sizeHint().width() + FloatEditor::SPACING);
        host.bar->set_image_reading_tag(false);
        QVERIFY(!tag->isVisible());
        QCOMPARE(host.bar->width(), before);
    }

    // Catches: the bar not growing while typing.
    void typing_grows_the_bar() {
        Host host(1000);
        QSignalSpy resized(host.bar, &FloatEditor::size_changed);
        host.bar->edit_text()->setFocus();
        QTest::keyClicks(host.bar->edit_text(), QStringLiteral("M12x1.25-6H DEEP 20 THRU 4xD6.6 EQS"));
        // How many keystrokes change the width depends on the fonts, since the first characters
        // may still fit in the minimum width. Hence a lower bound and no exact count.
        QVERIFY(resized.count() >= 1);
        QVERIFY(host.bar->width() > FloatEditor::MIN_WIDTH);
        QCOMPARE(host.bar->width(), expected_width(*host.bar, 1000));
    }

    // Catches: untrimmed text, hiding before the receivers ran, Enter ignored.
    void return_confirms_trimmed_text_then_hides() {
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            Host host(800);
            host.bar->set_content(QStringLiteral("B3"), QStringLiteral("  Φ10±0.1  "));
            bool visible_in_receiver = false;
            QString received;
            // Sender and receiver share a thread, so the lambda runs inside the emit and records
            // whether the bar is still visible at that moment.
            connect(host.bar, &FloatEditor::confirmed, host.bar, [&](const QString& text) {
                received = text;
                visible_in_receiver = host.bar->isVisible();
            });
            host.bar->edit_text()->setFocus();
            QTest::keyClick(host.bar->edit_text(), Qt::Key(key));
            // The two blanks at either end are gone. An ignored key would leave `received` empty
            // and fail here as well.
            QCOMPARE(received, QStringLiteral("Φ10±0.1"));
            QVERIFY(visible_in_receiver);
            QVERIFY(host.bar->isHidden());
        }
    }

    // Catches: Escape falling through the text field without cancelling.
    void escape_cancels() {
        Host host(800);
        QSignalSpy cancelled(host.bar, &FloatEditor::cancelled);
        QSignalSpy confirmed(host.bar, &FloatEditor::confirmed);
        host.bar->edit_text()->setFocus();
        QTest::keyClick(host.bar->edit_text(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(confirmed.count(), 0);
        QVERIFY(host.bar->isHidden());
    }

    // Catches: buttons wired to the wrong signal.
    void buttons_emit_their_signals() {
        Host host(800);
        host.bar->set_multi_confirm_visible(true);
        QSignalSpy confirmed(host.bar, &FloatEditor::confirmed);
        QSignalSpy multi(host.bar, &FloatEditor::confirmed_multi);
        QSignalSpy cancelled(host.bar, &FloatEditor::cancelled);
        QTest::mouseClick(host.bar->multi_button(), Qt::LeftButton);
        QCOMPARE(multi.count(), 1);
        QVERIFY(host.bar->isHidden());
        // Each button hides the bar, so it has to be shown again before the next click.
        host.bar->show();
        QTest::mouseClick(host.bar->cancel_button(), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        host.bar->show();
        host.bar->set_content(QStringLiteral("A1"), QStringLiteral("R5"));
        QTest::mouseClick(host.bar->ok_button(), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.at(0).at(0).toString(), QStringLiteral("R5"));
        // The earlier counts must still be 1, which shows that OK raised neither of the other two
        // signals.
        QCOMPARE(multi.count(), 1);
        QCOMPARE(cancelled.count(), 1);
    }

    // Catches: a click without movement not pinning the bar.
    void click_on_zone_label_pins_the_bar() {
        Host host(800);
        QSignalSpy moved(host.bar, &FloatEditor::manually_moved);
        const QPoint before = host.bar->pos();
        QTest::mouseClick(host.bar->zone_label(), Qt::LeftButton);
        QCOMPARE(moved.count(), 1);
        QVERIFY(host.bar->is_manually_positioned());
        // Press and release fall on the same point, so the bar is pinned exactly where it stood.
        QCOMPARE(host.bar->pos(), before);
        host.bar->reset_manual_position();
        QVERIFY(!host.bar->is_manually_positioned());
    }

    // Catches: the bar not following the mouse, or moving without the button held.
    void drag_by_zone_label_moves_the_bar() {
        Host host(800);
        QSignalSpy moved(host.bar, &FloatEditor::manually_moved);
        QLabel* label = host.bar->zone_label();
        const QPoint start = host.bar->pos();
        const QPoint grip = label->rect().center();
        QTest::mousePress(label, Qt::LeftButton, {}, grip);
        QTest::mouseMove(label, grip + QPoint(30, 15));
        // Compared before the release, because mouse positions are relative to the label, and the
        // label has now moved along with the bar.
        QCOMPARE(host.bar->pos(), start + QPoint(30, 15));
        // The move itself is silent; the signal comes once, on release.
        QCOMPARE(moved.count(), 0);
        QTest::mouseRelease(label, Qt::LeftButton, {}, grip + QPoint(30, 15));
        QCOMPARE(moved.count(), 1);
        QVERIFY(host.bar->is_manually_positioned());
    }

    // Catches: a click or a drag on the zone label handing the keyboard to the canvas
    // behind the bar, after which Enter and Esc no longer reach the field. The keys
    // go to whatever widget holds the focus, as the window system delivers them.
    void zone_label_click_and_drag_leave_the_keys_in_the_field() {
        PdfCanvas canvas;
        canvas.resize(800, 500);
        auto* bar = new FloatEditor;
        canvas.bind_float_editor(bar);
        canvas.show();
        canvas.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&canvas));
        bar->set_content(QStringLiteral("B3"), QStringLiteral("Φ10±0.1"));
        bar->move(40, 40);
        bar->show();
        QSignalSpy confirmed(bar, &FloatEditor::confirmed);
        QSignalSpy cancelled(bar, &FloatEditor::cancelled);
        QLabel* label = bar->zone_label();
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);

        bar->edit_text()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), bar->edit_text());
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), bar->edit_text());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.at(0).at(0).toString(), QStringLiteral("Φ10±0.1"));

        // A drag, starting while the canvas holds the keyboard: the field gets it back.
        bar->show();
        canvas.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &canvas);
        const QPoint start = bar->pos();
        const QPoint grip = label->rect().center();
        QTest::mousePress(label, Qt::LeftButton, {}, grip);
        QTest::mouseMove(label, grip + QPoint(30, 20));
        QTest::mouseRelease(label, Qt::LeftButton, {}, grip + QPoint(30, 20));
        QCOMPARE(bar->pos(), start + QPoint(30, 20));
        QCOMPARE(QApplication::focusWidget(), bar->edit_text());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(confirmed.count(), 1);
    }

    // Catches: the canvas's grey (#808080) reaching the output field through the
    // style sheets, leaving dark text on grey.
    void field_on_the_canvas_keeps_its_own_colours() {
        const test::ThemeScope theme;
        QVERIFY(theme.loaded());
        PdfCanvas canvas;
        canvas.resize(800, 500);
        auto* bar = new FloatEditor;
        canvas.bind_float_editor(bar);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        bar->set_content(QStringLiteral("B3"), QStringLiteral("R5"));
        bar->move(40, 40);
        bar->show();
        QLineEdit* field = bar->edit_text();
        const QImage image = field->grab().toImage();
        // Inside the frame, right of the short text.
        const QColor background = image.pixelColor(image.width() - 8, image.height() / 2);
        QVERIFY2(background != QColor(0x80, 0x80, 0x80), qPrintable(background.name()));
        QCOMPARE(background, field->palette().color(QPalette::Base));
        const QColor text = field->palette().color(QPalette::Text);
        QVERIFY2(test::contrast(text, background) >= 7.0,
                 qPrintable(text.name() + QStringLiteral(" on ") + background.name()));
    }
};

QTEST_MAIN(FloatEditorTest)
#include "float_editor_test.moc"
