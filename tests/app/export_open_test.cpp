// "导出 Excel" tells what really became of opening the workbook: 已打开 only when an
// application took it, a warning that says where the file is when nothing could
// open it. The system's opener (xdg-open) is replaced by a script on PATH.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/table/result_table.h"
#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"

using namespace kestrona;
namespace fs = std::filesystem;

class ExportOpenTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QByteArray old_path_;

    // An opener that ends with `exit_code` after `seconds`.
    void install_opener(int exit_code, double seconds = 0) {
        const fs::path bin = fs::path(dir_.filePath("bin").toStdString());
        fs::create_directories(bin);
        const fs::path script = bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nsleep " << seconds << "\nexit " << exit_code << "\n";
        fs::permissions(script, fs::perms::owner_all);
        qputenv("PATH", QByteArray(bin.string().c_str()) + ":" + old_path_);
    }

    // Exports one row with the real button and returns the toast shown once the
    // opener has reported.
    QString export_and_wait() {
        MainWindow window;
        window.resize(1200, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return QStringLiteral("(window not exposed)");
        }
        window.ensure_result_table();
        window.ensure_pdf_canvas();
        ResultTable& table = *window.result_table();
        DimEntry entry;
        entry.text = "20±0.1";
        entry.zone = "B3";
        table.set_entries({entry});
        QSignalSpy opened(window.controller(), &DocumentController::export_open_finished);
        QTest::mouseClick(table.export_button(), Qt::LeftButton);
        if (!opened.wait(15000)) {
            return QStringLiteral("(opener never reported)");
        }
        return table.toast_label()->text();
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        set_program_dir_override(fs::path(dir_.filePath("program").toStdString()));
        old_path_ = qgetenv("PATH");
    }
    void cleanupTestCase() { qputenv("PATH", old_path_); }

    // Catches: "✓ 已打开" shown although no application took the file.
    void nothing_opened_is_said() {
        install_opener(3); // xdg-open: no application for the file type
        const QString toast = export_and_wait();
        QVERIFY2(!toast.contains(QStringLiteral("已打开")), qPrintable(toast));
        QVERIFY2(toast.contains(QStringLiteral("未能打开")) && toast.contains(QStringLiteral("WPS")),
                 qPrintable(toast));
    }

    void an_application_that_took_the_file_is_reported() {
        install_opener(0);
        QCOMPARE(export_and_wait(), QStringLiteral("✓ 已打开 导出尺寸.xlsx"));
    }

    // An opener that is still running after the wait is the application itself.
    void an_opener_still_running_is_opening() {
        install_opener(0, 5);
        QCOMPARE(export_and_wait(), QStringLiteral("正在打开 导出尺寸.xlsx…"));
    }
};

QTEST_MAIN(ExportOpenTest)
#include "export_open_test.moc"
