// 不修改图纸文件 in the real main window, offscreen: a row confirmed on a drawing
// reaches its sidecar and the drawing index while the PDF's bytes stay as they were.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/window/document_controller.h"
#include "app/confirm_bar/float_editor.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "canvas_test_support.h"
#include "core/store/drawing_index.h"
#include "core/store/sidecar_text.h"
#include "tools/fixture/pdf_builder.h"
#include "tests/support/test_files.h"

using namespace kestrona;
namespace fs = std::filesystem;
using kestrona::test_support::read_file;

namespace {

// An upper bound, not a delay: the QTRY macros poll and go on as soon as their condition holds.
constexpr int WAIT_MS = 30000; // recognitions under a loaded machine

} // namespace

class UnmodifiedDrawingTest : public QObject {
    Q_OBJECT

  private slots:
    // Catches: the pointer written into the PDF although the setting is on, or the
    // row not reaching the sidecar and the index.
    void confirmed_row_is_saved_without_touching_the_pdf() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("program"));
        const fs::path program = test::to_path(dir.filePath("program"));
        // Set before the window is built, so that the window already starts with the temporary
        // folder, where the sidecar and the index are looked for at the end.
        set_program_dir_override(program);
        const fs::path pdf_path = test::to_path(dir.filePath("released.pdf"));
        {
            fixture::PdfBuilder pdf;
            pdf.add_page(fixture::PageSetup::a4_landscape()).text("78", {100.0, 420.0}, 10.0);
            pdf.save(pdf_path);
        }
        // Taken before the application opens the file. The copy serves twice: for the byte
        // comparison and as the source of the content hash expected in the index.
        const std::string bytes = read_file(pdf_path);
        {
            auto window = std::make_unique<MainWindow>();
            window->resize(1400, 900);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->ensure_result_table();
            window->ensure_pdf_canvas();
            AppSettings settings = window->settings();
            settings.keep_drawings_unmodified = true;
            // Applied before load_pdf, so the setting is in force for the whole time the drawing
            // is open.
            window->apply_settings(settings);

            QVERIFY(window->load_pdf(QString::fromStdString(pdf_path.string())));
            QTest::qWait(50); // the queued fit
            DocumentController& controller = *window->controller();
            PdfCanvas& canvas = *window->canvas();
            QTRY_VERIFY_WITH_TIMEOUT(!controller.save_timer_active(), WAIT_MS);
            // Created before the drag, so that a recognition that ends quickly is still counted.
            QSignalSpy applied(&controller, &DocumentController::recognition_applied);
            QWidget* viewport = canvas.viewport();
            // Page coordinates become viewport pixels under the current view transform, which is
            // why the fit has to be done first. The box spans 90 to 130 by 400 to 430 and so
            // encloses the text placed at (100, 420).
            const QPoint from = canvas.mapFromScene(QPointF(90.0, 400.0));
            const QPoint to = canvas.mapFromScene(QPointF(130.0, 430.0));
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            QTest::mouseMove(viewport, (from + to) / 2);
            QTest::mouseMove(viewport, to);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
            QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, WAIT_MS);
            QTest::mouseClick(canvas.float_editor()->ok_button(), Qt::LeftButton);
            // Compared with no wait after the click, so the row has to be in the table by the time
            // the click has been handled.
            QCOMPARE(window->result_table()->entries().size(), size_t(1));
            // The window is closed here and destroyed at the end of this block, so the files below
            // are read when it can no longer write to them.
            QVERIFY(window->close());
        }
        // Reset only once the window is gone; `program` still holds the path for the reads below.
        set_program_dir_override({});

        QVERIFY(read_file(pdf_path) == bytes);
        const auto rows = sidecar_from_text(read_file(program / "data" / "released.pdf.dim.json")).entries;
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].text, std::string("78"));
        const DrawingIndex index = drawing_index_from_text(read_file(program / "data" / DRAWING_INDEX_NAME));
        QCOMPARE(index.entries.size(), size_t(1));
        QCOMPARE(index.entries[0].key, std::string("released.pdf.dim.json"));
        QCOMPARE(index.entries[0].identity.content_hash, content_hash_of_bytes(bytes));
    }
};

QTEST_MAIN(UnmodifiedDrawingTest)
#include "unmodified_drawing_test.moc"
