// Tests of the engineering symbol font: registration from a temporary 符号库
// folder, the fallback without a file, the style-sheet fragments and the status line.
#include "app/widgets/engineering_font.h"

#include "core/common/program_folders.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace kestrona;

namespace {

const char* const SYSTEM_TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString FONT_STATUS_SUFFIX = QStringLiteral("符号库/符号库界面字体.ttf");

QString font_file() {
    return QString::fromStdString(path_to_utf8(engineering_font_path()));
}

} // namespace

class EngineeringFontTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> program_dir_;

    // A fresh program folder with an empty 符号库 folder and a fresh attempt.
    void fresh_program_dir() {
        program_dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(program_dir_->isValid());
        set_program_dir_override(path_from_utf8(program_dir_->path().toStdString()));
        std::filesystem::create_directories(symbol_library_dir());
        detail::reset_engineering_font_registration_for_testing();
    }

  private slots:
    // Catches: a family invented for a missing file, or a non-empty fragment.
    void missing_file_falls_back_to_default_family() {
        fresh_program_dir();
        QVERIFY(QDir::fromNativeSeparators(font_file()).endsWith(FONT_STATUS_SUFFIX));
        QVERIFY(!register_engineering_font().has_value());
        QCOMPARE(engineering_font_family_css(), QString());
        const QFont font = engineering_font(14);
        QCOMPARE(font.family(), QFont().family());
        QCOMPARE(font.pixelSize(), 14);
        const auto status = engineering_font_status_text();
        QCOMPARE(status.text, QStringLiteral("未找到 / 符号库/符号库界面字体.ttf"));
        QVERIFY(!status.loaded);

        // Without a family the table keeps its own style sheet.
        QTableWidget table;
        table.setStyleSheet(QStringLiteral("QTableWidget { color: red; }"));
        const QFont table_font = apply_engineering_font_to_table(&table);
        QCOMPARE(table_font.pixelSize(), 14);
        QCOMPARE(table.styleSheet(), QStringLiteral("QTableWidget { color: red; }"));
    }

    // Catches: the file read again on later calls, wrong fragment or table sheet.
    void valid_file_is_registered_once() {
        if (!QFile::exists(QString::fromLatin1(SYSTEM_TTF))) {
            QSKIP("no DejaVu Sans font file on this system");
        }
        fresh_program_dir();
        QVERIFY(QFile::copy(QString::fromLatin1(SYSTEM_TTF), font_file()));
        const auto family = register_engineering_font();
        QVERIFY(family.has_value());
        QVERIFY(QFontDatabase::families().contains(*family));
        QCOMPARE(engineering_font(17).family(), *family);
        QCOMPARE(engineering_font_family_css(), QStringLiteral("font-family: \"") + *family + "\";");
        const auto status = engineering_font_status_text();
        QCOMPARE(status.text, QStringLiteral("已加载 / 符号库/符号库界面字体.ttf"));
        QVERIFY(status.loaded);

        QTableWidget table;
        apply_engineering_font_to_table(&table, 14);
        const QString fragment = QStringLiteral("font-family: \"") + *family + "\";";
        QCOMPARE(table.styleSheet(), QStringLiteral("QTableWidget { ") + fragment +
                                         " font-size: 14px; }QTableWidget::item { " + fragment +
                                         " font-size: 14px; }");
        QCOMPARE(table.font().family(), *family);

        // The second call answers from memory: the file is gone and the family stays.
        QVERIFY(QFile::remove(font_file()));
        QCOMPARE(register_engineering_font(), family);
        QCOMPARE(engineering_font_status_text().text, QStringLiteral("未找到 / 符号库/符号库界面字体.ttf"));
    }

    // Catches: an unreadable font reported as loaded or as missing.
    void invalid_file_reports_load_failure() {
        fresh_program_dir();
        QFile broken(font_file());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font at all");
        broken.close();
        QVERIFY(!register_engineering_font().has_value());
        const auto status = engineering_font_status_text();
        QCOMPARE(status.text, QStringLiteral("加载失败 / 符号库/符号库界面字体.ttf"));
        QVERIFY(!status.loaded);
    }

    // Catches: a file added during the run picked up before a restart.
    void file_added_after_first_attempt_needs_restart() {
        if (!QFile::exists(QString::fromLatin1(SYSTEM_TTF))) {
            QSKIP("no DejaVu Sans font file on this system");
        }
        fresh_program_dir();
        QVERIFY(!register_engineering_font().has_value());
        QVERIFY(QFile::copy(QString::fromLatin1(SYSTEM_TTF), font_file()));
        QVERIFY(!register_engineering_font().has_value());
        QCOMPARE(engineering_font_status_text().text, QStringLiteral("加载失败 / 符号库/符号库界面字体.ttf"));
    }

    // Catches: unescaped quotes breaking the style sheet.
    void family_fragment_escapes_double_quotes() {
        QCOMPARE(family_css_fragment(QStringLiteral("Foo")), QStringLiteral("font-family: \"Foo\";"));
        QCOMPARE(family_css_fragment(QStringLiteral("Eng \"Sym\" 2")),
                 QStringLiteral("font-family: \"Eng \\\"Sym\\\" 2\";"));
    }

    // Catches: the point size applied over the pixel size.
    void pixel_size_wins_over_point_size() {
        fresh_program_dir();
        const QFont both = engineering_font(20, 11.0);
        QCOMPARE(both.pixelSize(), 20);
        const QFont points = engineering_font(std::nullopt, 11.0);
        QCOMPARE(points.pointSizeF(), 11.0);
        const QFont neither = engineering_font();
        QCOMPARE(neither.pointSizeF(), QFont().pointSizeF());
    }

    // Catches: help text lines out of order or a wrong path in line 2.
    void help_text_names_the_font_place() {
        const QStringList lines = ENGINEERING_FONT_HELP.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("请将字体文件放在程序目录下的「符号库/符号库界面字体.ttf」。"));
        QCOMPARE(FONT_RELATIVE_PATH, QStringLiteral("符号库/符号库界面字体.ttf"));
    }
};

QTEST_MAIN(EngineeringFontTest)
#include "engineering_font_test.moc"
