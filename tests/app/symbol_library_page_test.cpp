// SymbolLibraryPage: filling the table, reading rows back, saving and the dialog's
// confirmation (rebuild only when a template's output text changed), delete with
// its confirmation and folder, the capture requests and their refusals, the row
// menu, the background rebuild, the font status line and the status of an empty
// row. Files are checked on disk.
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/widgets/engineering_font.h"
#include "app/library_page/symbol_library_page.h"
#include "core/pdf/document.h"
#include "core/symbols/sample_writing.h"
#include "settings_test_support.h"
#include "tests/support/test_files.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

using kestrona::test_support::read_file;

QString cell(SymbolLibraryPage& page, int row, int col) {
    const QTableWidgetItem* item = page.table()->item(row, col);
    return item ? item->text() : QString();
}

} // namespace

class SymbolLibraryPageTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString drawing_;
    fs::path root_;

    // Two template rows with one sample each (φ from the "T", □ from the square),
    // built, and a rule row.
    void make_library() {
        fs::remove_all(root_);
        const pdf::Document doc = pdf::Document::open(test::to_path(drawing_));
        const auto box = [](const Rect& r) { return BBox{r.x0, r.y0, r.x1, r.y1}; };
        QVERIFY(register_new_symbol(root_, "φ", "直径", doc, 0, box(test::SYMBOL_T), "d.pdf").success);
        QVERIFY(register_new_symbol(root_, "□", "方形", doc, 0, box(test::SYMBOL_SQUARE), "d.pdf").success);
        LibraryConfig config = load_library_config(root_);
        config.symbols.push_back({"丨", "隔断", "", true, "cell_divider"});
        save_library_config(root_, config);
        QVERIFY(rebuild_symbol_library(root_).success);
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        set_program_dir_override(test::to_path(dir_.filePath("program")));
        drawing_ = test::write_symbol_drawing(dir_.filePath("symbols.pdf"));
        root_ = symbol_library_dir();
    }

    // Catches: an empty library without its one empty row, and OK on that row
    // writing a row (or nothing at all).
    void empty_library_shows_one_empty_row() {
        fs::remove_all(root_);
        SymbolLibraryPage page(true);
        QCOMPARE(page.table()->rowCount(), 0); // not loaded yet
        page.ensure_loaded();
        QCOMPARE(page.table()->rowCount(), 1);
        QCOMPARE(page.table()->horizontalHeaderItem(5)->text(), QStringLiteral("状态"));
        QCOMPARE(page.table()->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(cell(page, 0, 1), QString());
        QCOMPARE(page.summary_label()->text(), QStringLiteral("尚未构建 symbols.json"));
        page.apply_before_close();
        QVERIFY(fs::exists(root_ / "library_config.json"));
        QVERIFY(load_library_config(root_).symbols.empty());
    }

    // Catches: an empty row reported as a missing folder or as a folder without
    // samples (its empty folder names the library root), and the status not
    // following what is typed into the row.
    void empty_row_reads_unfilled_until_filled_in() {
        for (const bool root_exists : {false, true}) {
            fs::remove_all(root_);
            if (root_exists) {
                fs::create_directories(root_);
            }
            SymbolLibraryPage page(true);
            page.ensure_loaded();
            QCOMPARE(page.table()->rowCount(), 1);
            QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("未填写"));
            QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_VARIANTS), QStringLiteral("—"));
            page.table()->item(0, SymbolLibraryPage::COL_CHAR)->setText(QStringLiteral("φ"));
            QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("未填写"));
            page.table()->item(0, SymbolLibraryPage::COL_FOLDER)->setText(QStringLiteral("直径"));
            QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("文件夹不存在"));
        }
    }

    // Catches: wrong cells, variant or status texts, a rule row without "规则", the
    // mode lost on the way back, and the three values not handed through.
    void rows_statuses_and_values() {
        make_library();
        SymbolLibraryPage page(false, 0.4, 3.0, 90.0);
        page.ensure_loaded();
        QCOMPARE(page.table()->rowCount(), 3);
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_CHAR), QStringLiteral("φ"));
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_FOLDER), QStringLiteral("直径"));
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_VARIANTS), QStringLiteral("1"));
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("正常"));
        QCOMPARE(cell(page, 2, SymbolLibraryPage::COL_VARIANTS), QStringLiteral("规则"));
        QCOMPARE(cell(page, 2, SymbolLibraryPage::COL_STATUS), QStringLiteral("规则识别"));
        QCOMPARE(page.row_entry(2).match_mode, std::string("cell_divider"));
        QVERIFY(!(page.table()->item(0, SymbolLibraryPage::COL_STATUS)->flags() & Qt::ItemIsEditable));
        QVERIFY(page.summary_label()->text().startsWith(QStringLiteral("上次构建：")));
        QVERIFY(!page.match_enabled());
        QCOMPARE(page.no_text_height_ratio(), 0.4);
        QCOMPARE(page.match_tolerance_percent(), 3.0);
        QCOMPARE(page.symbol_text_height_deviation_percent(), 90.0);
        const EngineeringFontStatus font = engineering_font_status_text();
        QCOMPARE(page.font_status_label()->text(), font.text);
        QVERIFY(page.font_status_label()->styleSheet().contains(font.loaded ? "#0a7a0a" : "#a30a0a"));
    }

    // Catches: a move that rebuilds or changes anything but the order, and the
    // menu's enabled states.
    void move_up_changes_only_the_order() {
        make_library();
        const std::string built_before = read_file(root_ / "built/symbols.json");
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        std::unique_ptr<QMenu> first(page.row_context_menu(0));
        QCOMPARE(first->actions().at(0)->text(), QStringLiteral("上移"));
        QVERIFY(!first->actions().at(0)->isEnabled());
        QVERIFY(first->actions().at(1)->isEnabled());
        std::unique_ptr<QMenu> last(page.row_context_menu(2));
        QVERIFY(!last->actions().at(1)->isEnabled());
        std::unique_ptr<QMenu> second(page.row_context_menu(1));
        second->actions().at(0)->trigger();
        QCOMPARE(page.table()->currentRow(), 0);
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_CHAR), QStringLiteral("□"));
        page.apply_before_close();
        const LibraryConfig config = load_library_config(root_);
        QCOMPARE(config.symbols.size(), size_t(3));
        QCOMPARE(config.symbols[0].char_, std::string("□"));
        QCOMPARE(config.symbols[1].char_, std::string("φ"));
        QCOMPARE(read_file(root_ / "built/symbols.json"), built_before);
    }

    // Catches: no rebuild after a template's output text changed, or a rebuild after
    // a mere name change.
    void output_change_rebuilds_name_change_does_not() {
        make_library();
        const std::string built_before = read_file(root_ / "built/symbols.json");
        {
            SymbolLibraryPage page(true);
            page.ensure_loaded();
            page.table()->item(0, SymbolLibraryPage::COL_NAME)->setText("直径符号");
            page.apply_before_close();
            QCOMPARE(read_file(root_ / "built/symbols.json"), built_before);
            QCOMPARE(load_library_config(root_).symbols[0].name, std::string("直径符号"));
        }
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        page.table()->item(0, SymbolLibraryPage::COL_CHAR)->setText("⌀");
        page.apply_before_close();
        const std::string built_after = read_file(root_ / "built/symbols.json");
        QVERIFY(built_after.find("\"⌀\"") != std::string::npos);
        QVERIFY(built_after.find("\"φ\"") == std::string::npos);
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("正常"));
    }

    // Catches: duplicates saved, the message without its prefix, and a folder-only
    // row kept on save.
    void duplicate_output_is_refused_and_nothing_written() {
        make_library();
        const std::string config_before = read_file(root_ / "library_config.json");
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        page.table()->item(1, SymbolLibraryPage::COL_CHAR)->setText("φ");
        QString message;
        try {
            page.apply_before_close();
        } catch (const std::exception& error) {
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(message, QStringLiteral("符号库配置无效：\n第 2 行：符号「φ」重复"));
        QCOMPARE(page.config_problems(), QStringLiteral("第 2 行：符号「φ」重复"));
        QCOMPARE(read_file(root_ / "library_config.json"), config_before);

        page.table()->item(1, SymbolLibraryPage::COL_CHAR)->setText("");
        page.apply_before_close(); // the row without output text is dropped
        QCOMPARE(load_library_config(root_).symbols.size(), size_t(2));
    }

    // Catches: deleting without asking, the wrong question texts, the folder kept on
    // Yes or removed on No, and an empty table afterwards.
    void delete_asks_and_removes_the_folder() {
        make_library();
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        page.table()->setCurrentCell(0, 1);
        QString text;
        QString informative;
        bool asked = false;
        const auto answer = [&](QMessageBox::StandardButton button) {
            QTimer::singleShot(30, [&, button] {
                if (auto* box = test::StepRunner::message_box()) {
                    asked = true;
                    text = box->text();
                    informative = box->informativeText();
                    QCOMPARE(box->windowTitle(), QStringLiteral("删除符号"));
                    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                    box->button(button)->click();
                }
            });
        };
        answer(QMessageBox::No);
        page.delete_selected();
        QVERIFY(asked);
        QVERIFY(fs::is_directory(root_ / fs::u8path("直径")));
        QCOMPARE(page.table()->rowCount(), 3);
        answer(QMessageBox::Yes);
        page.delete_selected();
        QCOMPARE(text, QStringLiteral("确定删除「φ」？"));
        QCOMPARE(
            informative,
            QStringLiteral("将同时删除样本文件夹：符号库/直径/（不可恢复）\n\n删除后请重新构建符号库。"));
        QVERIFY(!fs::exists(root_ / fs::u8path("直径")));
        QCOMPARE(page.table()->rowCount(), 2);
        // The rule row has no folder of its own: only the rebuild hint.
        page.table()->setCurrentCell(1, 1);
        answer(QMessageBox::Yes);
        page.delete_selected();
        QCOMPARE(informative, QStringLiteral("删除后请重新构建符号库。"));
        page.table()->setCurrentCell(0, 1);
        answer(QMessageBox::Yes);
        page.delete_selected();
        QCOMPARE(page.table()->rowCount(), 1); // one empty row stays
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_CHAR), QString());
        asked = false;
        page.table()->setCurrentCell(0, 1);
        page.delete_selected(); // an empty row goes without a question
        QTest::qWait(60);
        QVERIFY(!asked);
        QCOMPARE(page.table()->rowCount(), 1);
    }

    // Catches: the refusals of "+ 添加样本" missing or in the wrong order, and the
    // request not stored or not announced.
    void capture_requests_and_refusals() {
        make_library();
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        page.table()->insertRow(3); // a row with a folder but no output text
        page.table()->setItem(3, SymbolLibraryPage::COL_FOLDER, new QTableWidgetItem("孤立"));
        page.table()->insertRow(4); // a row with an output text but no folder
        page.table()->setItem(4, SymbolLibraryPage::COL_CHAR, new QTableWidgetItem("⊥"));
        QSignalSpy requested(&page, &SymbolLibraryPage::capture_symbol_requested);
        struct Case {
            int row;
            const char* message;
        };
        const Case cases[] = {
            {-1, "请先在表格中选中要追加样本的符号。"},
            {3, "选中行尚未填写输出符号。"},
            {2, "符号「丨」为规则型，不能添加 PDF 样本。"},
            {4, "选中行尚未配置样本文件夹。"},
        };
        for (const Case& c : cases) {
            page.table()->setCurrentCell(c.row, c.row < 0 ? -1 : 1);
            test::ModalBoxCatcher catcher;
            page.add_sample();
            QCOMPARE(catcher.title, QStringLiteral("提示"));
            QCOMPARE(catcher.text, QString::fromUtf8(c.message));
        }
        QCOMPARE(requested.size(), 0);
        page.table()->setCurrentCell(1, 1);
        page.add_sample();
        QCOMPARE(requested.size(), 1);
        SymbolCaptureRequest request = page.take_capture_request();
        QCOMPARE(request.mode, std::string("append"));
        QVERIFY(request.target && request.target->char_ == "□" && request.target->folder == "方形");
        QVERIFY(!page.pending_capture_request());
        QCOMPARE(page.take_capture_request().mode, std::string("new")); // none pending
        QTest::mouseClick(test::button_of<QPushButton>(&page, "+ 添加新符号"), Qt::LeftButton);
        QCOMPARE(requested.size(), 2);
        QCOMPARE(page.take_capture_request().mode, std::string("new"));
    }

    // Catches: the background rebuild not restoring its button, not refreshing the
    // status columns, or an invalid configuration built anyway.
    void background_rebuild() {
        make_library();
        fs::remove(root_ / "built/symbols.json");
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("未构建"));
        QSignalSpy finished(&page, &SymbolLibraryPage::rebuild_finished);
        {
            test::ModalBoxCatcher catcher;
            QTest::mouseClick(page.rebuild_button(), Qt::LeftButton);
            QCOMPARE(page.rebuild_button()->text(), QStringLiteral("构建中…"));
            QVERIFY(!page.rebuild_button()->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
            QTRY_COMPARE(catcher.count, 1);
            QCOMPARE(catcher.title, QStringLiteral("重建完成"));
        }
        QCOMPARE(page.rebuild_button()->text(), QStringLiteral("重新构建符号库"));
        QVERIFY(page.rebuild_button()->isEnabled());
        QVERIFY(fs::exists(root_ / "built/symbols.json"));
        QCOMPARE(cell(page, 0, SymbolLibraryPage::COL_STATUS), QStringLiteral("正常"));

        page.table()->item(1, SymbolLibraryPage::COL_FOLDER)->setText("../外面");
        test::ModalBoxCatcher invalid;
        page.rebuild();
        QCOMPARE(invalid.title, QStringLiteral("配置无效"));
        QVERIFY2(invalid.text.contains("文件夹路径无效"), qPrintable(invalid.text));
        QVERIFY(page.rebuild_button()->isEnabled());
    }

    // Catches: the open-folder refusals missing or naming the wrong path.
    void open_folder_refusals() {
        make_library();
        SymbolLibraryPage page(true);
        page.ensure_loaded();
        page.table()->setCurrentCell(-1, -1);
        {
            test::ModalBoxCatcher none;
            page.open_sample_folder();
            QCOMPARE(none.text, QStringLiteral("请先选中一行。"));
        }
        page.table()->setCurrentCell(2, 1);
        {
            test::ModalBoxCatcher no_folder;
            page.open_sample_folder();
            QCOMPARE(no_folder.text, QStringLiteral("该行尚未配置样本文件夹。"));
        }
        fs::remove_all(root_ / fs::u8path("方形"));
        page.table()->setCurrentCell(1, 1);
        test::ModalBoxCatcher missing;
        page.open_sample_folder();
        QCOMPARE(missing.title, QStringLiteral("文件夹不存在"));
        QVERIFY2(missing.text.startsWith(QStringLiteral("样本文件夹不存在：\n")) &&
                     missing.text.endsWith("方形"),
                 qPrintable(missing.text));
    }
};

QTEST_MAIN(SymbolLibraryPageTest)
#include "symbol_library_page_test.moc"
