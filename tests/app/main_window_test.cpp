// MainWindow frame: the start state, deferred creation of the page view, opening
// good and bad files (state kept on failure), page label and title, drag and drop,
// the command-line file, the start rectangle, the splitter widths, run_in_thread and
// the wait for its workers.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <stdexcept>

#include "app/shell/application.h"
#include "app/canvas/canvas_panel.h"
#include "app/shell/command_line.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/widgets/program_resources.h"
#include "app/widgets/run_in_thread.h"
#include "canvas_test_support.h"

using namespace kestrona;

namespace {

QMimeData* urls_of(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    mime->setUrls(urls);
    return mime;
}

// Sends a drag enter and, when accepted, a drop of `paths`; returns whether the
// enter was accepted.
bool drop_files(MainWindow& window, const QStringList& paths) {
    std::unique_ptr<QMimeData> mime(urls_of(paths));
    const QPoint pos(200, 200);
    QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

QPushButton* button(MainWindow& window, const QString& text) {
    for (auto* b : window.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString twelve_;
    QString two_;
    QString bad_;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath("program"));
        set_program_dir_override(test::to_path(dir_.filePath("program")));
        twelve_ = test::write_pages_pdf(dir_.filePath("十二页.pdf"), 12, fixture::PageSetup::a4_landscape());
        two_ = test::write_pages_pdf(dir_.filePath("B.PDF"), 2, fixture::PageSetup::a3_landscape());
        bad_ = dir_.filePath("bad.pdf");
        test::write_bytes(bad_, "%PDF-1.7\nnothing else\n");
    }

    // Catches: wrong start texts, object names the style sheet needs, the page view
    // built in the constructor, the export button enabled too early.
    void starts_without_document() {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString::fromUtf8(APP_DISPLAY_NAME));
        QCOMPARE(window.page_label()->text(), QStringLiteral("— / —"));
        QCOMPARE(window.page_label()->objectName(), QStringLiteral("pageIndicator"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("请打开 PDF 文件"));
        QVERIFY(!window.export_bubble_pdf_button()->isEnabled());
        QVERIFY(window.bubble_labels_button()->isCheckable());
        QVERIFY(!window.bubble_labels_button()->isChecked());
        QVERIFY(window.findChild<QWidget*>("topBar"));
        QVERIFY(window.findChild<QLabel*>("brandLabel"));
        QCOMPARE(button(window, "打开 PDF")->objectName(), QStringLiteral("primaryButton"));
        for (const char* text : {"上一页", "下一页", "显示气泡图", "输出气泡到 PDF", "使用说明", "设置"}) {
            QVERIFY2(button(window, text), text);
            QCOMPARE(button(window, text)->objectName(), QStringLiteral("toolbarButton"));
            QVERIFY(button(window, text)->toolTip().isEmpty());
        }
        QCOMPARE(window.minimumSize(), QSize(960, 640));
        QVERIFY(!window.canvas_ready());
        QVERIFY(!window.canvas_panel()->canvas());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.canvas_ready());
        QVERIFY(window.canvas_panel()->canvas());
        QTest::mouseClick(button(window, "上一页"), Qt::LeftButton);
        QCOMPARE(window.page_label()->text(), QStringLiteral("— / —"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("请打开 PDF 文件"));
        QVERIFY(!QFileInfo::exists(dir_.filePath("program/settings.json")));
    }

    // Catches: label or title not following loads and page buttons; a failed load
    // that changes title, path, page or the export button.
    void loads_pages_and_keeps_state_on_failure() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.load_pdf(twelve_));
        QCOMPARE(window.page_label()->text(), QStringLiteral("1 / 12"));
        QCOMPARE(window.windowTitle(), QStringLiteral("十二页.pdf"));
        QVERIFY(window.export_bubble_pdf_button()->isEnabled());
        QTest::mouseClick(button(window, "下一页"), Qt::LeftButton);
        QTest::mouseClick(button(window, "下一页"), Qt::LeftButton);
        QCOMPARE(window.page_label()->text(), QStringLiteral("3 / 12"));

