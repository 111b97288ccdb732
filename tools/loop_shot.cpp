// loop_shot DRAWING.pdf OUT.png [--sheet]: a screenshot of the working loop driven
// for real. Opens the demo drawing in the main window (temporary program folder),
// boxes "120" and "90" with mouse events and confirms them with Enter, shows the
// bubbles, boxes "80" and waits for its recognised text in the confirm bar, then
// saves the window. With --sheet: boxes and confirms "120", runs 识别本页 by its
// shortcut, selects the third candidate and saves the window under review.
// Run it offscreen (QT_QPA_PLATFORM=offscreen) or under xvfb-run.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

#include "app/window/document_controller.h"
#include "app/confirm_bar/float_editor.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/candidate_list.h"
#include "app/widgets/program_resources.h"
#include "app/window/sheet_review_controller.h"
#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

using namespace kestrona;

namespace {

bool box_and_wait(MainWindow& window, const Rect& box) {
    PdfCanvas& canvas = *window.canvas();
    QSignalSpy applied(window.controller(), &DocumentController::recognition_applied);
    const QPoint from = canvas.mapFromScene(QPointF(box.x0, box.y0));
    const QPoint to = canvas.mapFromScene(QPointF(box.x1, box.y1));
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas.viewport(), to);
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, to);
    return applied.wait(60000);
}

// Boxes the demo drawing's first-page dimensions of `texts` one after another; each
// but the last named in `open_last` is confirmed with Enter, "90" shows the bubbles.
bool box_dimensions(MainWindow& window, const std::vector<std::string>& texts, bool open_last) {
    const auto dims = fixture::demo_drawing_dimensions();
    for (const std::string& text : texts) {
        for (const auto& d : dims) {
            if (d.page == 0 && d.text == text) {
                if (!box_and_wait(window, d.box)) {
                    std::fprintf(stderr, "loop_shot: no result for %s\n", text.c_str());
                    return false;
                }
                if (!(open_last && text == texts.back())) {
                    QTest::keyClick(window.canvas()->float_editor()->edit_text(), Qt::Key_Return);
                }
                break;
            }
        }
        if (text == "90") {
            window.bubble_labels_button()->click();
        }
    }
    return true;
}

// 识别本页 by its shortcut, the third candidate selected.
bool review_sheet(MainWindow& window) {
    SheetReviewController& review = *window.sheet_review();
    QSignalSpy finished(&review, &SheetReviewController::run_finished);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(window.canvas()->viewport(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    if (!finished.wait(60000)) {
        std::fprintf(stderr, "loop_shot: 识别本页 did not finish\n");
        return false;
    }
    std::fprintf(stderr, "loop_shot: 识别本页 offered %d of %d found, shown %lld ms after the shortcut\n",
                 finished.front().at(0).toInt(), finished.front().at(1).toInt(),
                 static_cast<long long>(clock.elapsed()));
    review.list()->set_current_line(2);
    review.set_question([] { return PendingCandidatesChoice::Discard; });
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool sheet = argc == 4 && std::string(argv[3]) == "--sheet";
    if (argc != 3 && !sheet) {
        std::fprintf(stderr, "usage: loop_shot DRAWING.pdf OUT.png [--sheet]\n");
        return 2;
    }
    fixture::TempFolder dir("kestrona_loop_shot");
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
    const bool done = sheet ? box_dimensions(window, {"120"}, false) && review_sheet(window)
                            : box_dimensions(window, {"120", "90", "80"}, true);
    if (!done) {
        return 1;
    }
    QTest::qWait(300);
    return window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
