// The working loop where Windows users keep their drawings: the demo drawing and the
// program folder inside a folder whose name has Chinese characters and a space
// ("测试 图纸"). A box becomes a confirmed row with its zone, the row is saved to the
// sidecar, the workbook is exported into data/ and the bubble PDF is written beside
// the drawing; every path on the way passes through the folder's name.
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/canvas/pdf_canvas.h"
#include "app/confirm_bar/float_editor.h"
#include "app/table/result_table.h"
#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "canvas_test_support.h"
#include "core/store/sidecar_text.h"
#include "tests/support/test_files.h"
#include "tools/fixture/drawings.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

constexpr int WAIT_MS = 30000; // recognitions and grids under a loaded machine
const QString FOLDER = QStringLiteral("测试 图纸");

} // namespace

class ChineseFolderLoopTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QByteArray old_path_;

    QString in_folder(const QString& name) const { return dir_.filePath(FOLDER + "/" + name); }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath(FOLDER + "/程序目录"));
        set_program_dir_override(test::to_path(in_folder("程序目录")));
        old_path_ = qgetenv("PATH");
#ifndef _WIN32
        // No spreadsheet application is started: the system opener is one that finds none.
        const QString bin = dir_.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        std::ofstream(test::to_path(bin + "/xdg-open")) << "#!/bin/sh\nexit 3\n";
        fs::permissions(test::to_path(bin + "/xdg-open"), fs::perms::owner_all);
        qputenv("PATH", bin.toLocal8Bit() + ":" + old_path_);
#endif
    }
    void cleanupTestCase() {
        qputenv("PATH", old_path_);
        set_program_dir_override({});
    }

    // Catches: a path through the folder's name lost or mangled on the way (the
    // drawing not opened, the sidecar, the workbook or the bubble PDF not written).
    void box_save_export_and_bubbles() {
        const QString pdf = in_folder("演示 图纸.pdf");
        fixture::write_demo_drawing(test::to_path(pdf));
        fixture::PlacedDimension dimension;
        for (const auto& d : fixture::demo_drawing_dimensions()) {
            if (d.text == "120" && d.page == 0) {
                dimension = d;
            }
        }
        QVERIFY(!dimension.zone.empty());

        MainWindow window;
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ensure_result_table();
        window.ensure_pdf_canvas();
        DocumentController& controller = *window.controller();
        PdfCanvas& canvas = *window.canvas();
        ResultTable& table = *window.result_table();
        QVERIFY(window.load_pdf(pdf));
        QTRY_VERIFY_WITH_TIMEOUT(controller.sidecar_data()->grid_by_page.count(0) == 1, WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.save_timer_active(), WAIT_MS);

        QSignalSpy applied(&controller, &DocumentController::recognition_applied);
        const QPoint from = canvas.mapFromScene(QPointF(dimension.box.x0, dimension.box.y0));
        const QPoint to = canvas.mapFromScene(QPointF(dimension.box.x1, dimension.box.y1));
        QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas.viewport(), (from + to) / 2);
        QTest::mouseMove(canvas.viewport(), to);
        QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, WAIT_MS);
        QCOMPARE(canvas.float_editor()->current_text(), QStringLiteral("120"));
        QTest::mouseClick(canvas.float_editor()->ok_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.save_timer_active(), WAIT_MS);

        const fs::path program = test::to_path(in_folder("程序目录"));
        const std::string sidecar =
            test_support::read_file(program / "data" / path_from_utf8("演示 图纸.pdf.dim.json"));
        QVERIFY(!sidecar.empty());
        const auto entries = sidecar_from_text(sidecar).entries;
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].text, std::string("120"));
        QCOMPARE(entries[0].zone, dimension.zone);

        // Whether an application takes the workbook is the machine's affair: a box
        // saying that none could ("打开失败") is closed, and only the report of a
        // successful opening is waited for.
        test::ModalBoxCatcher boxes;
        QSignalSpy opened(&controller, &DocumentController::export_open_finished);
        QTest::mouseClick(table.export_button(), Qt::LeftButton);
        const fs::path workbook = program / "data" / path_from_utf8("导出尺寸.xlsx");
        QTRY_VERIFY_WITH_TIMEOUT(test_support::read_file(workbook).rfind("PK", 0) == 0, WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1 || boxes.count == 1, WAIT_MS);
        if (boxes.count == 1) {
            QCOMPARE(boxes.title, QStringLiteral("打开失败"));
        }

        const QString bubbles = in_folder("演示 图纸-气泡.pdf");
        QCOMPARE(controller.export_bubble_pdf_to(bubbles), std::optional<int>(1));
        QVERIFY(test_support::read_file(test::to_path(bubbles)).rfind("%PDF", 0) == 0);
        window.close();
    }
};

QTEST_MAIN(ChineseFolderLoopTest)
#include "chinese_folder_loop_test.moc"
