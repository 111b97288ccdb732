// loop_view_timing [MULTI_PAGE_PDF]: times what the user waits for when a drawing is
// shown, in the real main window (run it offscreen: QT_QPA_PLATFORM=offscreen), with
// the GUI watchdog (app/widgets/gui_watchdog.h) watching the event loop throughout.
//   1. The dense A0 sheet (tools/fixture write_dense_drawing) in a temporary program
//      folder: from load_pdf to the first image of the page on screen, and to the
//      sharp image complete; then ten zoom steps in and out, and ten boxes read.
//   2. MULTI_PAGE_PDF (a copy in the temporary folder; default the 7-page A2 sheet of
//      the corpus beside the checkout, skipped when missing): each page change, from
//      set_page to the page's first image on screen.
// Prints the times in milliseconds, the longest event-loop stall of each step and the
// peak memory of the process.
#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/canvas/pdf_canvas.h"
#include "app/confirm_bar/float_editor.h"
#include "app/widgets/gui_watchdog.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/temp_folder.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

// The process's peak resident memory in MB (Linux), or -1.
double peak_memory_mb() {
    // The kernel keeps the peak itself, so one reading at the end of a step covers everything
    // before it. Where the file does not exist, getline fails at once and the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of "VmHWM:". stod then passes over the blanks and stops at
            // the unit, so "VmHWM:  204800 kB" gives 204800 / 1024 = 200 MB.
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1.0;
}