        const QString folder = dir_.filePath("folder.pdf");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& bad : {bad_, folder, dir_.filePath("missing.pdf")}) {
            test::ModalBoxCatcher catcher;
            QVERIFY(!window.load_pdf(bad));
            QCOMPARE(catcher.count, 1);
            QCOMPARE(catcher.title, QStringLiteral("打开失败"));
            QVERIFY(!catcher.text.isEmpty());
            QCOMPARE(window.windowTitle(), QStringLiteral("十二页.pdf"));
            QCOMPARE(window.page_label()->text(), QStringLiteral("3 / 12"));
            QCOMPARE(window.canvas()->page_index(), 2);
            QCOMPARE(window.current_pdf_path()->filename(), test::to_path(twelve_).filename());
        }
        // Loading the open file again starts it at page 1.
        QVERIFY(window.load_pdf(twelve_));
        QCOMPARE(window.page_label()->text(), QStringLiteral("1 / 12"));
    }

    // Catches: accepting drops without a PDF, taking a later URL, case-sensitive suffix.
    void drops_only_existing_pdf_files() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = dir_.filePath("notes.txt");
        test::write_bytes(text, "notes");
        const QString folder = dir_.filePath("only-folder.pdf");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!drop_files(window, {folder}));
        QVERIFY(!drop_files(window, {text, dir_.filePath("gone.pdf")}));
        QVERIFY(!window.current_pdf_path());
        QVERIFY(drop_files(window, {text, two_, twelve_}));
        QCOMPARE(window.windowTitle(), QStringLiteral("B.PDF"));
        QCOMPARE(window.page_label()->text(), QStringLiteral("1 / 2"));
    }

    // Catches: a command-line argument other than an existing .pdf being opened.
    void command_line_takes_first_existing_pdf() {
        const QString text = dir_.filePath("notes.txt");
        test::write_bytes(text, "notes");
        QCOMPARE(command_line_pdf({"kestrona", two_}), two_);
        QCOMPARE(command_line_pdf({"kestrona", twelve_, two_}), twelve_);
        QCOMPARE(command_line_pdf({"kestrona"}), QString());
        QCOMPARE(command_line_pdf({"kestrona", dir_.filePath("missing.pdf")}), QString());
        QCOMPARE(command_line_pdf({"kestrona", text, two_}), QString());
    }

    // Catches: --program-dir taken for the PDF, its folder lost, a missing folder not
    // reported, --help not recognised, the usage text without the option.
    void command_line_program_dir_and_help() {
        const AppCommandLine with_dir = parse_app_command_line({"kestrona", "--program-dir", "/tmp/p", two_});
        QCOMPARE(with_dir.program_dir.value_or(QString()), QStringLiteral("/tmp/p"));
        QCOMPARE(with_dir.pdf, two_);
        QVERIFY(with_dir.error.isEmpty());
        QVERIFY(!with_dir.help);
        const AppCommandLine after = parse_app_command_line({"kestrona", two_, "--program-dir", "/tmp/q"});
        QCOMPARE(after.pdf, two_);
        QCOMPARE(after.program_dir.value_or(QString()), QStringLiteral("/tmp/q"));
        QVERIFY(!parse_app_command_line({"kestrona", "--program-dir"}).error.isEmpty());
        QVERIFY(parse_app_command_line({"kestrona", "--help"}).help);
        QVERIFY(app_usage_text().contains(QStringLiteral("--program-dir DIR")));
        QVERIFY(app_usage_text().contains(QStringLiteral("5.6.0")));
    }

    // Catches: off-centre start rectangles, sizes larger than the screen.
    void start_rectangle_fits_the_screen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("small laptop") << QRect(0, 0, 1366, 728) << QRect(0, 0, 1366, 728);
        QTest::newRow("full hd") << QRect(0, 0, 1920, 1040) << QRect(200, 55, 1520, 930);
        QTest::newRow("offset screen") << QRect(1920, 40, 1600, 1000) << QRect(1960, 75, 1520, 930);
        QTest::newRow("odd leftover") << QRect(0, 0, 1521, 931) << QRect(0, 0, 1520, 930);
    }
    void start_rectangle_fits_the_screen() {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(default_window_geometry(available), expected);
        QCOMPARE(default_window_geometry(std::nullopt), QRect(100, 100, 1520, 930));
    }

    // Catches: the table side not getting the configured width.
    void table_panel_width_follows_setting() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.canvas_ready());
        QCOMPARE(window.splitter()->sizes().at(1), 260);
        window.apply_table_panel_width(400);
        QCOMPARE(window.splitter()->sizes().at(1), 400);
        window.resize(window.width() + 200, window.height());
        QTRY_COMPARE(window.splitter()->sizes().at(1), 400); // a wider window widens the page only
    }

    // Catches: results delivered on the worker thread, synchronously, twice, or
    // lost when the work fails; delivery to a destroyed parent.
    void run_in_thread_delivers_on_gui_thread() {
        QObject owner;
        QThread* gui = QThread::currentThread();
        int calls = 0;
        bool returned = false;
        std::optional<int> delivered;
        QThread* delivered_on = nullptr;
        run_in_thread(
            &owner, [] { return std::optional<int>(); },
            [&](TaskResult<std::optional<int>> result) {
                ++calls;
                QVERIFY(returned);
                QVERIFY(!result.is_error());
                delivered = result.value();
                delivered_on = QThread::currentThread();
            });
        returned = true;
        QTRY_COMPARE(calls, 1);
        QVERIFY(!delivered.has_value()); // "none" is a value too
        QCOMPARE(delivered_on, gui);

        QString message;
        run_in_thread(
            &owner, []() -> int { throw std::runtime_error("坏文件"); },
            [&](TaskResult<int> result) {
                ++calls;
                QVERIFY(result.is_error());
                message = QString::fromStdString(result.error_message());
                QCOMPARE(QThread::currentThread(), gui);
            });
        QTRY_COMPARE(calls, 2);
        QCOMPARE(message, QStringLiteral("坏文件"));

        auto doomed = std::make_unique<QObject>();
        std::atomic<bool> finished{false};
        run_in_thread(
            doomed.get(),
            [&finished] {
                QThread::msleep(50);
                finished = true;
                return 1;
            },
            [&](TaskResult<int>) { ++calls; });
        doomed.reset();
        QTRY_VERIFY(finished.load());
        QTest::qWait(50);
        QCOMPARE(calls, 2);
        QTest::qWait(20);
        QCOMPARE(owner.findChildren<QObject*>().size(), 0); // bridges released after delivery
    }

    // Catches: the end of the program not waiting for a worker still running (it
    // would run on into destroyed static objects), or waiting for nothing forever.
    void running_work_is_waited_for() {
        QVERIFY(wait_for_running_work(std::chrono::seconds(5)));
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        QObject owner;
        run_in_thread(
            &owner,
            [&release, &finished] {
                while (!release.load()) {
                    QThread::msleep(5);
                }
                QThread::msleep(30);
                finished = true;
                return 0;
            },
            [](TaskResult<int>) {});
        QVERIFY(!wait_for_running_work(std::chrono::milliseconds(40)));
        release = true;
        QVERIFY(wait_for_running_work(std::chrono::seconds(5)));
        QVERIFY(finished.load());
    }

    // Catches: missing resources failing instead of giving empty icons.
    void missing_toolbar_icon_is_empty() { QVERIFY(toolbar_icon("no_such_icon").isNull()); }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
