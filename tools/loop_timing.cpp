// loop_timing [BOXES]: times the working loop in the real main window (run it
// offscreen: QT_QPA_PLATFORM=offscreen). On the dense A0 sheet (tools/fixture
// write_dense_drawing) in a temporary program folder, after the page is shown and its
// background reading has finished, BOXES boxes (default 20) are dragged with real
// mouse events; for each, the time from the mouse release to the recognised text in
// the pending row is measured (the box is then confirmed with Enter). Meanwhile the
// GUI watchdog measures the longest stall of the event loop, with a whole-document
// grid detection started beside the recognitions. Prints min / median / p95 / max of
// the release → text times and the longest event-loop gap, in milliseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "app/widgets/gui_watchdog.h"
#include "app/window/document_controller.h"
#include "app/confirm_bar/float_editor.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

using namespace kestrona;

namespace {

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p * static_cast<double>(values.size())) - 1.0;
    const auto at = static_cast<size_t>(std::clamp(rank, 0.0, static_cast<double>(values.size() - 1)));
    return values[at];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int boxes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    fixture::TempFolder dir("kestrona_loop_timing");
    set_program_dir_override(dir.path());
    const auto file = dir / "dense.pdf";
    const fixture::DenseDrawing drawing = fixture::write_dense_drawing(file);

    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    window.ensure_result_table();
    window.ensure_pdf_canvas();
    DocumentController& controller = *window.controller();
    PdfCanvas& canvas = *window.canvas();

    QSignalSpy prefetched(&controller, &DocumentController::page_prefetched);
    QElapsedTimer shown;
    shown.start();
    if (!window.load_pdf(QString::fromStdString(path_to_utf8(file)))) {
        std::fprintf(stderr, "loop_timing: cannot open the sheet\n");
        return 1;
    }
    if (!prefetched.wait(120000)) {
        std::fprintf(stderr, "loop_timing: the page was not read in the background\n");
        return 1;
    }
    const double prefetch_ms = static_cast<double>(shown.elapsed());
    // The first grid is stored and saved (that save writes the sidecar pointer into
    // the PDF, after which the page is read ahead once more): wait for all of it.
    QElapsedTimer settle;
    settle.start();
    while ((!controller.sidecar_data() || controller.sidecar_data()->grid_by_page.count(0) == 0 ||
            controller.save_timer_active() || controller.prefetch_running()) &&
           settle.elapsed() < 120000) {
        QTest::qWait(20);
    }

    // Event-loop gap watch.
    GuiWatchdog watchdog;
    watchdog.start();
    controller.redetect_all_grids();

    std::vector<double> times;
    int skipped = 0;
    QSignalSpy applied(&controller, &DocumentController::recognition_applied);
    QElapsedTimer clock;
    for (int i = 0; i < boxes; ++i) {
        const auto& d = drawing.dimensions[static_cast<size_t>(i) % drawing.dimensions.size()];
        canvas.center_on_bbox({d.box.x0, d.box.y0, d.box.x1, d.box.y1});
        QTest::qWait(20);
        QWidget* viewport = canvas.viewport();
        const QPoint from = canvas.mapFromScene(QPointF(d.box.x0, d.box.y0));
        const QPoint to = canvas.mapFromScene(QPointF(d.box.x1, d.box.y1));
        const int before = static_cast<int>(applied.count());
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        clock.start();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        // The result is shown, or the box ended otherwise (over the line limit).
        while (applied.count() == before && controller.pending_active() && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (applied.count() == before) {
            ++skipped;
            continue;
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        QTest::keyClick(canvas.float_editor()->edit_text(), Qt::Key_Return);
    }
    QTest::qWait(100);
    watchdog.stop();

    std::printf("boxes %d on the dense A0 sheet (%ld segments, %ld text runs)\n", boxes,
                drawing.segment_count, drawing.text_count);
    if (times.empty()) {
        std::fprintf(stderr, "loop_timing: no box was recognised\n");
        return 1;
    }
    std::printf("boxes ended without a result (line limit): %d\n", skipped);
    std::printf("page read in the background after showing: %.0f ms\n", prefetch_ms);
    std::printf("release -> recognised text: first %.1f  min %.1f  median %.1f  p95 %.1f  max %.1f ms\n",
                times.front(), percentile(times, 0.0), percentile(times, 0.5), percentile(times, 0.95),
                percentile(times, 1.0));
    std::printf("longest GUI event-loop gap (with a whole-document grid detection running): %.1f ms\n",
                watchdog.longest_stall_ms());
    return 0;
}
