// loop_sheet_shot DRAWING.pdf OUT.png: a screenshot of 识别本页 under review. Opens
// the demo drawing in the main window (temporary program folder), records "120" by a
// drawn box, runs 识别本页 by its shortcut, waits for the candidates, selects the
// third one and saves the window. Run it offscreen (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

#include "app/canvas/pdf_canvas.h"
#include "app/confirm_bar/float_editor.h"
#include "app/table/candidate_list.h"
#include "app/widgets/program_resources.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/window/sheet_review_controller.h"
#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

using namespace kestrona;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: loop_sheet_shot DRAWING.pdf OUT.png\n");
        return 2;
    }
    fixture::TempFolder dir("kestrona_sheet_shot");
    // Set before the window is created, so the window already finds the temporary folder as its
    // program folder. `dir` is declared before `window` and is therefore destroyed after it.
    set_program_dir_override(dir.path());
    apply_theme(app);
    MainWindow window;
    window.resize(1520, 930);
    window.show();
    window.ensure_result_table();
    window.ensure_pdf_canvas();
    if (!window.load_pdf(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    QTest::qWait(500);
    PdfCanvas& canvas = *window.canvas();
    for (const auto& d : fixture::demo_drawing_dimensions()) {
        if (d.page == 0 && d.text == "120") {
            // The spy is connected before the press, so it is already listening when the release
            // starts the recognition.
            QSignalSpy applied(window.controller(), &DocumentController::recognition_applied);
            // The dimension boxes are in scene coordinates while mouse events need viewport
            // pixels. The mapping depends on the current zoom and scroll, hence the wait for the
            // view to settle before this loop.
            const QPoint from = canvas.mapFromScene(QPointF(d.box.x0, d.box.y0));
            const QPoint to = canvas.mapFromScene(QPointF(d.box.x1, d.box.y1));
            QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(canvas.viewport(), to);
            QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, to);
            if (!applied.wait(60000)) {
                return 1;
            }
            // Return in the edit field confirms the box, so "120" is a recorded row before the
            // sheet run starts.
            QTest::keyClick(canvas.float_editor()->edit_text(), Qt::Key_Return);
        }
    }
    SheetReviewController& review = *window.sheet_review();
    QSignalSpy finished(&review, &SheetReviewController::run_finished);
    QTest::keyClick(canvas.viewport(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    if (!finished.wait(60000)) {
        std::fprintf(stderr, "loop_sheet_shot: 识别本页 did not finish\n");
        return 1;
    }
    // Lines count from 0, so 2 is the third candidate.
    review.list()->set_current_line(2);
    QTest::qWait(500);
    // Candidates are still pending when the shot is taken. This answers the question about them
    // with Discard, as nobody is there to answer it in an offscreen run.
    review.set_question([] { return PendingCandidatesChoice::Discard; });
    return window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