// Sorts its own copy, so the caller's order stays. With an even number of values it takes the
// upper of the two middle ones: for ten values, index 5, the sixth smallest. An empty list gives
// 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Waits for `spy` to have more than `count` signals; false after a minute.
bool wait_for(QSignalSpy& spy, qsizetype count) {
    // Compares the spy's total, not the signals that arrive during the call, so a signal emitted
    // before the wait began also ends it. A caller passes 0 for "at least one so far", or the
    // count taken before its action for "one more".
    QElapsedTimer clock;
    clock.start();
    while (spy.count() <= count && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return spy.count() > count;
}

double ms(const QElapsedTimer& clock) {
    // Nanoseconds keep the fraction that elapsed(), in whole milliseconds, would drop.
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The figures cover the time since the last watchdog.reset(), so each step resets before it starts
// and reports when it ends.
void report(const char* step, const GuiWatchdog& watchdog) {
    std::printf("  longest GUI stall while %s: %.1f ms (%d over %.0f ms)\n", step,
                watchdog.longest_stall_ms(), watchdog.stalls(), GuiWatchdog::DEFAULT_STALL_MS);
}

int dense_sheet(MainWindow& window, const fs::path& file, GuiWatchdog& watchdog) {
    const fixture::DenseDrawing drawing = fixture::write_dense_drawing(file);
    DocumentController& controller = *window.controller();
    PdfCanvas& canvas = *window.canvas();
    // All three spies are connected before load_pdf, so signals emitted while it is still running
    // are counted too.
    QSignalSpy shown(&canvas, &PdfCanvas::page_image_shown);
    QSignalSpy complete(&canvas, &PdfCanvas::page_image_complete);
    QSignalSpy prefetched(&controller, &DocumentController::page_prefetched);

    watchdog.reset();
    QElapsedTimer clock;
    clock.start();
    if (!window.load_pdf(QString::fromStdString(path_to_utf8(file)))) {
        std::fprintf(stderr, "loop_view_timing: cannot open the dense sheet\n");
        return 1;
    }
    // This and the next three figures read the same clock, so each includes the ones before it: a
    // first image at 300 ms and a sharp one at 900 ms mean 600 ms of sharpening.
    const double opened = ms(clock);
    if (!wait_for(shown, 0)) {
        std::fprintf(stderr, "loop_view_timing: no image of the dense sheet\n");
        return 1;
    }
    const double first = ms(clock);
    wait_for(complete, 0);
    const double sharp = ms(clock);
    // The waits follow one another, so `read` is never below `sharp`. If the page was read before
    // the sharp image was complete, this returns at once.
    wait_for(prefetched, 0);
    const double read = ms(clock);
    std::printf("dense A0 sheet (%ld segments, %ld text runs), window 1600 x 1000:\n", drawing.segment_count,
                drawing.text_count);
    std::printf("  load_pdf returned after %.0f ms; first image on screen %.0f ms; sharp image %.0f ms "
                "(scale %.2f); page read for recognition %.0f ms\n",
                opened, first, sharp, canvas.render_scale(), read);
    report("opening", watchdog);
    std::printf("  peak memory once the page is shown and read: %.0f MB\n", peak_memory_mb());

    watchdog.reset();
    for (int i = 0; i < 10; ++i) {
        // Five steps in, then five out by the inverse factor. Unless the canvas limits the zoom,
        // the scale climbs to about 10.5 times the start (1.6 to the fifth) and comes back to it.
        canvas.zoom_by_factor(i < 5 ? 1.6 : 1.0 / 1.6);
        QTest::qWait(150);
    }
    QElapsedTimer settle;
    settle.start();
    // Renders may still be running after the last step. Waiting for them puts their stalls into
    // the zoom report and keeps them out of the recognition times that follow.
    while (!canvas.render_idle() && settle.elapsed() < 60000) {
        QTest::qWait(10);
    }
    report("zooming (10 steps and their renders)", watchdog);

    watchdog.reset();
    QSignalSpy applied(&controller, &DocumentController::recognition_applied);
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        // The modulo starts over from the first dimension when the sheet has fewer than ten.
        const auto& d = drawing.dimensions[static_cast<size_t>(i) % drawing.dimensions.size()];
        // Centring scrolls the view, so it has to come before the corners are mapped to viewport
        // pixels; it also brings the box into the viewport, where the mouse events go.
        canvas.center_on_bbox({d.box.x0, d.box.y0, d.box.x1, d.box.y1});
        QTest::qWait(20);
        QWidget* viewport = canvas.viewport();
        const QPoint from = canvas.mapFromScene(QPointF(d.box.x0, d.box.y0));
        const QPoint to = canvas.mapFromScene(QPointF(d.box.x1, d.box.y1));
        const qsizetype before = applied.count();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        // Started after the press and the move, so only the time from the release on is measured.
        QElapsedTimer box;
        box.start();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        // Ends on a result, when the box is no longer pending (it ended without one), or after a
        // minute.
        while (applied.count() == before && controller.pending_active() && box.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        // A box without a result is neither timed nor confirmed, so the number of boxes printed
        // below can be less than ten.
        if (applied.count() > before) {
            times.push_back(ms(box));
            QTest::keyClick(canvas.float_editor()->edit_text(), Qt::Key_Return);
        }
    }
    std::printf("  release -> text: %zu boxes, median %.1f ms, max %.1f ms\n", times.size(), median(times),
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()));
    report("recognising", watchdog);
    return 0;
}

int page_changes(MainWindow& window, const fs::path& file, GuiWatchdog& watchdog) {
    PdfCanvas& canvas = *window.canvas();
    if (!window.load_pdf(QString::fromStdString(path_to_utf8(file)))) {
        std::fprintf(stderr, "loop_view_timing: cannot open %s\n", path_to_utf8(file).c_str());
        return 1;
    }
    QSignalSpy shown(&canvas, &PdfCanvas::page_image_shown);
    wait_for(shown, 0);
    QTest::qWait(500);
    // Reset after the first page is up and the pause is over, so the report covers the page
    // changes and not the opening.
    watchdog.reset();
    std::vector<double> times;
    for (int round = 0; round < 2; ++round) {
        for (int page = 1; page < canvas.page_count(); ++page) {
            const qsizetype before = shown.count();
            QElapsedTimer clock;
            clock.start();
            // The first round goes forward from the second page, the other goes back from the last
            // but one. With 7 pages that is 1 to 6, then 5 down to 0: twelve changes, none to the
            // page already shown. A document of one page gives none.
            canvas.set_page(round == 0 ? page : canvas.page_count() - 1 - page);
            wait_for(shown, before);
            times.push_back(ms(clock));
            QTest::qWait(200);
        }
    }
    std::printf("%s (%d pages): page change -> first image: median %.0f ms, max %.0f ms (%zu changes)\n",
                path_to_utf8(file.filename()).c_str(), canvas.page_count(), median(times),
                times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()), times.size());
    report("changing pages", watchdog);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fixture::TempFolder dir("kestrona_view_timing");
    set_program_dir_override(dir.path());
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    window.ensure_result_table();
    window.ensure_pdf_canvas();
    GuiWatchdog watchdog;
    watchdog.start();

    // A failed dense sheet ends the run with its code; the page changes are then not tried.
    if (const int failed = dense_sheet(window, dir / "dense.pdf", watchdog)) {
        return failed;
    }
    std::printf("peak memory after the dense sheet: %.0f MB\n", peak_memory_mb());

    const fs::path multi = argc > 1 ? fs::path(argv[1])
                                    : fs::path(KESTRONA_SOURCE_DIR) / ".." / "shared" / "corpus" /
                                          "mainboard-creo-courier-a2-7p-grid.pdf";
    // A missing drawing is not a failure: the dense sheet has been timed by then, so the exit code
    // is 0.
    if (!fs::is_regular_file(multi)) {
        std::printf("multi-page drawing %s not found: page changes not timed\n", path_to_utf8(multi).c_str());
        return 0;
    }
    // A save can write the sidecar pointer into the opened PDF, so the window gets a copy and the
    // corpus file stays as it is.
    const fs::path copy = dir / "multi.pdf";
    fs::copy_file(multi, copy);
    return page_changes(window, copy, watchdog);
}
