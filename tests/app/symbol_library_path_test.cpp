// The user's path through settings and the symbol library on a real drawing, with
// real events: teach the concentricity mark ◎ from one tolerance frame, read whole
// frames, add a second sample from another frame, change recognition settings with
// OK (saved and used by the next box) and with Cancel (nothing changes). The files
// on disk are checked after every step. Bad input: a duplicate output text and an
// invalid export reference keep the dialog open and change nothing on disk.
//
// Whole frames are read with the core recognition of a drawn box, using the window's
// current settings and the program folder's library.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/settings_dialog/settings_dialog.h"
#include "app/widgets/settings_form_widgets.h"
#include "app/window/symbol_capture_flow.h"
#include "app/library_page/symbol_capture_panel.h"
#include "app/library_page/symbol_library_page.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "core/settings/recognition_mode.h"
#include "core/settings/settings_file.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "settings_test_support.h"
#include "tests/support/test_files.h"
#include "tests/support/test_paths.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

const QString DRAWING = QString::fromUtf8(test_paths::corpus_dir()) +
                        QStringLiteral("/pulley-gdt-stacked-tol-solidworks2017-a4.pdf");

// Two tolerance frames "◎ | Ø0,02 | A" of the drawing (whole frames as a person
// boxes them) and the ◎ mark inside each, clear of the frame lines even after the
// 5 % enlargement of a drawn box.
const BBox TOP_FRAME{174.0, 64.5, 272.0, 89.0};
const BBox MID_FRAME{322.0, 93.5, 419.5, 118.0};
const BBox TOP_MARK{179.7, 68.3, 196.5, 85.2};
const BBox MID_MARK{327.2, 96.9, 344.0, 113.3};

// The frame as the rules read it: the Ø is a drawn path whose place the text layer
// holds with a space; every divider gives 丨.
const QString FRAME_READING = QStringLiteral("◎丨 0,02丨A");
const QString FRAME_READING_WITHOUT_A = QStringLiteral("◎丨 0,02丨");

using kestrona::test_support::read_file;

SettingsDialog* open_dialog() {
    return qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
}

int count_of(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

} // namespace

class SymbolLibraryPathTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
    fs::path root_;

    SymbolCapturePanel* panel() { return window_->capture_flow()->panel(); }

    // What a box drawn now reads, with the window's settings.
    QString read_box(const BBox& box) {
        const AppSettings& settings = window_->settings();
        const pdf::Document doc = pdf::Document::open(test::to_path(DRAWING));
        const RecognitionRequest request = recognition_request_from_settings(settings, false, {});
        const RecognitionOutcome outcome = recognize_bbox(
            doc, 0, expand_bbox(box, settings.selection_expand_percent), request.charset, request.options);
        return QString::fromStdString(outcome.text);
    }

    void show_frame(const BBox& frame) {
        PdfCanvas* canvas = window_->canvas();
        canvas->center_on_bbox(frame);
        QTest::qWait(50);
    }

    // Steps from the open dialog to a capture: symbol tab, optional row, button.
    void start_capture(test::StepRunner& run, const QString& button, const QString& row_char = QString()) {
        run.then([] { return open_dialog() != nullptr && open_dialog()->isVisible(); });
        run.then([] {
            QTabBar* bar = open_dialog()->tab_widget()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
            return true;
        });
        run.then([&run, button, row_char] {
            SymbolLibraryPage* page = open_dialog()->symbol_page();
            if (!page->is_loaded()) {
                return false;
            }
            if (!row_char.isEmpty()) {
                const auto found = page->table()->findItems(row_char, Qt::MatchExactly);
                if (!run.check(!found.isEmpty(), "row " + row_char + " missing")) {
                    return true;
                }
                QTableWidget* table = page->table();
                const QRect cell = table->visualItemRect(found.first());
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            }
            QTimer::singleShot(0, [page, button] {
                QTest::mouseClick(test::button_of<QPushButton>(page, button), Qt::LeftButton);
            });
            return true;
        });
        run.then([this] { return window_->capture_flow()->is_active() && panel()->isVisible(); });
    }

    // Waits for the capture's notice, records it and closes it; then waits for the
    // dialog and presses OK.
    void take_notice_then_ok(test::StepRunner& run, QString& title, QString& text) {
        run.then_message_box([&title, &text](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
        });
        run.then([] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
            return true;
        });
    }

    void run_settings(test::StepRunner& run) {
        run.on_abort = [this] { window_->capture_flow()->cancel(); };
        QTest::mouseClick(window_->settings_button(), Qt::LeftButton);
    }

  private slots:
    void initTestCase() {
        if (!QFileInfo::exists(DRAWING)) {
            if (qEnvironmentVariableIsSet("CI")) {
                QFAIL("the drawing corpus (../shared/corpus) is missing");
            }
            QSKIP("the drawing corpus (../shared/corpus) is missing; skipped outside CI");
        }
        QVERIFY(dir_.isValid());
        set_program_dir_override(test::to_path(dir_.path()));
        root_ = symbol_library_dir();
        // The path runs on the plain rules (strict mode): without the built-in
        // symbols, ◎ can only come from the user's library.
        AppSettings strict;
        set_recognition_mode(strict, RecognitionMode::Strict);
        save_settings(strict);
        window_ = std::make_unique<MainWindow>();
        window_->resize(1366, 768);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_VERIFY(window_->canvas_ready());
        QVERIFY(window_->load_pdf(DRAWING));
        QTest::qWait(300);
        window_->canvas()->zoom_by_factor(4.0);
        QTest::qWait(200);
    }

    // Step 1 and 2: ◎ boxed in the middle frame becomes a symbol; the whole frame
    // then starts with ◎ and keeps its dividers.
    void teach_the_concentricity_mark() {
        QCOMPARE(read_box(MID_FRAME), QStringLiteral("0,02丨A"));
        show_frame(MID_FRAME);
        test::StepRunner run;
        start_capture(run, "+ 添加新符号");
        run.then([&] {
            test::drag_page_box(window_->canvas(), MID_MARK);
            return true;
        });
        run.then([&] {
            if (!panel()->ok_button()->isEnabled()) {
                return false;
            }
            run.check(panel()->meta_label()->text().endsWith(QStringLiteral(" 条线段")),
                      "meta " + panel()->meta_label()->text());
            panel()->name_edit()->setFocus();
            test::type_text(panel()->name_edit(), "同轴度");
            panel()->output_edit()->setFocus();
            panel()->output_edit()->selectAll();
            test::type_text(panel()->output_edit(), "◎");
            QTest::mouseClick(panel()->ok_button(), Qt::LeftButton);
            return true;
        });
        QString title;
        QString text;
        run.then_message_box([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            // On disk before anything else happens: row, sample, build.
            run.check(fs::is_regular_file(root_ / fs::u8path("同轴度/样本1.pdf")), "no sample 1");
            run.check(load_built_symbols(root_).size() == 1, "built library not written");
        });
        // The rebuild button of the page as well.
        QString rebuild_title;
        run.then([&] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            QTimer::singleShot(
                0, [dialog] { QTest::mouseClick(dialog->symbol_page()->rebuild_button(), Qt::LeftButton); });
            return true;
        });
        run.then_message_box([&](QMessageBox* box) { rebuild_title = box->windowTitle(); });
        run.then([&] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog || dialog->symbol_page()->rebuild_running()) {
                return false;
            }
            QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
            return true;
        });
        run_settings(run);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QVERIFY(run.finished());
        QCOMPARE(title, QStringLiteral("符号已添加"));
        QVERIFY2(text.startsWith(QStringLiteral("已添加符号「◎」到 同轴度/\n样本：同轴度/样本1.pdf")),
                 qPrintable(text));
        QCOMPARE(rebuild_title, QStringLiteral("重建完成"));

        const LibraryConfig config = load_library_config(root_);
        QCOMPARE(config.symbols.size(), size_t(1));
        QCOMPARE(config.symbols[0], (SymbolConfigEntry{"◎", "同轴度", "同轴度", true, "template"}));
        QCOMPARE(list_sample_pdfs(root_ / fs::u8path("同轴度")).size(), size_t(1));
        const SymbolLibrary built = load_built_symbols(root_);
        QCOMPARE(built.size(), size_t(1));
        QCOMPARE(built[0].first, std::string("◎"));
        QCOMPARE(built[0].second->variant_count, 1);
        QVERIFY(fs::exists(settings_path())); // OK saved the settings

        const QString mid = read_box(MID_FRAME);
        QVERIFY2(mid.startsWith(QStringLiteral("◎")), qPrintable(mid));
        QVERIFY2(count_of(mid, QStringLiteral("丨")) == 2, qPrintable(mid));
        QCOMPARE(mid, FRAME_READING);
    }

    // Step 3: a second sample from the top frame through "+ 添加样本" (append mode,
    // Return confirms); the top frame then reads ◎ too.
    void add_a_sample_from_a_second_frame() {
        show_frame(TOP_FRAME);
        test::StepRunner run;
        start_capture(run, "+ 添加样本", "◎");
        run.then([&] {
            run.check(panel()->is_append_mode(), "not in append mode");
            run.check(window_->statusBar()->currentMessage() ==
                          QStringLiteral("符号采集：为「◎」框选样本（Esc 取消）"),
                      "status " + window_->statusBar()->currentMessage());
            test::drag_page_box(window_->canvas(), TOP_MARK);
            return true;
        });
        run.then([&] {
            if (!panel()->ok_button()->hasFocus()) {
                return false;
            }
            QTest::keyClick(panel()->ok_button(), Qt::Key_Return);
            return true;
        });
        QString title;
        QString text;
        take_notice_then_ok(run, title, text);
        run_settings(run);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QVERIFY(run.finished());
        QCOMPARE(title, QStringLiteral("样本已添加"));
        QVERIFY2(text.startsWith(QStringLiteral("已追加样本到符号「◎」（同轴度/）\n样本：同轴度/样本2.pdf")),
                 qPrintable(text));
        QCOMPARE(list_sample_pdfs(root_ / fs::u8path("同轴度")).size(), size_t(2));
        QCOMPARE(load_library_config(root_).symbols.size(), size_t(1));
        const SymbolLibrary built = load_built_symbols(root_);
        QCOMPARE(built.size(), size_t(1));
        QCOMPARE(built[0].second->variant_count, 2);

        const QString top = read_box(TOP_FRAME);
        QVERIFY2(top.startsWith(QStringLiteral("◎")), qPrintable(top));
        QCOMPARE(read_box(MID_FRAME), FRAME_READING);
    }

    // Step 4: settings changed on the recognition tab with OK are in settings.json
    // and used by the next box; Cancel changes nothing.
    void recognition_settings_ok_and_cancel() {
        const fs::path file = settings_path();
        test::StepRunner run;
        run.then([] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            QTabBar* bar = dialog->tab_widget()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            // The divider height limit: 60 % lets the top frame's dividers through.
            auto* deviation = qobject_cast<QAbstractSpinBox*>(test::field_of(dialog, "隔断高度偏差上限："));
            deviation->setFocus();
            deviation->selectAll();
            QTest::keyClicks(deviation, "60");
            // A keyword that drops every reading holding "A".
            auto* keywords = qobject_cast<QLineEdit*>(test::field_of(dialog, "尺寸丢弃关键词（包含）："));
            keywords->setFocus();
            QTest::keyClick(keywords, Qt::Key_End);
            QTest::keyClicks(keywords, ";XYZ");
            QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
            return true;
        });
        run_settings(run);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        const AppSettings saved = settings_from_text(read_file(file));
        QCOMPARE(saved.cell_divider_height_deviation_percent, 60.0);
        QCOMPARE(saved.filter_text_patterns, std::string("处;:;II;XYZ"));
        QVERIFY(window_->settings() == saved || window_->settings().version == saved.version);
        QCOMPARE(window_->settings().cell_divider_height_deviation_percent, 60.0);
        // Both frames now read the same, dividers included.
        QCOMPARE(read_box(TOP_FRAME), FRAME_READING);
        QCOMPARE(read_box(MID_FRAME), FRAME_READING);

        // The character set without "A": the next box leaves the datum letter out.
        test::StepRunner charset;
        charset.then([] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            dialog->open_tab("select");
            auto* field = qobject_cast<QPlainTextEdit*>(test::field_of(dialog, "参与识别的字符："));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, "0123456789.,");
            QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
            return true;
        });
        run_settings(charset);
        QVERIFY2(charset.failures.isEmpty(), qPrintable(charset.failures.join("\n")));
        QCOMPARE(settings_from_text(read_file(file)).recognition_charset, std::string("0123456789.,"));
        QCOMPARE(read_box(MID_FRAME), FRAME_READING_WITHOUT_A);

        // Cancel: edits on two tabs, nothing saved or applied.
        const std::string before = read_file(file);
        const AppSettings in_memory = window_->settings();
        test::StepRunner cancel;
        cancel.then([] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            dialog->open_tab("select");
            auto* field = qobject_cast<QPlainTextEdit*>(test::field_of(dialog, "参与识别的字符："));
            field->setFocus();
            QTest::keyClicks(field, "A");
            dialog->open_tab("table");
            auto* rows = qobject_cast<QAbstractSpinBox*>(test::field_of(dialog, "底垫空行数："));
            rows->setFocus();
            rows->selectAll();
            QTest::keyClicks(rows, "1");
            QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
            return true;
        });
        run_settings(cancel);
        QVERIFY(cancel.finished());
        QCOMPARE(read_file(file), before);
        QVERIFY(window_->settings() == in_memory);
        QCOMPARE(read_box(MID_FRAME), FRAME_READING_WITHOUT_A);
    }

    // Bad input: a duplicate output text and an invalid export reference each keep
    // the dialog open with their message; no file changes.
    void bad_input_changes_nothing_on_disk() {
        const fs::path config_file = root_ / "library_config.json";
        const std::string config_before = read_file(config_file);
        const std::string settings_before = read_file(settings_path());
        const std::string built_before = read_file(root_ / "built/symbols.json");
        QStringList seen;
        test::StepRunner run;
        run.then([] {
            SettingsDialog* dialog = open_dialog();
            if (!dialog) {
                return false;
            }
            QTabBar* bar = dialog->tab_widget()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
            return true;
        });
        run.then([&] {
            SettingsDialog* dialog = open_dialog();
            QTableWidget* table = dialog->symbol_page()->table();
            if (!dialog->symbol_page()->is_loaded()) {
                return false;
            }
            table->insertRow(1);
            table->setItem(1, SymbolLibraryPage::COL_CHAR, new QTableWidgetItem("◎"));
            table->setItem(1, SymbolLibraryPage::COL_FOLDER, new QTableWidgetItem("另一个"));
            dialog->open_tab("export");
            dialog->export_grid()->item(2, 1)->setText("3D");
            QTimer::singleShot(0, [dialog] { QTest::mouseClick(dialog->ok_button(), Qt::LeftButton); });
            return true;
        });
        const auto take_box = [&](bool fix_library) {
            run.then([&seen, &run, fix_library] {
                QMessageBox* box = test::StepRunner::message_box();
                if (!box) {
                    return false;
                }
                seen << box->windowTitle() + "|" + box->text();
                box->done(QMessageBox::Ok);
                SettingsDialog* dialog = open_dialog();
                run.check(dialog != nullptr, "the dialog closed after a failed check");
                if (dialog && fix_library) {
                    dialog->symbol_page()->table()->removeRow(1);
                }
                if (dialog) {
                    QTimer::singleShot(0, [dialog, fix_library] {
                        if (fix_library) {
                            QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
                        } else {
                            dialog->reject();
                        }
                    });
                }
                return true;
            });
        };
        take_box(true);
        take_box(false);
        run_settings(run);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join("\n")));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0], QStringLiteral("符号库|符号库配置无效：\n第 2 行：符号「◎」重复"));
        QVERIFY2(seen[1].startsWith(QStringLiteral("导出映射|")) && seen[1].contains("3D"),
                 qPrintable(seen[1]));
        QCOMPARE(read_file(config_file), config_before);
        QCOMPARE(read_file(settings_path()), settings_before);
        QCOMPARE(read_file(root_ / "built/symbols.json"), built_before);
    }
};

QTEST_MAIN(SymbolLibraryPathTest)
#include "symbol_library_path_test.moc"
