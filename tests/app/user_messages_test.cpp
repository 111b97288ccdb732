// The failure table: what the user reads for failures of core/ (never the raw
// English what()), the messages core/ writes in Chinese passed through, the log
// file that keeps the detail and its rotation, and opening a file that is no PDF
// the way a user does.
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <new>

#include "app/window/document_controller.h"
#include "app/window/main_window.h"
#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/widgets/user_messages.h"
#include "core/common/program_folders.h"
#include "core/pdf/pdf_error.h"
#include "settings_test_support.h"
#include "tests/support/test_files.h"
#include "tools/fixture/hostile_pdfs.h"

using namespace kestrona;
namespace fs = std::filesystem;

namespace {

bool has_latin_word(const QString& text, const QString& word) {
    return text.contains(word, Qt::CaseInsensitive);
}

} // namespace

class UserMessagesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        set_program_dir_override(fs::path(dir_.path().toStdString()));
    }

    // Catches: raw MuPDF or file-system English in a dialog, and messages that do
    // not say what to do.
    void failures_read_as_chinese_advice() {
        const struct {
            FailedAction action;
            std::exception_ptr error;
            const char* must_contain;
            const char* raw;
        } cases[] = {
            {FailedAction::OpenPdf,
             std::make_exception_ptr(pdf::PdfError("cannot open /x/a.pdf: no objects found")),
             "不是有效的 PDF", "no objects found"},
            {FailedAction::OpenPdf,
             std::make_exception_ptr(
                 pdf::PdfError("cannot open a.pdf: the document is encrypted and needs a password")),
             "加密", "password"},
            {FailedAction::OpenPdf,
             std::make_exception_ptr(pdf::PdfError("cannot open /dev/zero: not a regular file")),
             "不是 PDF 文件", "regular"},
            {FailedAction::DetectGrid, std::make_exception_ptr(pdf::PdfError("exception stack overflow!")),
             "重新导出", "overflow"},
            {FailedAction::SaveData,
             std::make_exception_ptr(std::filesystem::filesystem_error(
                 "filesystem error: cannot create directories", fs::path("/ro/data"),
                 std::make_error_code(std::errc::permission_denied))),
             "没有写入权限", "filesystem error"},
            {FailedAction::ExportExcel,
             std::make_exception_ptr(
                 std::filesystem::filesystem_error("filesystem error", fs::path("/full/x.xlsx"),
                                                   std::make_error_code(std::errc::no_space_on_device))),
             "磁盘空间不足", "filesystem error"},
            {FailedAction::Recognize, std::make_exception_ptr(std::bad_alloc()), "内存不足", "bad_alloc"},
            {FailedAction::SaveSettings,
             std::make_exception_ptr(std::runtime_error("boom: unexpected token")), "保存设置失败", "boom"},
        };
        for (const auto& c : cases) {
            const QString shown = user_message(c.action, c.error);
            QVERIFY2(shown.contains(QString::fromUtf8(c.must_contain)), qPrintable(shown));
            QVERIFY2(!has_latin_word(shown, QString::fromUtf8(c.raw)), qPrintable(shown));
        }
        // What core/ already writes for the user passes through unchanged.
        const std::runtime_error chinese("无法覆盖「导出尺寸.xlsx」：请先在 WPS 中关闭该文件后再导出。");
        QCOMPARE(user_message(FailedAction::ExportExcel, chinese), QString::fromUtf8(chinese.what()));
    }

    // The detail goes to data/kestrona.log; past 1 MB the log starts anew and keeps
    // the old one as kestrona.log.1.
    void the_log_keeps_the_detail_and_rotates() {
        const fs::path log = failure_log_path();
        QCOMPARE(log, fs::path(dir_.path().toStdString()) / "data" / "kestrona.log");
        user_message(FailedAction::SaveSettings, std::make_exception_ptr(std::runtime_error("detail-4711")));
        QVERIFY(test_support::read_file(log).find("detail-4711") != std::string::npos);
        QVERIFY(test_support::read_file(log).find("save-settings") != std::string::npos);
        {
            std::ofstream grow(log, std::ios::app);
            grow << std::string(LOG_ROTATE_BYTES, 'x');
        }
        log_failure(FailedAction::Recognize, "test", "after-rotation");
        fs::path old = log;
        old += ".1";
        QVERIFY(fs::exists(old));
        QVERIFY(fs::file_size(log) < 1000);
        QVERIFY(test_support::read_file(log).find("after-rotation") != std::string::npos);
    }

    // Catches: MuPDF's English ("no objects found", "exception stack overflow!") in
    // the message box, for a file that is no PDF (打开失败) and for a drawing whose
    // page cannot be read (a font that draws itself: the page is drawn in the
    // background, so the drawing opens and the page's failure is told, once, though
    // both its drawing and its grid detection fail).
    void opening_a_drawing_that_cannot_be_read_says_so_in_chinese_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("expected_title");
        QTest::newRow("no pdf") << QStringLiteral("图纸.pdf")
                                << QByteArray("this is a text file, not a drawing\n")
                                << QStringLiteral("不是有效的 PDF") << QStringLiteral("no objects") << false
                                << QStringLiteral("打开失败");
        const std::string unreadable = fixture::self_drawing_type3_pdf();
        QTest::newRow("unreadable page")
            << QStringLiteral("self-drawing.pdf")
            << QByteArray(unreadable.data(), qsizetype(unreadable.size())) << QStringLiteral("重新导出")
            << QStringLiteral("overflow") << true << QStringLiteral("页面无法读取");
    }
    void opening_a_drawing_that_cannot_be_read_says_so_in_chinese() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, advice);
        QFETCH(QString, raw);
        QFETCH(bool, opens);
        QFETCH(QString, expected_title);
        const fs::path pdf = fs::path(dir_.filePath(name).toStdString());
        test_support::write_file(pdf, bytes.toStdString());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ensure_pdf_canvas();
        window.ensure_result_table();
        test::StepRunner runner(60000);
        QString title;
        QString text;
        runner.then_message_box([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
        });
        QCOMPARE(window.load_pdf(QString::fromStdString(pdf.string())), opens);
        QTRY_VERIFY_WITH_TIMEOUT(runner.finished(), 60000);
        QCOMPARE(title, expected_title);
        QVERIFY2(text.contains(advice), qPrintable(text));
        QVERIFY2(!text.contains(raw) && !text.contains(QStringLiteral("cannot")), qPrintable(text));
    }
};

QTEST_MAIN(UserMessagesTest)
#include "user_messages_test.moc"
