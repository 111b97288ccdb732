// The settings command with symbol capture on a fixture drawing, driven by real
// events: a new symbol boxed on the page (sample, row and build on disk, the notice
// over the dialog), cancelling with Escape, a box without lines, a refused name,
// the panel placement, and applying settings (file, status text, table).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/canvas/canvas_panel.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/settings_dialog/settings_dialog.h"
#include "app/window/symbol_capture_flow.h"
#include "app/library_page/symbol_capture_panel.h"
#include "app/library_page/symbol_library_page.h"
#include "core/settings/settings_file.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "settings_test_support.h"
#include "tests/support/test_files.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

using kestrona::test_support::read_file;

SettingsDialog* open_dialog() {
    return qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
}

} // namespace

// Qt Test runs the private slots in declaration order, and the cases rely on it. The warning case
// needs no PDF open, so it precedes capture_a_new_symbol, which loads the drawing the later
// captures use. The row written there is the one taken_folder_fails_with_notice collides with, and
// the padding of 5 set by applying_settings is what failed_save_warns_and_applies_nothing expects
// in the table.
class SymbolCaptureFlowTest : public QObject {
    Q_OBJECT

  private:
    // Declared before the window because members are destroyed in reverse order: the window goes
    // first, and only then is the directory under it deleted.
    QTemporaryDir dir_;
    QString drawing_;
    std::unique_ptr<MainWindow> window_;

    PdfCanvas* canvas() { return window_->canvas(); }
    QString status() { return window_->statusBar()->currentMessage(); }
    SymbolCapturePanel* panel() { return window_->capture_flow()->panel(); }

    // Steps: wait for the dialog, go to the symbol tab by a click, press a button.
    void open_symbol_tab_and_press(test::StepRunner& run, const QString& button, int row = -1) {
        // Existing is not enough: the dialog is hidden during a capture and shown again
        // afterwards, so visibility is tested as well.
        run.then([] { return open_dialog() != nullptr && open_dialog()->isVisible(); });
        run.then([] {
            QTabBar* bar = open_dialog()->tab_widget()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
            return true;
        });
        // A step that returns false is tried again, so this one holds back the button press until
        // the page has loaded its contents.
        run.then([] { return open_dialog()->symbol_page()->is_loaded(); });
        run.then([button, row] {
            SymbolLibraryPage* page = open_dialog()->symbol_page();
            if (row >= 0) {
                page->table()->setCurrentCell(row, 1);
            }
            // The click is posted, not made here, so this step has returned before the button's
            // handler runs. A handler that opens a modal box would otherwise keep the step stuck
            // inside the box's own event loop.
            QTimer::singleShot(0, [page, button] {
                QTest::mouseClick(test::button_of<QPushButton>(page, button), Qt::LeftButton);
            });
            return true;
        });
    }

    // The grid detection of the drawing just loaded (with its status line) and the
    // debounced save it schedules are over.
    void wait_until_drawing_settled() {
        // Does nothing until a PDF is open, which lets init() call it ahead of the first case as
        // well.
        DocumentController* controller = window_ ? window_->controller() : nullptr;
        if (controller && controller->pdf_open()) {
            const int page = canvas()->page_index();
            // The grid entry has to be awaited before the timer: detection is what schedules the
            // save, so an idle timer seen earlier could just mean that the save was not yet due. A
            // timeout in either check returns from this helper only, not from its caller, though
            // the case is still marked as failed.
            QTRY_VERIFY_WITH_TIMEOUT(controller->sidecar_data()->grid_by_page.count(page) == 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->save_timer_active(), 60000);
        }
    }

    void wait_for_capture(test::StepRunner& run) {
        run.then([this] { return window_->capture_flow()->is_active() && panel()->isVisible(); });
    }

