// 识别本页 end to end on the demo drawing in the real main window, offscreen: the
// whole page is found in the background and offered as dashed boxes and lines of the
// 待确认 list (never as rows of the table or of the sidecar), with provisional
// numbers after the recorded rows; accepting all or the selected ones by keyboard
// turns them into rows and saved sidecar entries as one undo step; Ctrl+Z offers
// them again; a recorded box is never offered again; edited texts and deleted
// candidates; the question before a page change or closing; a page change during a
// run drops its result.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/canvas/pdf_canvas.h"
#include "app/confirm_bar/float_editor.h"
#include "app/table/candidate_list.h"
#include "app/table/result_table.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/widgets/gui_watchdog.h"
#include "app/window/sheet_review_controller.h"
#include "canvas_test_support.h"
#include "window_test_support.h"
#include "core/boxes/drawn_box.h"
#include "core/store/sidecar_text.h"
#include "tests/support/test_files.h"
#include "tools/fixture/drawings.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

constexpr int WAIT_MS = 30000; // background work under a loaded machine

std::vector<std::string> texts_of(const std::vector<DimEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.text);
    }
    return out;
}

std::vector<std::string> texts_of(const std::vector<ReviewCandidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) {
        out.push_back(c.found.text);
    }
    return out;
}

// The box of a placed dimension with a little room round it, as a user draws it.
BBox around(const Rect& r) {
    return {r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2};
}

bool centre_in(const BBox& outer, const BBox& inner) {
    const double x = (inner.x0 + inner.x1) / 2.0;
    const double y = (inner.y0 + inner.y1) / 2.0;
    return x >= outer.x0 && x <= outer.x1 && y >= outer.y0 && y <= outer.y1;
}

} // namespace

class SheetReviewTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    fs::path demo_;

    fs::path program() const { return test::to_path(dir_->filePath("program")); }
    std::vector<DimEntry> sidecar_entries() const {
        const std::string text = test_support::read_file(program() / "data" / "demo.pdf.dim.json");
        return text.empty() ? std::vector<DimEntry>{} : sidecar_from_text(text).entries;
    }
    DocumentController& controller() { return *window_->controller(); }
    SheetReviewController& review() { return *window_->sheet_review(); }
    CandidateList& list() { return *review().list(); }
    PdfCanvas& canvas() { return *window_->canvas(); }
    ResultTable& table() { return *window_->result_table(); }

    void open_demo() {
        QVERIFY(window_->load_pdf(QString::fromStdString(demo_.string())));
        QTRY_VERIFY_WITH_TIMEOUT(controller().cached_page_grid(0).has_value(), WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!controller().save_timer_active(), WAIT_MS);
    }

    // 识别本页 by its shortcut; waits for the candidates.
    void find_page() {
        QSignalSpy finished(&review(), &SheetReviewController::run_finished);
        QTest::keyClick(canvas().viewport(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(review().running());
        QVERIFY(review().cancel_button()->isVisibleTo(window_.get()));
        QVERIFY(window_->sheet_cancel_action()->isEnabled()); // Esc cancels only now
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WAIT_MS);
        QVERIFY(!review().running());
        QVERIFY(!review().cancel_button()->isVisibleTo(window_.get()));
        QVERIFY(!window_->sheet_cancel_action()->isEnabled());
    }

    // Draws a box around one dimension and confirms its row with Enter.
    void record_box(const Rect& r) {
        QSignalSpy applied(&controller(), &DocumentController::recognition_applied);
        test::drag_page_box(canvas(), around(r));
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, WAIT_MS);
        QTest::keyClick(canvas().float_editor()->edit_text(), Qt::Key_Return);
        QVERIFY(!controller().pending_active());
    }

    QString list_cell(int line, int column) {
        QTableWidgetItem* item = list().grid()->item(line, column);
        return item ? item->text() : QString();
    }

  private slots:
    void initTestCase() { qRegisterMetaType<kestrona::BBox>("kestrona::BBox"); }

    void init() {
        QVERIFY(test::make_demo_program_folder(dir_, demo_));
        QVERIFY(test::show_main_window(window_));
        review().set_question([] { return PendingCandidatesChoice::Discard; });
    }

    void cleanup() {
        if (window_) {
            review().set_question([] { return PendingCandidatesChoice::Discard; });
            window_->close();
        }
        window_.reset();
    }

    // Catches: a recorded box offered again; candidates written into the table or the
    // sidecar before accepting; numbering that does not continue after the rows; an
    // accept that is several undo steps or whose undo loses the candidates; accepting
    // the selected ones taking others; a second run offering accepted dimensions.
    void find_accept_all_undo_accept_selected() {
        open_demo();
        QVERIFY(window_->sheet_button()->isEnabled());
        Rect recorded{};
        for (const auto& d : fixture::demo_drawing_dimensions()) {
            if (d.text == "120" && d.page == 0) {
                recorded = d.box;
            }
        }
        record_box(recorded);
        QCOMPARE(texts_of(sidecar_entries()), std::vector<std::string>{"120"});

        find_page();
        const std::vector<ReviewCandidate> offered = review().candidates();
        const int n = static_cast<int>(offered.size());
        QVERIFY2(n >= 4, "the demo page has more dimensions than this");
        const BBox recorded_box = bbox_of(table().entries()[0].bbox);
        for (const ReviewCandidate& c : offered) {
            QVERIFY2(!(centre_in(c.found.box, recorded_box) && centre_in(recorded_box, c.found.box)),
                     c.found.text.c_str());
        }
        // Offered apart: on the page and in the list, numbered after the one row.
        QCOMPARE(canvas().candidate_mark_count(), n);
        QVERIFY(list().isVisible());
        QCOMPARE(list().line_count(), n);
        QCOMPARE(list_cell(0, CandidateList::COL_SEQ), QStringLiteral("2"));
        QCOMPARE(list_cell(n - 1, CandidateList::COL_SEQ), QString::number(n + 1));
        QCOMPARE(list_cell(0, CandidateList::COL_TEXT), QString::fromStdString(offered[0].found.text));
        QCOMPARE(table().entries().size(), size_t(1));
        QCOMPARE(sidecar_entries().size(), size_t(1));

        // Accept all (Ctrl+Enter in the list).
        QTest::keyClick(list().grid(), Qt::Key_Return, Qt::ControlModifier);
        std::vector<std::string> all{"120"};
        for (const auto& c : offered) {
            all.push_back(c.found.text);
        }
        QCOMPARE(texts_of(table().entries()), all);
        QCOMPARE(texts_of(sidecar_entries()), all);
        for (int row = 0; row <= n; ++row) {
            QCOMPARE(table().serial_at(row), std::optional<int>(row + 1));
        }
        QCOMPARE(table().entries()[1].zone, controller().zone_on_page(offered[0].found.box, 0));
        // A callout read up the page keeps its turned box, as a drawn box's row does.
        const auto turned = std::find_if(offered.begin(), offered.end(), [](const ReviewCandidate& c) {
            return std::abs(std::abs(c.found.angle) - 90.0) < 1.0;
        });
        QVERIFY(turned != offered.end());
        const DimEntry& turned_row = table().entries()[static_cast<size_t>(turned - offered.begin()) + 1];
        QCOMPARE(turned_row.angle, turned->found.angle);
        QCOMPARE(turned_row.box_w, turned->found.box.y1 - turned->found.box.y0);
        QVERIFY(!review().has_candidates());
        QVERIFY(!list().isVisible());
        QCOMPARE(canvas().candidate_mark_count(), 0);

        // One undo step: the rows go, the candidates come back in their order.
        QTest::keyClick(canvas().viewport(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(texts_of(table().entries()), std::vector<std::string>{"120"});
        QCOMPARE(texts_of(sidecar_entries()), std::vector<std::string>{"120"});
        QCOMPARE(texts_of(review().candidates()), texts_of(offered));
        QCOMPARE(canvas().candidate_mark_count(), n);

        // Accept the selected ones (lines 0 and 2, Enter).
        list().grid()->setFocus();
        list().select_lines({0, 2});
        QTest::keyClick(list().grid(), Qt::Key_Return);
        const std::vector<std::string> three{"120", offered[0].found.text, offered[2].found.text};
        QCOMPARE(texts_of(table().entries()), three);
        QCOMPARE(texts_of(sidecar_entries()), three);
        QCOMPARE(review().candidates().size(), size_t(n - 2));
        QCOMPARE(list_cell(0, CandidateList::COL_SEQ), QStringLiteral("4"));
        QCOMPARE(list_cell(0, CandidateList::COL_TEXT), QString::fromStdString(offered[1].found.text));

        // A new run offers only what is not recorded.
        find_page();
        QCOMPARE(review().candidates().size(), size_t(n - 2));
        QCOMPARE(review().candidates().front().found.text, offered[1].found.text);
        QCOMPARE(list_cell(0, CandidateList::COL_SEQ), QStringLiteral("4"));

        // A row deleted in the table moves the provisional numbers up.
        table().select_rows({0});
        QTest::keyClick(table().grid(), Qt::Key_Delete);
        QCOMPARE(table().entries().size(), size_t(2));
        QTRY_COMPARE(list_cell(0, CandidateList::COL_SEQ), QStringLiteral("3"));
        QCOMPARE(canvas().candidate_mark_count(), n - 2);
    }

    // Catches: an edited text lost on accepting; a deleted candidate accepted anyway.
    void edit_and_delete_by_keyboard() {
        open_demo();
        find_page();
        const std::vector<ReviewCandidate> offered = review().candidates();
        QVERIFY(offered.size() >= 3);
        QTableWidget* grid = list().grid();
        grid->setFocus();
        grid->setCurrentCell(0, CandidateList::COL_TEXT);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "R7");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(review().candidates()[0].found.text, std::string("R7")); // committed queued
        grid->setFocus();
        list().select_lines({1});
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(review().candidates().size(), offered.size() - 1);
        QCOMPARE(list_cell(1, CandidateList::COL_SEQ), QStringLiteral("2")); // renumbered
        QTest::mouseClick(list().accept_all_button(), Qt::LeftButton);
        std::vector<std::string> expected{"R7"};
        for (size_t i = 2; i < offered.size(); ++i) {
            expected.push_back(offered[i].found.text);
        }
        QCOMPARE(texts_of(sidecar_entries()), expected);
    }

    // Catches: a resized or redrawn box not read again, its old text kept, or the
    // redrawn box recorded as a row by the box controller.
    void resize_and_reframe_read_again() {
        open_demo();
        find_page();
        const auto& found = review().candidates();
        const auto at = std::find_if(found.begin(), found.end(),
                                     [](const ReviewCandidate& c) { return c.found.text == "R5"; });
        QVERIFY(at != found.end());
        const int line = static_cast<int>(at - found.begin());
        const BBox before = at->found.box;
        QTableWidget* grid = list().grid();
        grid->setFocus();
        list().set_current_line(line);
        QSignalSpy reread(&review(), &SheetReviewController::candidate_reread);
        QTest::keyClick(grid, Qt::Key_Plus);
        QCOMPARE(review().candidates()[static_cast<size_t>(line)].found.text, std::string("识别中…"));
        QTRY_COMPARE_WITH_TIMEOUT(reread.count(), 1, WAIT_MS);
        const ReviewCandidate& grown = review().candidates()[static_cast<size_t>(line)];
        QCOMPARE(grown.found.text, std::string("R5"));
        QVERIFY(std::abs((grown.found.box.x1 - grown.found.box.x0) - 1.15 * (before.x1 - before.x0)) < 1e-6);

        Rect ninety{};
        for (const auto& d : fixture::demo_drawing_dimensions()) {
            if (d.text == "90" && d.page == 0) {
                ninety = d.box;
            }
        }
        QTest::mouseClick(list().reframe_button(), Qt::LeftButton);
        QVERIFY(review().reframing());
        QVERIFY(window_->sheet_cancel_action()->isEnabled());
        test::drag_page_box(canvas(), around(ninety));
        QVERIFY(!review().reframing());
        QVERIFY(!controller().pending_active());
        QTRY_COMPARE_WITH_TIMEOUT(reread.count(), 2, WAIT_MS);
        QCOMPARE(review().candidates()[static_cast<size_t>(line)].found.text, std::string("90"));
        QVERIFY(table().entries().empty());
        QVERIFY(!window_->sheet_cancel_action()->isEnabled());
    }

    // Catches: a page change or closing with candidates pending losing them silently,
    // writing them without asking, or not staying when asked to.
    void leaving_with_candidates_asks() {
        open_demo();
        find_page();
        const size_t n = review().candidates().size();
        int asked = 0;
        review().set_question([&asked] {
            ++asked;
            return PendingCandidatesChoice::Cancel;
        });
        canvas().next_page();
        QCOMPARE(asked, 1);
        QCOMPARE(canvas().page_index(), 0);
        QCOMPARE(review().candidates().size(), n);
        QCOMPARE(canvas().candidate_mark_count(), static_cast<int>(n));
        QVERIFY(!window_->close());
        QCOMPARE(asked, 2);
        QVERIFY(sidecar_entries().empty());

        review().set_question([] { return PendingCandidatesChoice::Discard; });
        canvas().next_page();
        QCOMPARE(canvas().page_index(), 1);
        QVERIFY(!review().has_candidates());
        QVERIFY(table().entries().empty());

        canvas().set_page(0);
        find_page();
        review().set_question([] { return PendingCandidatesChoice::Accept; });
        QVERIFY(window_->close());
        QCOMPARE(sidecar_entries().size(), n);
    }

    // Catches: Esc not reaching a run, a cancelled run hanging, the cancel button or
    // Esc left active after it; a whole run of the dense A0 sheet offering other
    // lines than candidates, or writing rows. The dense sheet takes long enough that
    // Esc arrives while it runs.
    void dense_sheet_run_and_esc_cancel_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("whole run") << false;
        QTest::newRow("Esc cancels") << true;
    }
    void dense_sheet_run_and_esc_cancel() {
        QFETCH(bool, cancel);
        const fs::path dense = test::to_path(dir_->filePath("dense.pdf"));
        fixture::write_dense_drawing(dense);
        QVERIFY(window_->load_pdf(QString::fromStdString(dense.string())));
        QTRY_VERIFY_WITH_TIMEOUT(controller().sidecar_data()->grid_by_page.count(0) == 1, WAIT_MS);
        GuiWatchdog watchdog;
        watchdog.start();
        QElapsedTimer clock;
        clock.start();
        QSignalSpy finished(&review(), &SheetReviewController::run_finished);
        window_->sheet_action()->trigger();
        QVERIFY(review().running());
        if (cancel) {
            QTest::keyClick(canvas().viewport(), Qt::Key_Escape);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WAIT_MS);
        const qint64 ms = clock.elapsed();
        watchdog.stop();
        const QString status = window_->statusBar()->currentMessage();
        QCOMPARE(status.startsWith(QStringLiteral("识别本页已取消")), cancel);
        QVERIFY(!review().cancel_button()->isVisibleTo(window_.get()));
        QVERIFY(!window_->sheet_cancel_action()->isEnabled());
        QCOMPARE(list().line_count(), static_cast<int>(review().candidates().size()));
        QCOMPARE(canvas().candidate_mark_count(), list().line_count());
        QVERIFY(cancel || list().line_count() > 0);
        QVERIFY(table().entries().empty());
        // Figures, not tests: the machine's load decides them as much as the code.
        qInfo("%s: %d offered in %lld ms; longest GUI stall %.1f ms", cancel ? "cancelled" : "whole run",
              list().line_count(), static_cast<long long>(ms), watchdog.longest_stall_ms());
    }

    // Catches: Esc in the confirm bar of a box drawn during a run stopping the run
    // instead of dropping the box.
    void esc_during_a_run_drops_a_drawn_box_first() {
        open_demo();
        QSignalSpy finished(&review(), &SheetReviewController::run_finished);
        window_->sheet_action()->trigger();
        test::drag_page_box(canvas(), {100.0, 100.0, 160.0, 130.0});
        QVERIFY(controller().pending_active());
        QTest::keyClick(canvas().float_editor()->edit_text(), Qt::Key_Escape);
        QVERIFY(!controller().pending_active());
        QVERIFY(review().running());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WAIT_MS);
        QVERIFY(review().has_candidates());
        QVERIFY(!window_->statusBar()->currentMessage().startsWith(QStringLiteral("识别本页已取消")));
    }

    // Catches: the result of a run for a page that is no longer shown being offered.
    void page_change_during_run_drops_it() {
        open_demo();
        window_->sheet_action()->trigger();
        QVERIFY(review().running());
        canvas().next_page(); // before the result can be delivered
        QVERIFY(!review().running());
        QTest::qWait(500);
        QVERIFY(!review().has_candidates());
        QCOMPARE(canvas().candidate_mark_count(), 0);
    }
};

QTEST_MAIN(SheetReviewTest)
#include "sheet_review_test.moc"
