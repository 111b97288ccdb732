// The working loop end to end: the real main window, offscreen, driven by mouse and
// key events. A box around a dimension of the demo drawing becomes a pending row, the
// confirm bar resolves it, the row is saved to the sidecar on disk and drawn on the
// page; several dimensions in one box, Esc on appended and filled rows, a box drawn
// while the previous one still recognises, a page change while pending, deleting and
// Ctrl+Z, reopening, a data folder that cannot be written, a copied PDF, and the
// inspection columns' measured values and general tolerance class kept per drawing.
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/window/document_controller.h"
#include "app/confirm_bar/float_editor.h"
#include "app/widgets/gui_watchdog.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "canvas_test_support.h"
#include "window_test_support.h"
#include "core/boxes/drawn_box.h"
#include "core/store/sidecar_text.h"
#include "tools/fixture/drawings.h"
#include "tests/support/test_files.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

constexpr int WAIT_MS = 30000; // recognitions and grids under a loaded machine

fixture::PlacedDimension demo_dimension(const std::string& text, int page = 0) {
    for (const auto& d : fixture::demo_drawing_dimensions()) {
        if (d.text == text && d.page == page) {
            return d;
        }
    }
    return {};
}

BBox box_of(const Rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// Three plain numbers far apart on an otherwise empty page, and one more below.
void write_three_numbers(const fs::path& path) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("12", {100.0, 300.0}, 10.0);
    page.text("34", {200.0, 300.0}, 10.0);
    page.text("56", {300.0, 300.0}, 10.0);
    page.text("78", {100.0, 420.0}, 10.0);
    pdf.save(path);
}

using kestrona::test_support::read_file;

std::vector<std::string> texts_of(const std::vector<DimEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.text);
    }
    return out;
}

int overlay_item_count(PdfCanvas& canvas) {
    int n = 0;
    for (QGraphicsItem* item : canvas.scene()->items()) {
        n += item->data(0).isValid() ? 1 : 0;
    }
    return n;
}

} // namespace

class WorkingLoopTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    fs::path demo_;
    fs::path three_;

    GuiWatchdog watchdog_;

    fs::path program() const { return test::to_path(dir_->filePath("program")); }
    fs::path sidecar_file(const std::string& pdf_name) const {
        return program() / "data" / (pdf_name + ".dim.json");
    }
    std::vector<DimEntry> sidecar_entries(const std::string& pdf_name) const {
        const std::string text = read_file(sidecar_file(pdf_name));
        return text.empty() ? std::vector<DimEntry>{} : sidecar_from_text(text).entries;
    }
    DocumentController& controller() { return *window_->controller(); }
    PdfCanvas& canvas() { return *window_->canvas(); }
    ResultTable& table() { return *window_->result_table(); }
    FloatEditor& bar() { return *canvas().float_editor(); }
    QString status() { return window_->statusBar()->currentMessage(); }

    void new_window() { QVERIFY(test::show_main_window(window_)); }

    // Opens the file and waits for the first page's grid when the drawing has one.
    void open(const fs::path& path, bool wait_grid = true) {
        QVERIFY(window_->load_pdf(QString::fromStdString(path.string())));
        QTest::qWait(50); // the queued fit
        if (wait_grid) {
            QTRY_VERIFY_WITH_TIMEOUT(controller().cached_page_grid(canvas().page_index()).has_value(),
                                     WAIT_MS);
        }
        // The first page's grid (found or not) is stored and its debounced save done.
        QTRY_VERIFY_WITH_TIMEOUT(controller().sidecar_data()->grid_by_page.count(canvas().page_index()) == 1,
                                 WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!controller().save_timer_active(), WAIT_MS);
    }

    void drag_box(const BBox& box, Qt::KeyboardModifiers release_modifiers = Qt::NoModifier) {
        test::drag_page_box(canvas(), box, release_modifiers);
    }

    // Draws the box and waits until its recognised text stands in the pending row.
    void box_and_wait(const BBox& box) {
        QSignalSpy applied(&controller(), &DocumentController::recognition_applied);
        drag_box(box);
        QVERIFY(controller().pending_active());
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, WAIT_MS);
    }

    QString pending_text() {
        const auto row = controller().pending_index();
        const DimEntry* entry = row ? table().entry_at(*row) : nullptr;
        return entry ? QString::fromStdString(entry->text) : QString();
    }

  private slots:
    void initTestCase() { qRegisterMetaType<kestrona::BBox>("kestrona::BBox"); }

    void init() {
        QVERIFY(test::make_demo_program_folder(dir_, demo_));
        three_ = test::to_path(dir_->filePath("three.pdf"));
        write_three_numbers(three_);
        new_window();
        watchdog_.reset();
        watchdog_.start();
    }

    void cleanup() {
        // What the event loop went through during the case (a figure, not a test: the
        // machine's load decides it as much as the code).
        watchdog_.stop();
        qInfo("longest GUI stall: %.1f ms, %d over %.0f ms", watchdog_.longest_stall_ms(), watchdog_.stalls(),
              GuiWatchdog::DEFAULT_STALL_MS);
        if (window_) {
            window_->close();
        }
        window_.reset();
    }

    // Catches: a drawn box doing nothing; the row without its zone; the row not saved
    // or not drawn; the confirm bar left open.
    void box_confirm_writes_row_with_zone() {
        open(demo_);
        const auto d = demo_dimension("120");
        QVERIFY(!d.zone.empty());
        drag_box(box_of(d.box));
        QVERIFY(controller().pending_active());
        QCOMPARE(pending_text(), QStringLiteral("识别中…"));
        QVERIFY(bar().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(pending_text(), QStringLiteral("120"), WAIT_MS);
        QCOMPARE(bar().current_text(), QStringLiteral("120"));
        QCOMPARE(bar().zone_label()->text(), QString::fromStdString(d.zone));
        QTest::mouseClick(bar().ok_button(), Qt::LeftButton);
        QVERIFY(!controller().pending_active());
        QVERIFY(!bar().isVisible());
        const auto rows = table().entries();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].text, std::string("120"));
        QCOMPARE(rows[0].zone, d.zone);
        QCOMPARE(table().grid()->item(0, ResultTable::COL_ZONE)->text(), QString::fromStdString(d.zone));
        QCOMPARE(table().grid()->item(0, ResultTable::COL_SEQ)->text(), QStringLiteral("1"));
        QCOMPARE(status(), QStringLiteral("已保存: data/demo.pdf.dim.json"));
        QCOMPARE(texts_of(sidecar_entries("demo.pdf")), std::vector<std::string>{"120"});
        QCOMPARE(overlay_item_count(canvas()), 1);
        // The one undo step takes the row back, on screen and on disk.
        QTest::keyClick(canvas().viewport(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(table().entries().empty());
        QCOMPARE(status(), QStringLiteral("已撤销"));
        QVERIFY(sidecar_entries("demo.pdf").empty());
    }

    // Catches: several dimensions in one box merged into one row by ✓✓, or ✓ keeping
    // every row; the pending rows not highlighted.
    void three_dimensions_in_one_box_data() {
        QTest::addColumn<bool>("multi");
        QTest::newRow("✓✓ one row per dimension") << true;
        QTest::newRow("✓ one merged row") << false;
    }
    void three_dimensions_in_one_box() {
        QFETCH(bool, multi);
        open(three_, false);
        box_and_wait({90.0, 280.0, 330.0, 310.0});
        QCOMPARE(controller().pending_indices().size(), size_t(3));
        QVERIFY(bar().is_multi_confirm_visible());
        QCOMPARE(bar().current_text(), QStringLiteral("12 34 56"));
        QVERIFY(!controller().pending_bbox().has_value());
        QCOMPARE(overlay_item_count(canvas()), 3);
        if (multi) {
            QTest::mouseClick(bar().multi_button(), Qt::LeftButton);
            QCOMPARE(texts_of(table().entries()), (std::vector<std::string>{"12", "34", "56"}));
        } else {
            QTest::mouseClick(bar().ok_button(), Qt::LeftButton);
            const auto rows = table().entries();
            QCOMPARE(texts_of(rows), std::vector<std::string>{"12 34 56"});
            // The union of the three boxes.
            QVERIFY(rows[0].bbox[0] < 110.0 && rows[0].bbox[2] > 300.0);
        }
        QCOMPARE(texts_of(sidecar_entries("three.pdf")), texts_of(table().entries()));
    }

    // Catches: Esc leaving an appended row behind, or deleting an inserted row the user
    // made instead of emptying it.
    void esc_on_appended_and_on_filled_inserted_row() {
        open(three_, false);
        box_and_wait({90.0, 400.0, 130.0, 430.0});
        QTest::mouseClick(bar().ok_button(), Qt::LeftButton);
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"78"});
        const int rows_before = table().row_count();

        // Appended: Esc removes the row.
        box_and_wait({90.0, 280.0, 130.0, 310.0});
        QCOMPARE(table().row_count(), rows_before + 1);
        QTest::keyClick(bar().edit_text(), Qt::Key_Escape);
        QVERIFY(!controller().pending_active());
        QCOMPARE(table().row_count(), rows_before);

        // Inserted above the row: the box fills it, Esc empties it and keeps it.
        table().insert_empty_row(0);
        const int with_inserted = table().row_count();
        box_and_wait({90.0, 280.0, 130.0, 310.0});
        QCOMPARE(*controller().pending_index(), 0);
        QVERIFY(controller().pending_fill_mode());
        QCOMPARE(pending_text(), QStringLiteral("12"));
        QTest::keyClick(bar().edit_text(), Qt::Key_Escape);
        QCOMPARE(table().row_count(), with_inserted);
        QVERIFY(table().slot_at(0)->kind == SlotKind::Inserted);
        QVERIFY(table().slot_at(0)->entry.text.empty());
        QCOMPARE(texts_of(sidecar_entries("three.pdf")), std::vector<std::string>{"78"});
    }

    // Catches: the late result of a replaced box written into the new box's row, or the
    // first box's placeholder row left behind.
    void box_drawn_while_previous_recognises() {
        open(three_, false);
        QSignalSpy applied(&controller(), &DocumentController::recognition_applied);
        drag_box({90.0, 280.0, 130.0, 310.0});
        drag_box({90.0, 400.0, 130.0, 430.0}); // before the event loop delivered the first
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, WAIT_MS);
        QTest::qWait(300); // a stale result would arrive about now
        QCOMPARE(applied.count(), 1);
        QCOMPARE(pending_text(), QStringLiteral("78"));
        QCOMPARE(table().entries().size(), size_t(1)); // only the pending row itself
        QTest::keyClick(bar().edit_text(), Qt::Key_Return);
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"78"});
    }

    // Catches: a page change losing the pending row or moving it to the new page.
    void page_change_while_pending_writes_the_row() {
        open(demo_);
        const auto d = demo_dimension("90");
        box_and_wait(box_of(d.box));
        QCOMPARE(pending_text(), QStringLiteral("90"));
        canvas().next_page();
        QCOMPARE(canvas().page_index(), 1);
        QVERIFY(!controller().pending_active());
        const auto rows = table().entries();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].page, 0);
        QCOMPARE(rows[0].zone, d.zone);
        QCOMPARE(texts_of(sidecar_entries("demo.pdf")), std::vector<std::string>{"90"});
        QCOMPARE(overlay_item_count(canvas()), 0); // the row lies on the other page
    }

    // Catches: deleted rows coming back elsewhere or unselected; the sidecar not
    // following the deletion or the undo; rows lost on reopening.
    void delete_two_rows_then_undo_and_reopen() {
        SidecarData data;
        for (int i = 0; i < 5; ++i) {
            DimEntry e;
            e.zone = "A1";
            e.text = std::to_string(10 + i);
            e.bbox = {100.0 + 40 * i, 100.0, 130.0 + 40 * i, 120.0};
            data.entries.push_back(e);
        }
        fs::create_directories(program() / "data");
        {
            std::ofstream out(sidecar_file("three.pdf"), std::ios::binary);
            out << sidecar_to_text(data);
        }
        open(three_, false);
        QCOMPARE(texts_of(table().entries()), (std::vector<std::string>{"10", "11", "12", "13", "14"}));
        table().select_rows({2, 4});
        table().grid()->setFocus();
        QTest::keyClick(table().grid(), Qt::Key_Delete);
        QCOMPARE(texts_of(table().entries()), (std::vector<std::string>{"10", "11", "13"}));
        QCOMPARE(texts_of(sidecar_entries("three.pdf")), (std::vector<std::string>{"10", "11", "13"}));
        canvas().setFocus();
        QTest::keyClick(canvas().viewport(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(texts_of(table().entries()), (std::vector<std::string>{"10", "11", "12", "13", "14"}));
        QCOMPARE(table().selected_rows(), (std::vector<int>{2, 4}));
        QCOMPARE(controller().overlay_highlights(std::nullopt), (std::set<int>{2, 4}));
        QCOMPARE(texts_of(sidecar_entries("three.pdf")).size(), size_t(5));
        // A second Ctrl+Z has nothing left to undo.
        QTest::keyClick(canvas().viewport(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(table().toast_label()->text(), QStringLiteral("没有可撤销的操作"));

        // Reopen in a new window: the rows come back.
        window_->close();
        new_window();
        open(three_, false);
        QCOMPARE(texts_of(table().entries()), (std::vector<std::string>{"10", "11", "12", "13", "14"}));
    }

    // Catches: a failed save shown as nothing (the rows silently lost) and a window
    // closing over unsaved rows without asking.
    void unwritable_data_folder_warns_and_keeps_rows() {
        open(three_, false);
        // A plain file in the data folder's place: nothing can be written there (even
        // as root).
        const fs::path data = program() / "data";
        const fs::path kept = program() / "data.kept";
        fs::rename(data, kept);
        { std::ofstream blocker(data); }
        box_and_wait({90.0, 400.0, 130.0, 430.0});
        QTest::mouseClick(bar().ok_button(), Qt::LeftButton);
        QVERIFY(status().startsWith(QStringLiteral("尺寸数据保存失败：")));
        QVERIFY(table().toast_label()->text().startsWith(QStringLiteral("尺寸数据保存失败：")));
        QVERIFY(controller().last_save_failed());
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"78"});

        // Closing asks; "取消" keeps the window open with its rows.
        QString asked;
        QTimer::singleShot(50, this, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            asked = box->text();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QStringLiteral("取消")) {
                    b->click();
                }
            }
        });
        QVERIFY(!window_->close());
        QVERIFY(asked.startsWith(QStringLiteral("尺寸数据保存失败：")));
        QVERIFY(window_->isVisible());
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"78"});

        // Asked again; the folder is put back while the question stands and "重试"
        // writes the rows, after which the window closes.
        bool retried = false;
        QTimer::singleShot(50, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            fs::remove(data);
            fs::rename(kept, data);
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QStringLiteral("重试")) {
                    retried = true;
                    b->click();
                }
            }
        });
        QVERIFY(window_->close());
        QVERIFY(retried);
        QCOMPARE(texts_of(sidecar_entries("three.pdf")), std::vector<std::string>{"78"});
    }

    // Catches: a copy of a PDF taking the original's rows away.
    void copied_pdf_gets_a_copy_of_the_rows() {
        open(three_, false);
        box_and_wait({90.0, 400.0, 130.0, 430.0});
        QTest::mouseClick(bar().ok_button(), Qt::LeftButton);
        QCOMPARE(texts_of(sidecar_entries("three.pdf")), std::vector<std::string>{"78"});
        const fs::path copy = test::to_path(dir_->filePath("copy.pdf"));
        fs::copy_file(three_, copy);
        QVERIFY(window_->load_pdf(QString::fromStdString(copy.string())));
        QVERIFY2(status().contains(QStringLiteral("PDF 为副本，已复制 sidecar 为 copy.pdf.dim.json")),
                 qPrintable(status()));
        QCOMPARE(table().toast_label()->text(),
                 QStringLiteral("PDF 为副本，已复制 sidecar 为 copy.pdf.dim.json"));
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"78"});
        open(three_, false);
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"78"});
        QVERIFY(fs::exists(sidecar_file("three.pdf")));
        QVERIFY(fs::exists(sidecar_file("copy.pdf")));
    }

    // Catches: a measured value typed into the table not reaching the sidecar on
    // disk; the class named in the drawing's notes not offered, applied unasked, or
    // not saved once taken; a stored class not shown when the drawing opens again.
    void measured_value_and_general_tolerance_are_saved() {
        const fs::path notes = test::to_path(dir_->filePath("notes.pdf"));
        {
            fixture::PdfBuilder pdf;
            auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
            page.text("30", {100.0, 300.0}, 10.0);
            page.text("技术要求：未注公差按 ISO 2768-mK", {400.0, 500.0}, 9.0, 0.0, fixture::Font::chinese());
            pdf.save(notes);
        }
        SidecarData data;
        DimEntry row;
        row.zone = "A1";
        row.text = "30";
        row.bbox = {95.0, 290.0, 115.0, 305.0};
        data.entries.push_back(row);
        fs::create_directories(program() / "data");
        {
            std::ofstream out(sidecar_file("notes.pdf"), std::ios::binary);
            out << sidecar_to_text(data);
        }
        const auto stored = [this] { return sidecar_from_text(read_file(sidecar_file("notes.pdf"))); };
        const auto verdict = [this] { return table().grid()->item(0, ResultTable::COL_VERDICT)->text(); };

        AppSettings settings = window_->settings();
        settings.inspection_columns = true;
        settings.table_panel_width = TABLE_PANEL_WIDTH.high;
        window_->apply_settings(settings);
        QSignalSpy notes_read(&controller(), &DocumentController::general_tolerance_notes_read);
        open(notes, false);
        QCOMPARE(table().grid()->columnCount(), 8);
        QTRY_COMPARE_WITH_TIMEOUT(notes_read.count(), 1, WAIT_MS);
        QPushButton* offer = table().tolerance_suggestion_button();
        QVERIFY(offer->isVisibleTo(window_.get()));
        QCOMPARE(offer->text(), QStringLiteral("采用图纸标注：ISO 2768-mK"));
        QCOMPARE(table().grid()->item(0, ResultTable::COL_UPPER)->text(), QString()); // offered only
        QVERIFY(stored().general_tolerance.empty());

        QTableWidget* grid = table().grid();
        QTableWidgetItem* cell = grid->item(0, ResultTable::COL_MEASURED);
        grid->scrollToItem(cell);
        const QPoint pos = grid->visualItemRect(cell).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QTest::keyClicks(editor, QStringLiteral("30.1"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(stored().entries.at(0).measured, std::string("30.1"));
        QVERIFY(read_file(sidecar_file("notes.pdf")).find("\"measured\"") != std::string::npos);
        QCOMPARE(verdict(), QString()); // no limits without a class

        QTest::mouseClick(offer, Qt::LeftButton);
        QCOMPARE(stored().general_tolerance, std::string("ISO 2768-mK"));
        QCOMPARE(verdict(), QStringLiteral("合格"));

        // Opened again: the stored class is shown, nothing is offered, the value stays.
        window_->close();
        new_window();
        open(notes, false);
        QCOMPARE(table().tolerance_combo()->currentText(), QStringLiteral("ISO 2768-mK"));
        QVERIFY(table().tolerance_suggestion_button()->isHidden());
        QCOMPARE(table().entry_at(0)->measured, std::string("30.1"));
        QCOMPARE(verdict(), QStringLiteral("合格"));
    }

    // Catches: the Alt modifier lost between the canvas and the recognition.
    void alt_release_bypasses_the_filters() {
        open(three_, false);
        drag_box({90.0, 400.0, 130.0, 430.0}, Qt::AltModifier);
        QCOMPARE(status(), QStringLiteral("本次已按 Alt 跳过过滤"));
        QTRY_COMPARE_WITH_TIMEOUT(pending_text(), QStringLiteral("78"), WAIT_MS);
        // Capture mode: boxes go elsewhere, nothing is recognised here.
        QTest::keyClick(bar().edit_text(), Qt::Key_Escape);
        controller().set_boxes_suspended(true);
        drag_box({90.0, 400.0, 130.0, 430.0});
        QVERIFY(!controller().pending_active());
        controller().set_boxes_suspended(false);
    }
};

QTEST_MAIN(WorkingLoopTest)
#include "working_loop_test.moc"