  private slots:
    // The grid detection of a drawing loaded by the previous case, and the debounced
    // save it schedules, would write their own status line in the middle of the next
    // case when the machine is slow.
    void init() { wait_until_drawing_settled(); }

    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Set before the window is constructed, so that nothing it looks up at start-up resolves
        // against the real program directory.
        set_program_dir_override(test::to_path(dir_.filePath("program")));
        drawing_ = test::write_symbol_drawing(dir_.filePath("symbols.pdf"));
        window_ = std::make_unique<MainWindow>();
        window_->resize(1366, 768);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_VERIFY(window_->canvas_ready() && window_->table_ready());
    }

    // Catches: capture started without a document (it must warn over the dialog and
    // bring the dialog back on its symbol tab without any notice).
    void capture_without_a_pdf_warns() {
        test::StepRunner run;
        open_symbol_tab_and_press(run, "+ 添加新符号");
        QString title;
        QString text;
        bool over_dialog = false;
        // The box exists only while this callback runs, so its title, text and parent are copied
        // out here and compared after the blocking click has returned.
        run.then_message_box([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            over_dialog = qobject_cast<SettingsDialog*>(box->parentWidget()) != nullptr;
        });
        run.then([&] { return open_dialog() && open_dialog()->isVisible(); });
        run.then([&] {
            run.check(open_dialog()->current_tab_key() == "symbol", "dialog not back on its symbol tab");
            // The dialog stays up for 300 ms so that a stray notice has time to appear. Such a box
            // would then be the active modal widget, open_dialog() would give null and the dialog
            // would not be closed here.
            QTimer::singleShot(300, [] {
                if (open_dialog()) {
                    open_dialog()->reject();
                }
            });
            return true;
        });
        // If the run is given up midway, cancelling ends a capture that is still waiting for a box
        // on the page.
        run.on_abort = [this] { window_->capture_flow()->cancel(); };
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QVERIFY(run.finished());
        QCOMPARE(title, QStringLiteral("无法添加符号"));
        QCOMPARE(text, QStringLiteral("请先在主窗口打开 PDF 图纸。"));
        QVERIFY(over_dialog);
        QVERIFY(!window_->settings_dialog());
    }

    // Catches: boxes recognised instead of captured, a box without lines accepted,
    // the wrong status texts and cursor, the panel misplaced, the sample, row or
    // build missing on disk, the notice over the main window instead of the dialog,
    // and the page not reloaded when the dialog comes back.
    void capture_a_new_symbol() {
        QVERIFY(window_->load_pdf(drawing_));
        // init() ran before this drawing was loaded, so the wait is repeated here; otherwise the
        // detection's status line could replace the capture texts compared below.
        wait_until_drawing_settled();
        const fs::path root = symbol_library_dir();
        test::StepRunner run;
        run.on_abort = [this] { window_->capture_flow()->cancel(); };
        open_symbol_tab_and_press(run, "+ 添加新符号");
        wait_for_capture(run);
        run.then([&] {
            // The QVERIFY and QCOMPARE macros contain a plain return and cannot be used in a
            // lambda that returns bool, so steps collect their failures with run.check and the
            // case reports them together at the end.
            run.check(status() == QStringLiteral("符号采集：请在 PDF 上框选符号区域（Esc 取消）"),
                      "entry status: " + status());
            run.check(canvas()->viewport()->cursor().shape() == Qt::CrossCursor, "no cross cursor");
            // Placement: top-right of the page view, 7 px in, width from the table's.
            const QWidget* room = window_->canvas_panel();
            const QPoint room_right = room->mapTo(window_.get(), QPoint(room->width(), 0));
            // The table term is at least 200 * 1.1 = 220 however narrow the table is. It is then
            // capped by the page view less 7 px on each side, and the panel's minimum width is
            // applied last, so it wins over the cap.
            const int expected =
                std::max(SymbolCapturePanel::MIN_PANEL_WIDTH,
                         std::min(static_cast<int>(std::max(window_->table_panel()->width() - 14, 200) * 1.1),
                                  room->width() - 14));
            run.check(panel()->width() == expected,
                      QString("panel width %1, expected %2").arg(panel()->width()).arg(expected));
            // QRect::right() is left + width - 1, hence the + 1. With the page view ending at x =
            // 1000, the panel's right() must be 992.
            run.check(panel()->geometry().right() + 1 == room_right.x() - 7 &&
                          panel()->y() == room_right.y() + 7,
                      "panel not at the top-right corner");
            test::drag_page_box(canvas(), test::bbox_of(test::TEXT_ONLY));
            return true;
        });
        run.then([&] {
            run.check(panel()->meta_label()->text() == QStringLiteral("0 条线段"),
                      "meta: " + panel()->meta_label()->text());
            run.check(!panel()->ok_button()->isEnabled(), "✓ enabled without lines");
            run.check(window_->capture_flow()->is_active(), "capture ended by a box without lines");
            run.check(window_->result_table()->entries().empty(), "a box was recognised into the table");
            // The second box is drawn in the same capture, which shows that a box without lines
            // can simply be replaced by another.
            test::drag_page_box(canvas(), test::bbox_of(test::SYMBOL_T));
            return true;
        });
        run.then([&] {
            run.check(panel()->meta_label()->text() == QStringLiteral("2 条线段"),
                      "meta: " + panel()->meta_label()->text());
            run.check(status() == QStringLiteral("请确认符号信息，或点「重选」重新框选"),
                      "status: " + status());
            run.check(panel()->ok_button()->isEnabled(), "✓ disabled");
            test::type_text(panel()->name_edit(), "直径");
            // The panel may have filled this field with text found in the box; selecting it first
            // makes the typing replace that text instead of adding to it.
            panel()->output_edit()->selectAll();
            test::type_text(panel()->output_edit(), "φ");
            QTest::mouseClick(panel()->ok_button(), Qt::LeftButton);
            return true;
        });
        QString title;
        QString text;
        bool over_dialog = false;
        run.then_message_box([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            over_dialog = qobject_cast<SettingsDialog*>(box->parentWidget()) != nullptr;
            run.check(status() == QStringLiteral("符号库已更新"), "status after notice: " + status());
            run.check(!window_->capture_flow()->is_active(), "capture still active");
        });
        // While the notice is still up it is the active modal widget, so open_dialog() gives null
        // and the step is repeated until the settings dialog is back on top.
        run.then([&] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            run.check(dialog->current_tab_key() == "symbol", "not on the symbol tab");
            const QTableWidgetItem* item =
                dialog->symbol_page()->table()->item(0, SymbolLibraryPage::COL_CHAR);
            run.check(item && item->text() == QStringLiteral("φ"), "the page was not reloaded");
            dialog->reject();
            return true;
        });
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QVERIFY(run.finished());
        QCOMPARE(title, QStringLiteral("符号已添加"));
        // Only the start of the text is fixed, so whatever follows the sample line may vary; on a
        // mismatch the whole text is printed.
        QVERIFY2(text.startsWith(QStringLiteral("已添加符号「φ」到 直径/\n样本：直径/样本1.pdf\n")),
                 qPrintable(text));
        QVERIFY(over_dialog);
        QCOMPARE(canvas()->viewport()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(panel()->isHidden());
        // On disk: the row, the sample, the build.
        const LibraryConfig config = load_library_config(root);
        QCOMPARE(config.symbols.size(), size_t(1));
        QCOMPARE(config.symbols[0], (SymbolConfigEntry{"φ", "直径", "直径", true, "template"}));
        // u8path decodes the literal as UTF-8. A plain narrow path would go through the active
        // code page on Windows and could name a different folder.
        QVERIFY(fs::is_regular_file(root / fs::u8path("直径/样本1.pdf")));
        const SymbolLibrary built = load_built_symbols(root);
        QCOMPARE(built.size(), size_t(1));
        QCOMPARE(built[0].first, std::string("φ"));
        QCOMPARE(built[0].second->variant_count, 1);
    }

    // Catches: Escape on the page view not ending the capture, a notice left behind
    // (a box would come up), and the settings dialog not shown again.
    void escape_cancels_without_notice() {
        test::StepRunner run;
        run.on_abort = [this] { window_->capture_flow()->cancel(); };
        open_symbol_tab_and_press(run, "+ 添加新符号");
        wait_for_capture(run);
        run.then([&] {
            canvas()->setFocus();
            QTest::keyClick(canvas(), Qt::Key_Escape);
            return true;
        });
        bool box_seen = false;
        // Each try made before the dialog returns also looks for a message box, and the timer
        // below looks once more 300 ms after it is back, so both an early and a late notice are
        // caught.
        run.then([&] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                box_seen = box_seen || test::StepRunner::message_box() != nullptr;
                return false;
            }
            run.check(status() == QStringLiteral("已取消符号采集"), "status: " + status());
            run.check(dialog->current_tab_key() == "symbol", "not on the symbol tab");
            QTimer::singleShot(300, [&box_seen] {
                box_seen = box_seen || test::StepRunner::message_box() != nullptr;
                if (open_dialog()) {
                    open_dialog()->reject();
                }
            });
            return true;
        });
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QVERIFY(run.finished());
        QVERIFY(!box_seen);
        QVERIFY(!window_->capture_flow()->is_active());
    }

    // Catches: a refused registration not reaching the user as "添加失败", or a row
    // written for it.
    void taken_folder_fails_with_notice() {
        test::StepRunner run;
        run.on_abort = [this] { window_->capture_flow()->cancel(); };
        open_symbol_tab_and_press(run, "+ 添加新符号");
        wait_for_capture(run);
        run.then([&] {
            test::drag_page_box(canvas(), test::bbox_of(test::SYMBOL_SQUARE));
            return true;
        });
        run.then([&] {
            // The output □ is new but the folder 直径 already belongs to φ, so the panel lets the
            // entry through and the refusal comes from the registration. The title 添加失败 tells it
            // apart from the panel's own 提示 warning.
            panel()->name_edit()->setText("直径");
            panel()->output_edit()->setText("□");
            QTest::mouseClick(panel()->ok_button(), Qt::LeftButton);
            return true;
        });
        QString title;
        QString text;
        run.then_message_box([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            run.check(status() == QStringLiteral("添加符号失败"), "status: " + status());
        });
        run.then([&] {
            if (!open_dialog()) {
                return false;
            }
            open_dialog()->reject();
            return true;
        });
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QCOMPARE(title, QStringLiteral("添加失败"));
        QCOMPARE(text, QStringLiteral("文件夹「直径」已被符号「φ」使用，请换一个符号名称"));
        // The one row is φ from capture_a_new_symbol; a second would mean that the refused symbol
        // had been written.
        QCOMPARE(load_library_config(symbol_library_dir()).symbols.size(), size_t(1));
    }

    // Catches: the panel width formula, resize not re-placing, and a manual position
    // lost on resize.
    void panel_follows_table_width_and_resize() {
        window_->apply_table_panel_width(300);
        QTRY_COMPARE(window_->table_panel()->width(), 300);
        test::StepRunner run;
        run.on_abort = [this] { window_->capture_flow()->cancel(); };
        open_symbol_tab_and_press(run, "+ 添加新符号");
        wait_for_capture(run);
        run.then([&] {
            // (300 - 14) * 1.1 = 314.6, cut to 314.
            run.check(panel()->width() == 314, QString("width %1").arg(panel()->width()));
            // move() only places the panel; the press and release on the header mark it as
            // manually positioned, even though the mouse does not travel between them.
            panel()->move(20, 300);
            QTest::mousePress(panel()->header_row(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseRelease(panel()->header_row(), Qt::LeftButton, {}, QPoint(5, 5));
            run.check(panel()->is_manually_positioned(), "not manually positioned");
            window_->resize(1300, 700);
            return true;
        });
        run.then([&] {
            // The new size may arrive after resize() has returned, so the placement is judged only
            // once the window reports it.
            if (window_->width() != 1300) {
                return false;
            }
            const QWidget* room = window_->canvas_panel();
            const QRect inside(room->mapTo(window_.get(), QPoint(7, 7)), room->size() - QSize(14, 14));
            run.check(inside.contains(panel()->geometry()), "panel left the page view");
            // The panel was put at x = 20, while the automatic placement is at the right edge of
            // the page view, so an x below 200 shows the manual position was kept.
            run.check(panel()->pos().x() < 200, "a manual position was reset by the resize");
            panel()->cancel_button()->click();
            return true;
        });
        run.then([&] {
            if (!open_dialog()) {
                return false;
            }
            open_dialog()->reject();
            return true;
        });
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        // Puts back the size from initTestCase for the cases that follow.
        window_->resize(1366, 768);
    }

    // Catches: OK not saving, the status text without the start-up note, the table
    // padding not applied, and Cancel changing the file.
    void applying_settings() {
        const fs::path file = settings_path();
        test::StepRunner run;
        run.then([&] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            QTabBar* bar = dialog->tab_widget()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
            auto* rows = qobject_cast<QSpinBox*>(test::field_of(dialog, "底垫空行数："));
            rows->setFocus();
            rows->selectAll();
            QTest::keyClicks(rows, "5");
            QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QVERIFY(fs::exists(file));
        // The value is checked in three places: the file read afresh, the window's settings in
        // memory, and the table that shows the rows.
        QCOMPARE(load_settings().table_padding_rows, 5);
        QCOMPARE(window_->settings().table_padding_rows, 5);
        QCOMPARE(window_->result_table()->padding_rows(), 5);
        QCOMPARE(status(), QStringLiteral("已应用设置：清晰度 超高（更锐、更慢）"));

        // Calls apply_settings directly with one field changed. Maximizing at start-up cannot act
        // on a running window, so the status text gains a second part saying so.
        AppSettings maximized = window_->settings();
        maximized.start_maximized = true;
        window_->apply_settings(maximized);
        QCOMPARE(status(),
                 QStringLiteral("已应用设置：清晰度 超高（更锐、更慢）；启动最大化将在下次启动时生效"));

        // Read after the save just above, so that any difference found later can come only from
        // the cancelled dialog.
        const std::string before = read_file(file);
        test::StepRunner cancel;
        cancel.then([&] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            test::button_of<QCheckBox>(dialog, "平滑缩放位图（关闭通常更锐、略多锯齿）")->click();
            QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
        // Without this, a step that never reached the checkbox would leave the file unchanged and
        // the case would pass for nothing.
        QVERIFY(cancel.finished());
        QCOMPARE(read_file(file), before);
        QVERIFY(window_->settings().smooth_pixmap);
    }

    // Catches: a failed save reported as success or applied to the table anyway.
    void failed_save_warns_and_applies_nothing() {
        const fs::path file = settings_path();
        // The file has to go first, since create_directories fails where a regular file holds the
        // name. The inner folder keeps the outer one from being empty, so a plain remove cannot
        // clear it out of the way.
        fs::remove(file);
        fs::create_directories(file / "blocked"); // a folder in the file's place
        AppSettings changed = window_->settings();
        changed.table_padding_rows = 2;
        // Must exist before apply_settings, which opens the warning as a modal box and would
        // otherwise wait for someone to close it.
        test::ModalBoxCatcher catcher;
        window_->apply_settings(changed);
        // Cleaned up before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the folder in place. The settings file itself is not restored, so a case added
        // after this one starts without it.
        fs::remove_all(file);
        QCOMPARE(catcher.title, QStringLiteral("保存设置失败"));
        QVERIFY(!catcher.text.isEmpty());
        QCOMPARE(window_->settings().table_padding_rows, 2);  // kept in memory
        QCOMPARE(window_->result_table()->padding_rows(), 5); // not applied
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SymbolCaptureFlowTest)
#include "symbol_capture_flow_test.moc"
