// Tests of the feedback functions: toasts through the main window's table, the
// notify texts, the status bar and the Yes/No question.
#include "app/window/window_feedback.h"

#include "app/window/main_window.h"
#include "app/table/result_table.h"
#include "core/common/program_folders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kestrona;

namespace {

void on_next_message_box(std::function<void(QMessageBox*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(box);
        }
    });
    timer->start();
}

} // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir program_dir_;
    std::unique_ptr<MainWindow> window_;

    ResultTable* table() { return qobject_cast<ResultTable*>(window_->result_table()); }
    QLabel* toast() { return table()->toast_label(); }

  private slots:
    void initTestCase() {
        QVERIFY(program_dir_.isValid());
        set_program_dir_override(path_from_utf8(program_dir_.path().toStdString()));
        window_ = std::make_unique<MainWindow>();
    }

    // Catches: a toast lost because the table did not exist yet.
    void toast_before_first_show_creates_the_table() {
        QVERIFY(!window_->table_ready());
        show_toast(window_.get(), QStringLiteral("✓ 已复制 3 条尺寸"));
        QVERIFY(window_->table_ready());
        QVERIFY(table() != nullptr);
        QVERIFY(!toast()->isHidden());
        QCOMPARE(toast()->text(), QStringLiteral("✓ 已复制 3 条尺寸"));
        QCOMPARE(toast()->property("toastKind").toString(), QStringLiteral("success"));
    }

    // Catches: the count left out or shown for zero entries.
    void opened_pdf_text_depends_on_count() {
        notify_opened_pdf(window_.get(), QStringLiteral("图纸A.pdf"), 0);
        QCOMPARE(toast()->text(), QStringLiteral("✓ 已打开 图纸A.pdf"));
        notify_opened_pdf(window_.get(), QStringLiteral("图纸A.pdf"), 12);
        QCOMPARE(toast()->text(), QStringLiteral("✓ 已打开 图纸A.pdf，已加载 12 条尺寸"));
    }

    // Catches: an empty hint list clearing the toast, or hints joined wrongly.
    void sidecar_hints() {
        show_toast(window_.get(), QStringLiteral("keep"), TOAST_INFO, 5000);
        status_message(window_.get(), QStringLiteral("status stays"));
        notify_sidecar_hints(window_.get(), {});
        QCOMPARE(toast()->text(), QStringLiteral("keep"));
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("status stays"));
        notify_sidecar_hints(window_.get(),
                             {QStringLiteral("已按 PDF 元数据找回数据"), QStringLiteral("数据文件已改名")});
        QCOMPARE(toast()->text(), QStringLiteral("已按 PDF 元数据找回数据；数据文件已改名"));
        QCOMPARE(toast()->property("toastKind").toString(), QStringLiteral("warn"));
    }

    // Catches: the status message or the toast of progress missing.
    void progress_goes_to_status_and_info_toast() {
        show_progress(window_.get(), QStringLiteral("正在检测页边区位…"));
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("正在检测页边区位…"));
        QCOMPARE(toast()->text(), QStringLiteral("正在检测页边区位…"));
        QCOMPARE(toast()->property("toastKind").toString(), QStringLiteral("info"));
    }

    // Catches: the file name or native path wrong in the export notice.
    void export_opened_notice() {
        const QString path = QDir::temp().filePath(QStringLiteral("data/导出尺寸.xlsx"));
        notify_export_opened(window_.get(), path);
        QCOMPARE(toast()->text(), QStringLiteral("✓ 已打开 导出尺寸.xlsx"));
        QCOMPARE(window_->statusBar()->currentMessage(),
                 QStringLiteral("已打开: ") + QDir::toNativeSeparators(path));
    }

    // Catches: a toast shorter than 800 ms.
    void short_toast_stays_800_ms() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QElapsedTimer clock;
        clock.start();
        show_toast(window_.get(), QStringLiteral("短"), TOAST_SUCCESS, 100);
        QTest::qWait(500);
        QVERIFY(toast()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!toast()->isVisible(), 2000);
        QVERIFY(clock.elapsed() >= 790);
    }

    // Catches: Esc taken as the default Yes.
    void question_escape_means_no() {
        on_next_message_box([](QMessageBox* box) {
            QVERIFY(box->defaultButton() == box->button(QMessageBox::Yes));
            QCOMPARE(box->informativeText(), QStringLiteral("细节"));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(!modal_question(window_.get(), QStringLiteral("确认"), QStringLiteral("继续吗？"),
                                QStringLiteral("细节"), true));
        on_next_message_box([](QMessageBox* box) {
            QVERIFY(box->defaultButton() == box->button(QMessageBox::No));
            QVERIFY(box->informativeText().isEmpty());
            box->button(QMessageBox::Yes)->click();
        });
        QVERIFY(modal_question(window_.get(), QStringLiteral("确认"), QStringLiteral("继续吗？")));
    }

    // Catches: resolving a stray widget to a window that is not the main window.
    void resolve_main_window_only_for_main_window() {
        QCOMPARE(resolve_main_window(table()), window_.get());
        QWidget stray;
        QCOMPARE(resolve_main_window(&stray), nullptr);
        QCOMPARE(resolve_main_window(nullptr), nullptr);
    }

    void cleanupTestCase() { window_.reset(); }
};

QTEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
