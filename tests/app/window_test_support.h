// Shared by the tests that drive the real main window: a temporary program folder
// holding the demo drawing, the window shown with its deferred widgets, and a box
// dragged on the page with the left button.
#pragma once

#include <QDir>
#include <QPointF>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/canvas/pdf_canvas.h"
#include "app/window/main_window.h"
#include "canvas_test_support.h"
#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"

namespace kestrona::test {

// A fresh temporary folder with "program" (the program folder, made current) and
// the demo drawing "demo.pdf" in it; false when the folder cannot be made.
inline bool make_demo_program_folder(std::unique_ptr<QTemporaryDir>& dir, std::filesystem::path& demo) {
    dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid() || !QDir(dir->path()).mkpath("program")) {
        return false;
    }
    set_program_dir_override(to_path(dir->filePath("program")));
    demo = to_path(dir->filePath("demo.pdf"));
    fixture::write_demo_drawing(demo);
    return true;
}

// The main window at a test size, shown, with the table and the page view made.
inline bool show_main_window(std::unique_ptr<MainWindow>& window) {
    window = std::make_unique<MainWindow>();
    window->resize(1400, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return false;
    }
    window->ensure_result_table();
    window->ensure_pdf_canvas();
    return true;
}

// A left-button drag from the box's top left to its bottom right (page space).
inline void drag_page_box(PdfCanvas& canvas, const BBox& box,
                          Qt::KeyboardModifiers release_modifiers = Qt::NoModifier) {
    QWidget* viewport = canvas.viewport();
    const QPoint from = canvas.mapFromScene(QPointF(box.x0, box.y0));
    const QPoint to = canvas.mapFromScene(QPointF(box.x1, box.y1));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, release_modifiers, to);
}

} // namespace kestrona::test
