// Tests of the welcome overlay card and the usage guide dialog.
#include "app/window/usage_guide.h"
#include "app/canvas/welcome_overlay.h"

#include "core/common/program_folders.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kestrona;

namespace {

// Runs `check` on the next modal dialog once it is shown.
void on_next_dialog(std::function<void(QDialog*)> check) {
    // The timer has no parent and frees itself after its first dialog. Polling is needed because a
    // modal dialog blocks its caller: the ticks are delivered by the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before `check` runs, since a check that processes events could otherwise be
            // entered again by the next tick. Deletion is deferred because this lambda, with its
            // captured `check`, belongs to the timer's connection and is still running.
            timer->stop();
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start();
}

} // namespace

class WelcomeOverlayTest : public QObject {
    Q_OBJECT

  private slots:
    // Catches: missing texts or object names the style sheet relies on.
    void card_holds_texts_and_button() {
        WelcomeOverlay overlay;
        overlay.resize(900, 700);
        // Shown before anything is measured, so that the layout has given the card its geometry.
        overlay.show();
        QCOMPARE(overlay.objectName(), QStringLiteral("welcomeOverlay"));
        const auto* card = overlay.findChild<QFrame*>(QStringLiteral("welcomeCard"));
        QVERIFY(card != nullptr);
        QCOMPARE(card->width(), 440);
        const std::vector<std::pair<QString, QString>> labels{
            {QStringLiteral("welcomeTitle"), QStringLiteral("图纸尺寸提取助手")},
            {QStringLiteral("welcomeSubtitle"), QStringLiteral("框选识别 · 表格汇总 · 复制 / 导出 Excel")},
            {QStringLiteral("welcomeHint"), QStringLiteral("或将 PDF 文件拖放到窗口")},
            {QStringLiteral("welcomeSteps"), QStringLiteral("① 打开图纸  →  ② 框选尺寸  →  ③ 复制 / 导出")},
        };
        for (const auto& [name, text] : labels) {
            const auto* label = overlay.findChild<QLabel*>(name);
            // Names the label in the failure message, as all rows of the table fail at the same
            // source line.
            QVERIFY2(label != nullptr, qPrintable(name));
            QCOMPARE(label->text(), text);
        }
        QCOMPARE(overlay.open_button()->text(), QStringLiteral("打开 PDF"));
        QCOMPARE(overlay.open_button()->objectName(), QStringLiteral("primaryButton"));
        QVERIFY(overlay.open_button()->height() >= 34);
        // The card is centred in the overlay.
        const QPoint centre = card->geometry().center();
        // With a width of 900 the centre is 450. A card 440 wide starting at 230 has its right
        // edge at 669, and QRect::center gives 449, so the tolerance absorbs integer rounding.
        // Vertically 320 to 380 is accepted around 350.
        QVERIFY(std::abs(centre.x() - overlay.width() / 2) <= 2);
        QVERIFY(std::abs(centre.y() - overlay.height() / 2) <= 30);
    }

    // Catches: the button not wired to the overlay's signal.
    void open_button_requests_the_file_dialog() {
        WelcomeOverlay overlay;
        overlay.show();
        QSignalSpy requested(&overlay, &WelcomeOverlay::open_pdf_requested);
        QTest::mouseClick(overlay.open_button(), Qt::LeftButton);
        QCOMPARE(requested.count(), 1);
    }

    // Catches: lost sections, surrounding blank lines, changed indentation.
    void guide_text_layout() {
        // Empty parts are kept by the split, so blank lines remain visible to the checks below.
        const QStringList lines = usage_guide_text().split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Kestrona · PDF尺寸提取助手 — 使用说明"));
        QCOMPARE(lines.at(1), QString());
        QVERIFY(!lines.last().trimmed().isEmpty());
        // Sections: a heading in 【】, its lines, one empty line between sections.
        std::vector<std::pair<QString, int>> sections;
        // Starts after the title and the blank line checked above.
        for (int i = 2; i < lines.size(); ++i) {
            if (lines[i].startsWith(QStringLiteral("【"))) {
                // The heading itself is not counted, only the lines below it.
                sections.emplace_back(lines[i], 0);
            } else if (!lines[i].isEmpty()) {
                // Text ahead of the first heading fails here, which also keeps back() from being
                // called on an empty vector.
                QVERIFY(!sections.empty());
                ++sections.back().second;
            } else {
                // A blank line must be followed directly by a heading, so two in a row fail, as
                // does one at the very end. The bound is tested first to keep the index in range.
                QVERIFY(i + 1 < lines.size() && lines[i + 1].startsWith(QStringLiteral("【")));
            }
        }
        const std::vector<int> counts{10, 2, 4, 13, 4, 5, 3, 5, 2, 3};
        // Checked before the loop, so that sections[i] exists for each expected count.
        QCOMPARE(sections.size(), counts.size());
        for (size_t i = 0; i < counts.size(); ++i) {
            QCOMPARE(sections[i].second, counts[i]);
        }
        QCOMPARE(sections.front().first, QStringLiteral("【重要 — 识别原理（请先读）】"));
        QCOMPARE(sections.back().first, QStringLiteral("【提示】"));
        QVERIFY(lines.contains(QStringLiteral("  尺寸数字、字母、公差数字等，框选后即可直接读出。")));
        QVERIFY(lines.contains(QStringLiteral("· 可拖动「区位」标签移动确认条位置")));
    }

    // Catches: a dialog that is not read-only, scrolls sideways or can shrink further.
    void guide_dialog_settings_and_close() {
        QWidget parent;
        parent.resize(1000, 800);
        parent.show();
        bool checked = false;
        // Registered before the dialog is opened, because show_usage_guide does not return until
        // it is closed.
        on_next_dialog([&checked](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("使用说明"));
            QCOMPARE(dialog->minimumSize(), QSize(480, 560));
            // Opens larger than its minimum: the user can shrink it by 40 in width and 60 in
            // height.
            QCOMPARE(dialog->size(), QSize(520, 620));
            const auto* text = dialog->findChild<QPlainTextEdit*>();
            QVERIFY(text != nullptr);
            QVERIFY(text->isReadOnly());
            QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(text->toPlainText(), usage_guide_text());
            const auto* box = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(box != nullptr);
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
            // Reached only if the checks above held, as a failed QCOMPARE or QVERIFY returns from
            // the lambda. Set before the click that lets show_usage_guide return.
            checked = true;
            QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
        });
        show_usage_guide(&parent); // returns once "关闭" closed it
        QVERIFY(checked);

        // Esc closes it the same way.
        on_next_dialog([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        show_usage_guide(&parent);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

QTEST_MAIN(WelcomeOverlayTest)
#include "welcome_overlay_test.moc"
