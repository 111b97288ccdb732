// The start-up check of the program folder: which folders accept the program's
// files, and the Chinese warning that names the folder and one that works.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/shell/program_folder_check.h"
#include "core/common/program_folders.h"

using namespace kestrona;
namespace fs = std::filesystem;

class ProgramFolderCheckTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

    fs::path at(const QString& name) const { return path_from_utf8(dir_.filePath(name).toStdString()); }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        fs::create_directories(at("程序 文件夹"));
        // A plain file where a folder would be: nothing can be created below it, even
        // by an administrator or root.
        std::ofstream(at("blocker")) << "x";
    }
    void cleanupTestCase() { set_program_dir_override({}); }

    void folder_accepts_files_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("accepts");
        QTest::newRow("existing folder with a Chinese name") << QStringLiteral("程序 文件夹") << true;
        QTest::newRow("folder not made yet, parent writable")
            << QStringLiteral("程序 文件夹/新/更深") << true;
        QTest::newRow("a plain file") << QStringLiteral("blocker") << false;
        QTest::newRow("below a plain file") << QStringLiteral("blocker/Kestrona") << false;
    }
    // Catches: an unwritable folder taken for a good one (the first save fails later),
    // a good folder warned about, or the probe file left behind.
    void folder_accepts_files() {
        QFETCH(QString, folder);
        QFETCH(bool, accepts);
        QCOMPARE(kestrona::folder_accepts_files(at(folder)), accepts);
        QVERIFY(!fs::exists(at("程序 文件夹") / ".kestrona-write-check.tmp"));
    }

    // Catches: a warning that does not say which folder fails or where to go instead.
    void warning_names_the_folder_and_one_that_works() {
        set_program_dir_override(at("程序 文件夹"));
        QVERIFY(!unwritable_program_folder_text().has_value());

        set_program_dir_override(at("blocker/Kestrona"));
        const auto text = unwritable_program_folder_text();
        QVERIFY(text.has_value());
        QVERIFY(text->startsWith(QStringLiteral("程序所在的文件夹不能写入：")));
        QVERIFY(text->contains(QDir::toNativeSeparators(dir_.filePath("blocker/Kestrona"))));
        const QString suggestion = writable_program_folder_suggestion();
        QVERIFY(suggestion.endsWith(QDir::toNativeSeparators(QStringLiteral("/Programs/Kestrona"))));
        QVERIFY(text->endsWith(suggestion));
    }
};

QTEST_MAIN(ProgramFolderCheckTest)
#include "program_folder_check_test.moc"
