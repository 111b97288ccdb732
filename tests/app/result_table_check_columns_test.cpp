// Widget tests of the result table's check columns: off by default (the three
// base columns only), the nominal size and limits read from each row's text, the
// measured values typed into 实测值 through the real cell editor with their verdict,
// an edited text recomputing its row, and the general tolerance bar (choice and
// the offered class from the drawing's notes).
#include "app/table/result_table.h"

#include "core/common/program_folders.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrona;

namespace {

DimEntry entry(const std::string& text) {
    DimEntry e;
    e.zone = "B2";
    e.text = text;
    e.bbox = {10.0, 10.0, 40.0, 20.0};
    return e;
}

QString cell(const ResultTable& table, int row, int column) {
    const QTableWidgetItem* item = table.grid()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

QStringList header_labels(const ResultTable& table) {
    QStringList labels;
    for (int column = 0; column < table.grid()->columnCount(); ++column) {
        labels << table.grid()->horizontalHeaderItem(column)->text();
    }
    return labels;
}

// The nominal, upper and lower cells of a row, joined by "|".
QString limits(const ResultTable& table, int row) {
    return cell(table, row, ResultTable::COL_NOMINAL) + "|" + cell(table, row, ResultTable::COL_UPPER) + "|" +
           cell(table, row, ResultTable::COL_LOWER);
}

// A real double click on the cell, then the text typed over the editor's content
// and Enter. False when no editor opened.
bool edit_cell(ResultTable& table, int row, int column, const QString& typed) {
    QWidget* viewport = table.grid()->viewport();
    const QPoint pos = table.grid()->visualItemRect(table.grid()->item(row, column)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor == nullptr) {
        return false;
    }
    editor->selectAll();
    if (typed.isEmpty()) {
        QTest::keyClick(editor, Qt::Key_Delete);
    } else {
        QTest::keyClicks(editor, typed);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

} // namespace

class ResultTableCheckColumnsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir program_dir_;

  private slots:
    void initTestCase() {
        QVERIFY(program_dir_.isValid());
        set_program_dir_override(path_from_utf8(program_dir_.path().toStdString()));
    }

    // Catches: the inspection columns or the tolerance bar shown without the
    // setting, or left behind (with a changed header) when it is switched off again.
    void off_by_default_and_after_switching_off() {
        ResultTable table;
        table.set_entries({entry("20±0.1")});
        const QStringList base{"序号", "输出内容", "区位"};
        QCOMPARE(table.grid()->columnCount(), 3);
        QCOMPARE(header_labels(table), base);
        QVERIFY(table.tolerance_bar()->isHidden());
        table.set_inspection_columns(true);
        QCOMPARE(header_labels(table), (base + QStringList{"名义值", "上限", "下限", "实测值", "判定"}));
        QVERIFY(!table.tolerance_bar()->isHidden());
        table.set_inspection_columns(false);
        QCOMPARE(table.grid()->columnCount(), 3);
        QCOMPARE(header_labels(table), base);
        QVERIFY(table.tolerance_bar()->isHidden());
        QCOMPARE(table.grid()->horizontalHeader()->sectionResizeMode(ResultTable::COL_TEXT),
                 QHeaderView::Stretch);
    }

    // Catches: long or rounded number texts (10.015000000000001, 10.000), "-0".
    void short_numbers() {
        QCOMPARE(ResultTable::short_number(10.0 + 0.015), QStringLiteral("10.015"));
        QCOMPARE(ResultTable::short_number(10.0), QStringLiteral("10"));
        QCOMPARE(ResultTable::short_number(20.0 - 0.1), QStringLiteral("19.9"));
        QCOMPARE(ResultTable::short_number(-0.0000001), QStringLiteral("0"));
        QCOMPARE(ResultTable::short_number(-0.02), QStringLiteral("-0.02"));
    }

    // Catches: limits not read from the text, padding rows filled, a measured edit
    // not stored, untrimmed, not signalled or not judged at once, the verdict colours,
    // a several-places row judged on fewer values, an empty edit refused, and an
    // edited text leaving its row's inspection cells stale.
    void measured_values_are_edited_and_judged() {
        auto table = std::make_unique<ResultTable>();
        table->resize(760, 600);
        table->set_inspection_columns(true);
        table->set_entries({entry("20±0.1"), entry("Ø10H7"), entry("4X Ø5±0.05")});
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));

        QCOMPARE(limits(*table, 0), QStringLiteral("20|20.1|19.9"));
        QCOMPARE(limits(*table, 1), QStringLiteral("10|10.015|10"));
        QCOMPARE(limits(*table, 2), QStringLiteral("5|5.05|4.95"));
        QCOMPARE(limits(*table, 3) + cell(*table, 3, ResultTable::COL_VERDICT), QStringLiteral("||"));

        QSignalSpy measured(table.get(), &ResultTable::entry_measured_changed);
        QSignalSpy text_changed(table.get(), &ResultTable::entry_text_changed);
        struct Case {
            int row;
            const char* typed;
            const char* stored;
            const char* verdict;
        };
        const Case cases[] = {
            {0, "  20.05 ", "20.05", "合格"},
            {0, "20.2", "20.2", "不合格"},
            {1, "10.020", "10.020", "不合格"},
            {1, "10.010", "10.010", "合格"},
            {2, "5.01;4.99;5.02", "5.01;4.99;5.02", "待测 3/4"},
            {2, "5.01;4.99;5.02;5.04", "5.01;4.99;5.02;5.04", "合格"},
            {2, "5.01;4.99;5.06;5.04", "5.01;4.99;5.06;5.04", "不合格"},
            {2, "5.06", "5.06", "不合格"},
            {1, "", "", ""},
        };
        for (const Case& c : cases) {
            const QString what = QStringLiteral("row %1 typed '%2'").arg(c.row).arg(c.typed);
            const int before = static_cast<int>(measured.count());
            QVERIFY2(edit_cell(*table, c.row, ResultTable::COL_MEASURED, QString::fromUtf8(c.typed)),
                     qPrintable(what));
            QTRY_COMPARE(measured.count(), before + 1);
            QCOMPARE(measured.last().at(0).toInt(), c.row);
            QCOMPARE(measured.last().at(1).toString(), QString::fromUtf8(c.stored));
            QCOMPARE(table->entry_at(c.row)->measured, std::string(c.stored));
            QCOMPARE(cell(*table, c.row, ResultTable::COL_MEASURED), QString::fromUtf8(c.stored));
            QCOMPARE(cell(*table, c.row, ResultTable::COL_VERDICT), QString::fromUtf8(c.verdict));
            const QColor colour = table->grid()->item(c.row, ResultTable::COL_VERDICT)->foreground().color();
            if (QString::fromUtf8(c.verdict) == QStringLiteral("合格")) {
                QVERIFY2(colour.green() > colour.red(), qPrintable(what));
            } else if (QString::fromUtf8(c.verdict) == QStringLiteral("不合格")) {
                QVERIFY2(colour.red() > colour.green(), qPrintable(what));
            }
        }
        QCOMPARE(text_changed.count(), 0);
        QCOMPARE(table->entries()[0].measured, std::string("20.2")); // the saved copies carry it

        // The same value again emits nothing; a padding row opens no editor.
        QVERIFY(edit_cell(*table, 0, ResultTable::COL_MEASURED, QStringLiteral("20.2")));
        QTest::qWait(50);
        QCOMPARE(measured.count(), static_cast<qsizetype>(std::size(cases)));
        QVERIFY(!edit_cell(*table, 4, ResultTable::COL_MEASURED, QStringLiteral("1")));

        // A wider tolerance typed into the text cell judges the kept value again.
        QVERIFY(edit_cell(*table, 0, ResultTable::COL_TEXT, QStringLiteral("20±0.3")));
        QTRY_COMPARE(text_changed.count(), 1);
        QCOMPARE(limits(*table, 0), QStringLiteral("20|20.3|19.7"));
        QCOMPARE(cell(*table, 0, ResultTable::COL_VERDICT), QStringLiteral("合格"));
    }

    // Catches: the bar's items or order wrong, a chosen class not applied to values
    // without their own tolerance or not signalled, the offered class applied
    // without a click, or its geometric letter K dropped.
    void general_tolerance_choice_and_offer() {
        auto table = std::make_unique<ResultTable>();
        table->resize(420, 600);
        table->set_inspection_columns(true);
        table->set_entries({entry("30")});
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        QComboBox* combo = table->tolerance_combo();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        QCOMPARE(items, (QStringList{"无", "ISO 2768-f", "ISO 2768-m", "ISO 2768-c", "ISO 2768-v",
                                     "GB/T 1804-f", "GB/T 1804-m", "GB/T 1804-c", "GB/T 1804-v"}));
        QCOMPARE(combo->currentText(), QStringLiteral("无"));
        QCOMPARE(limits(*table, 0), QStringLiteral("30||"));

        QSignalSpy chosen(table.get(), &ResultTable::general_tolerance_chosen);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.last().at(0).toString(), QStringLiteral("ISO 2768-m"));
        QCOMPARE(limits(*table, 0), QStringLiteral("30|30.2|29.8"));

        QPushButton* offer = table->tolerance_suggestion_button();
        QVERIFY(offer->isHidden());
        table->set_general_tolerance_suggestion(parse_general_tolerance("ISO 2768-mK"));
        QVERIFY(!offer->isHidden());
        QCOMPARE(offer->text(), QStringLiteral("采用图纸标注：ISO 2768-mK"));
        QCOMPARE(combo->currentText(), QStringLiteral("ISO 2768-m")); // offered, not applied
        QTest::mouseClick(offer, Qt::LeftButton);
        QCOMPARE(chosen.last().at(0).toString(), QStringLiteral("ISO 2768-mK"));
        QCOMPARE(combo->currentText(), QStringLiteral("ISO 2768-mK"));
        QVERIFY(offer->isHidden());
        QCOMPARE(limits(*table, 0), QStringLiteral("30|30.2|29.8"));

        // Set from outside (a drawing opened): no signal, the cells follow.
        table->set_general_tolerance(*parse_general_tolerance("GB/T 1804-c"));
        QCOMPARE(combo->currentText(), QStringLiteral("GB/T 1804-c"));
        QCOMPARE(limits(*table, 0), QStringLiteral("30|30.5|29.5"));
        QCOMPARE(chosen.count(), 3);
        QVERIFY(!offer->isHidden()); // the drawing's class is offered again
    }
};

QTEST_MAIN(ResultTableCheckColumnsTest)
#include "result_table_check_columns_test.moc"
