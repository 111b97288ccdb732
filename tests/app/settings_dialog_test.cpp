// SettingsDialog: tabs and their order, every field's range and initial value, the
// help labels and their 200 ms hover, wheel-free number fields, OK writing every
// field (with the text normalisations), the export map check with its inspection
// anchors, Cancel, the grid re-detection signal, the lazily loaded symbol tab, and
// under the theme: the open drop-down's highlight and the help labels' underline.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <filesystem>

#include "app/settings_dialog/settings_dialog.h"
#include "core/settings/sheet_numbering.h"
#include "app/widgets/settings_form_widgets.h"
#include "app/library_page/symbol_library_page.h"
#include "settings_test_support.h"
#include "theme_test_support.h"

using namespace kestrona;

// Lets AppSettings travel inside a QVariant, which is how QSignalSpy keeps the arguments of a
// recorded signal. The macro has to stand at global scope, so it comes before the anonymous
// namespace and names the type in full.
Q_DECLARE_METATYPE(kestrona::AppSettings)

namespace {

// One expected number field. The label both finds the field in the dialog and names the row in a
// failure message. Limits, step and value are doubles for both kinds of field; for an integer
// field they are cast back to int before comparing.
struct NumberCase {
    const char* label;
    double low;
    double high;
    double step;
    int decimals; // -1: integer field
    const char* suffix;
    double value;
};

// Removes the oldest recorded emission from the spy and returns its first argument. The spy is one
// shorter afterwards, so a check of applied.size() has to come before this call, and the spy must
// not be empty.
AppSettings settings_from(QSignalSpy& spy) {
    return qvariant_cast<AppSettings>(spy.takeFirst().at(0));
}

} // namespace

// Qt Test runs initTestCase first and then each other private slot as a test of its own. Each test
// builds its own dialogs, so the state they share is the temporary directory and the
// application-wide state of Qt, such as the tooltip.
class SettingsDialogTest : public QObject {
    Q_OBJECT

  private:
    // A member, so the directory exists before initTestCase runs and is removed only when the test
    // object goes, after the last test.
    QTemporaryDir dir_;

  private slots:
    void initTestCase() {
        qRegisterMetaType<AppSettings>();
        QVERIFY(dir_.isValid());
        // Has to happen before any dialog is built: the check for settings.json in
        // invalid_export_reference_keeps_the_dialog looks in this same directory.
        set_program_dir_override(test::to_path(dir_.path()));
    }

    // Catches: tabs missing or out of order, wrong keys, the window frame texts, and
    // open_tab reacting to an unknown key.
    void frame_and_tabs() {
        // The braces matter: with AppSettings() in their place the line would declare a function
        // instead of creating a dialog.
        SettingsDialog dialog(AppSettings{});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
        QCOMPARE(dialog.minimumSize(), QSize(560, 480));
        QCOMPARE(dialog.ok_button()->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.cancel_button()->text(), QStringLiteral("取消"));
        const QStringList titles{"常规", "框选识别", "符号库", "表格", "导出"};
        QCOMPARE(dialog.tab_widget()->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(dialog.tab_widget()->tabText(i), titles[i]);
        }
        QCOMPARE(dialog.tab_keys(), (QStringList{"general", "select", "symbol", "table", "export"}));
        QCOMPARE(dialog.current_tab_key(), QStringLiteral("general"));
        // Leaves the first tab before the unknown key is tried. From "general", a key that is
        // ignored could not be told from one that falls back to the first tab.
        dialog.open_tab("export");
        QCOMPARE(dialog.current_tab_key(), QStringLiteral("export"));
        dialog.open_tab("nothing");
        QCOMPARE(dialog.current_tab_key(), QStringLiteral("export"));
        // The third constructor argument chooses the starting tab by the same keys that open_tab
        // takes.
        SettingsDialog on_table(AppSettings{}, nullptr, "table");
        QCOMPARE(on_table.current_tab_key(), QStringLiteral("table"));
        // The symbol page is itself the widget of tab 2, with no wrapper or scroll area around it.
        QCOMPARE(dialog.tab_widget()->widget(2), static_cast<QWidget*>(dialog.symbol_page()));
    }

    // Catches: a wrong range, step, precision or suffix of any number field, or a
    // field not showing the stored value.
    void number_fields_have_their_ranges() {
        AppSettings settings;
        // These two values reach the table below as 650 and 4. The other ten rows expect what the
        // dialog shows for default settings.
        settings.max_recognition_line_count = 650;
        settings.table_padding_rows = 4;
        SettingsDialog dialog(settings);
        // Columns follow NumberCase: label, low, high, step, decimals, suffix, value. A row with 0
        // decimals is still a double field showing whole numbers; only -1 asks for an integer
        // field. The fifth row, for example, expects 0 to 200 in steps of 5, one decimal, the
        // suffix " %" and the value 80.
        const NumberCase cases[] = {
            {"收紧边距（字高比例）：", 0.0, 50.0, 1.0, 1, " %", 5.0},
            {"框选扩大：", 0.0, 100.0, 1.0, 1, " %", 5.0},
            {"已有框内占比阈值：", 50, 100, 5, 0, " %", 80},
            {"矢量线数量上限：", 0, 10000, 50, -1, "", 650},
            {"散块横向加宽（字高比例）：", 0.0, 200.0, 5.0, 1, " %", 80.0},
            {"忽略大符号比例：", 50, 500, 5, 0, " %", 125},
            {"竖线连接容差（字高）：", 1.0, 50.0, 0.5, 1, " %", 1.0},
            {"隔断高度偏差上限：", 0, 200, 5, 0, " %", 50},
            {"符号匹配容差（字高）：", 1.0, 30.0, 1.0, 1, " %", 1.0},
            {"符号尺寸偏差上限：", 0, 200, 5, 0, " %", 60},
            {"默认宽度：", 140, 500, 1, -1, " px", 260},
            {"底垫空行数：", 1, 5, 1, -1, "", 4},
        };
        for (const NumberCase& c : cases) {
            QWidget* field = test::field_of(&dialog, QString::fromUtf8(c.label));
            // QVERIFY2 leaves the test when it fails, so the casts below never see a null field.
            // The label is the message, because a bare check inside a loop would not tell which
            // row failed.
            QVERIFY2(field, c.label);
            if (c.decimals < 0) {
                // The cast is a check too: it yields null if the row holds another kind of widget,
                // such as a double field where an integer one is expected.
                auto* spin = qobject_cast<PlainSpinBox*>(field);
                QVERIFY2(spin, c.label);
                // QCOMPARE wants the same type on both sides, hence the casts of the table's
                // doubles to int.
                QCOMPARE(spin->minimum(), static_cast<int>(c.low));
                QCOMPARE(spin->maximum(), static_cast<int>(c.high));
                QCOMPARE(spin->singleStep(), static_cast<int>(c.step));
                QCOMPARE(spin->suffix(), QString::fromUtf8(c.suffix));
                QCOMPARE(spin->value(), static_cast<int>(c.value));
                QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
            } else {
                auto* spin = qobject_cast<PlainDoubleSpinBox*>(field);
                QVERIFY2(spin, c.label);
                // QCOMPARE compares doubles with a small relative tolerance, so rounding in the
                // last digits does not fail a row.
                QCOMPARE(spin->minimum(), c.low);
                QCOMPARE(spin->maximum(), c.high);
                QCOMPARE(spin->singleStep(), c.step);
                QCOMPARE(spin->decimals(), c.decimals);
                QCOMPARE(spin->suffix(), QString::fromUtf8(c.suffix));
                QCOMPARE(spin->value(), c.value);
                QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
            }
        }
    }

    // Catches: check boxes and choices with wrong texts, items or data, the
    // placeholders, and the exact-match words not split for editing.
    void choices_texts_and_placeholders() {
        AppSettings settings;
        settings.clarity = "high";
        settings.editor_page_click = "cancel";
        // Mixes the full-width and the ASCII semicolon and leaves a blank entry between two of
        // them. The editor must show one word per line with the blank dropped: "A；B; ;C" becomes
        // A, B and C on three lines.
        settings.filter_text_exact_patterns = "A；B; ;C";
        // Only two slots are given although the grid has five rows. Row 1 must show B4 in column
        // 2, and rows 2 to 4 have no slot behind them.
        settings.export_cell_map = {{"D2", ""}, {"D4", "B4"}};
        SettingsDialog dialog(settings);
        auto* clarity = qobject_cast<QComboBox*>(test::field_of(&dialog, "清晰度："));
        QVERIFY(clarity);
        QCOMPARE(clarity->count(), 3);
        QCOMPARE(clarity->itemText(0), QStringLiteral("标准（较快）"));
        // The stored word sits in the item data and the visible text is separate, so the current
        // entry is checked by its data, "high", and not by its position.
        QCOMPARE(clarity->itemData(2).toString(), QStringLiteral("ultra"));
        QCOMPARE(clarity->currentData().toString(), QStringLiteral("high"));
        auto* click = qobject_cast<QComboBox*>(test::field_of(&dialog, "单击页面时："));
        QCOMPARE(click->currentText(), QStringLiteral("取消"));
        auto* side = qobject_cast<QComboBox*>(test::field_of(&dialog, "默认位置："));
        QCOMPARE(side->currentText(), QStringLiteral("框右侧（默认）"));
        auto* mode = qobject_cast<QComboBox*>(test::field_of(&dialog, "识别模式："));
        QVERIFY(mode);
        QCOMPARE(mode->itemText(0), QStringLiteral("增强"));
        QCOMPARE(mode->itemText(1), QStringLiteral("标准"));
        // The settings hold no recognition_mode, and the box then shows the enhanced entry. Mind
        // the wording: 标准 in this box is stored as "strict", while the 标准 entry of the clarity box
        // is stored as "standard".
        QCOMPARE(mode->currentData().toString(), QStringLiteral("enhanced"));
        for (const char* text :
             {"启动时最大化窗口（保留标题栏与任务栏）", "平滑缩放位图（关闭通常更锐、略多锯齿）",
              "识别成功后收紧框线（确认时保存）", "点击表格尺寸时，将对应框移动到视图中心"}) {
            QVERIFY2(test::button_of<QCheckBox>(&dialog, QString::fromUtf8(text)), text);
        }
        for (const char* hint : {"修改后下次启动应用时生效。",
                                 "表格底部始终保留的灰色空行数量，便于继续框选。", "路径: /尺寸模板.xlsx"}) {
            QVERIFY2(test::label_of(&dialog, QString::fromUtf8(hint)), hint);
        }
        auto* exact = qobject_cast<QPlainTextEdit*>(test::field_of(&dialog, "尺寸丢弃关键词（完全匹配）："));
        QCOMPARE(exact->toPlainText(), QStringLiteral("A\nB\nC"));
        // Tab moves to the next field instead of typing a tab character, so the keyboard can leave
        // the editor.
        QVERIFY(exact->tabChangesFocus());
        auto* charset = qobject_cast<QPlainTextEdit*>(test::field_of(&dialog, "参与识别的字符："));
        // The placeholder is the same text that OK stores when this field is left blank, as
        // ok_writes_every_field checks.
        QCOMPARE(charset->placeholderText(), QString::fromUtf8(RECOGNITION_CHARSET.fallback.data()));
        // Four text lines plus 12 pixels, taken from the field's own font. A line spacing of 17
        // would give 4 * 17 + 12 = 80.
        QCOMPARE(charset->height(), charset->fontMetrics().lineSpacing() * 4 + 12);
        auto* patterns = qobject_cast<QLineEdit*>(test::field_of(&dialog, "尺寸丢弃关键词（包含）："));
        QCOMPARE(patterns->placeholderText(), QStringLiteral("处;:;II"));
        auto* cell = qobject_cast<QLineEdit*>(test::field_of(&dialog, "输出字符："));
        QCOMPARE(cell->maxLength(), 8);
        QTableWidget* grid = dialog.export_grid();
        QCOMPARE(grid->rowCount(), 5);
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("尺寸数据"));
        // Column 0 holds the row number counted from 1 and is read-only. Columns 1 and 2 hold the
        // first two members of the slot with the same row index.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("1"));
        QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("B4"));
        QCOMPARE(grid->item(4, 1)->text(), QString()); // missing slots show empty cells
        QCOMPARE(dialog.redetect_button()->toolTip(),
                 QStringLiteral("默认使用已保存的页边网格；图纸变更或识别不准时再点。"));
        auto* scroll = dialog.findChild<QScrollArea*>("settingsScrollArea");
        QVERIFY(scroll);
        // With this bar always off, a page wider than the viewport would be cut off with no bar to
        // show it.
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(scroll->widget() && scroll->widget()->objectName() == QStringLiteral("settingsScrollPage"));
    }

    // Catches: help texts lost, untrimmed or attached to the wrong rows; plain rows
    // of the table tab getting help labels.
    void help_labels() {
        SettingsDialog dialog(AppSettings{});
        const QWidget* select = dialog.tab_widget()->widget(1);
        // The search goes through all nested children, so labels inside group boxes or inner
        // layouts count as well.
        const auto labels = select->findChildren<HelpSettingLabel*>();
        QCOMPARE(labels.size(), 19); // 17 rows of the tab, the recognition mode and the page numbering
        for (const HelpSettingLabel* label : labels) {
            QVERIFY2(!label->help_text().isEmpty(), qPrintable(label->text()));
            // A dynamic property, which a style sheet can select on; it must be set on every label
            // that carries help.
            QCOMPARE(label->property("settingHelp").toBool(), true);
            QCOMPARE(label->cursor().shape(), Qt::WhatsThisCursor);
        }
        auto* expand = test::label_of(&dialog, "框选扩大：");
        // The static cast is unchecked. It holds because this row is built with a
        // HelpSettingLabel; pointing it at a row with a plain label would be undefined behaviour.
        QCOMPARE(
            static_cast<HelpSettingLabel*>(expand)->help_text(),
            QStringLiteral(
                "识别时在框选范围基础上向四周扩大该比例，便于框住略超出框选的符号或文字。0 表示不扩大。"));
        QVERIFY(dialog.tab_widget()->widget(3)->findChildren<HelpSettingLabel*>().isEmpty());
        // Outer blanks and line ends are trimmed from the help text. Text made only of blanks
        // trims to nothing, and the second label then counts as having no help and keeps its
        // normal cursor.
        HelpSettingLabel trimmed("x", "  帮助 \n");
        QCOMPARE(trimmed.help_text(), QStringLiteral("帮助"));
        HelpSettingLabel none("x", "   ");
        QVERIFY(none.cursor().shape() != Qt::WhatsThisCursor);
    }

    // Catches: the tooltip shown at once (no delay), kept after leaving, or shown
    // for a label without help.
    void hover_help_waits_200_ms() {
        QWidget host;
        auto* layout = new QFormLayout(&host);
        auto* field = new QLineEdit(&host);
        // Tests the row helper on its own, without the dialog. The label it returns is not deleted
        // here, since it goes down with the host widget.
        HelpSettingLabel* label = add_setting_row(layout, "标签：", field, "说明文字");
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The tooltip is shared by the whole application, so one left from an earlier test would
        // spoil the visibility checks.
        QToolTip::hideText();
        QEnterEvent enter(QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                          label->mapToGlobal(QPointF(2, 2)));
        // The event is handed straight to the label, so the outcome does not depend on where the
        // real pointer is.
        QApplication::sendEvent(label, &enter);
        QVERIFY(label->help_pending());
        // 60 ms is well inside the 200 ms delay: the help is pending but must not be on screen
        // yet.
        QTest::qWait(60);
        QVERIFY(!QToolTip::isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(!label->help_pending());
        // 300 ms is longer than the whole delay, so a timer that the leave event failed to stop
        // would have shown its tooltip by now.
        QTest::qWait(300);
        QVERIFY(!QToolTip::isVisible()); // left before 200 ms: nothing shown

        QApplication::sendEvent(label, &enter);
        // 5000 ms is only the limit for a slow machine; the wait ends as soon as the tooltip is
        // visible. The lower bound of the delay is covered by the 60 ms check above.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
        QCOMPARE(QToolTip::text(), QStringLiteral("说明文字"));
        QApplication::sendEvent(label, &leave);
        // Polled and not checked at once, because QToolTip may take a moment to disappear after it
        // is told to hide.
        QTRY_VERIFY(!QToolTip::isVisible());

        // Declared after its parent on purpose: locals are destroyed in reverse order, so the
        // label detaches itself before the host deletes its children. The other way round it would
        // be deleted twice.
        HelpSettingLabel plain("无帮助：", QString(), &host);
        QApplication::sendEvent(&plain, &enter);
        QVERIFY(!plain.help_pending());
    }

    // Catches: the wheel changing a number (fields taking wheel focus) instead of
    // scrolling the recognition tab.
    void wheel_scrolls_the_page_not_the_value() {
        SettingsDialog dialog(AppSettings{}, nullptr, "select");
        // The smallest allowed size, so that the recognition tab is taller than its viewport and
        // has something to scroll.
        dialog.resize(560, 480);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* scroll = dialog.findChild<QScrollArea*>("settingsScrollArea");
        // The range of the bar is known only after layout, so it is polled. With a maximum of 0
        // the scrolling check below could not succeed.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        auto* spin = qobject_cast<PlainDoubleSpinBox*>(test::field_of(&dialog, "框选扩大："));
        const double before = spin->value();
        const QPointF at(spin->width() / 2.0, spin->height() / 2.0);
        // An angle delta of -120 is one notch downwards. A field that reacted would step from 5.0
        // to 4.0.
        QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &wheel);
        QCOMPARE(spin->value(), before);
        QVERIFY(!wheel.isAccepted()); // left for the parents, which scroll the page
        // The page itself scrolls with the wheel.
        const int scrolled_before = scroll->verticalScrollBar()->value();
        // A second event goes directly to the viewport, so that scrolling is checked apart from
        // what the number field does with its own event.
        QWheelEvent on_page(QPointF(5, 5), scroll->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                            QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &on_page);
        QVERIFY(scroll->verticalScrollBar()->value() > scrolled_before);
        // StrongFocus takes focus by Tab and click but not by the wheel, unlike WheelFocus, which
        // spin boxes have by default.
        QCOMPARE(spin->focusPolicy(), Qt::StrongFocus);
        // Keyboard entry still works.
        spin->setFocus();
        // One key press is one step, here 5.0 to 6.0. It shows that only the wheel is shut out,
        // not stepping as such.
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->value(), before + 1.0);
    }

    // Catches: a field not written back, the charset and exact words not normalised,
    // blank output character not falling back, untrimmed texts and map cells, the
    // mode not stored, and `version` / other `extra` members not passing through.
    void ok_writes_every_field() {
        AppSettings settings;
        // Neither the version nor the "kept" member is edited by a field here. Both must come out
        // as they went in, which fails if OK builds fresh settings instead of changing a copy of
        // the given ones.
        settings.version = 7;
        settings.extra = {{"kept", 3}};
        SettingsDialog dialog(settings);
        QSignalSpy applied(&dialog, &SettingsDialog::settings_applied);
        test::button_of<QCheckBox>(&dialog, "启动时最大化窗口（保留标题栏与任务栏）")->setChecked(true);
        qobject_cast<QComboBox*>(test::field_of(&dialog, "清晰度："))->setCurrentIndex(0);
        qobject_cast<QComboBox*>(test::field_of(&dialog, "识别模式："))->setCurrentIndex(1);
        qobject_cast<QComboBox*>(test::field_of(&dialog, "默认位置："))->setCurrentIndex(0);
        qobject_cast<PlainDoubleSpinBox*>(test::field_of(&dialog, "框选扩大："))->setValue(12.5);
        qobject_cast<PlainSpinBox*>(test::field_of(&dialog, "矢量线数量上限："))->setValue(0);
        // Only blanks and line ends, which counts as empty: the fallback charset is stored, not an
        // empty one that would leave no characters to recognise.
        qobject_cast<QPlainTextEdit*>(test::field_of(&dialog, "参与识别的字符："))->setPlainText(" \r\n \n");
        // A Windows line end goes in; the stored form separates the words with a bare "\n".
        qobject_cast<QPlainTextEdit*>(test::field_of(&dialog, "尺寸丢弃关键词（完全匹配）："))
            ->setPlainText("A\r\nB");
        // Only the outer blanks go. The semicolon inside stays as typed, unlike in the exact-match
        // field, whose words are split into lines.
        qobject_cast<QLineEdit*>(test::field_of(&dialog, "尺寸丢弃关键词（包含）："))->setText("  处;TYP  ");
        qobject_cast<QLineEdit*>(test::field_of(&dialog, "忽略大符号内容："))->setText(" ( ");
        qobject_cast<QLineEdit*>(test::field_of(&dialog, "输出字符："))->setText("   ");
        qobject_cast<PlainSpinBox*>(test::field_of(&dialog, "底垫空行数："))->setValue(5);
        // Trimmed to "e9" with the lower case kept: the reference is accepted as typed and not
        // rewritten in capitals.
        dialog.export_grid()->item(2, 1)->setText("  e9 ");
        // An emptied cell is valid and clears that part of the slot; it is not treated as a bad
        // reference.
        dialog.export_grid()->item(0, 1)->setText("");
        qobject_cast<PlainDoubleSpinBox*>(test::field_of(&dialog, "符号匹配容差（字高）："))->setValue(7.0);

        dialog.accept();
        // The signal is emitted during accept(), so the count can be checked with no event loop in
        // between. It must be read before settings_from empties the spy.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const AppSettings out = settings_from(applied);
        QCOMPARE(out.version, 7);
        QVERIFY(out.start_maximized);
        QCOMPARE(out.clarity, std::string("standard"));
        QCOMPARE(out.editor_float_side, std::string("left"));
        QCOMPARE(out.selection_expand_percent, 12.5);
        QCOMPARE(out.max_recognition_line_count, 0);
        QCOMPARE(out.recognition_charset, std::string(RECOGNITION_CHARSET.fallback));
        QCOMPARE(out.filter_text_exact_patterns, std::string("A\nB"));
        QCOMPARE(out.filter_text_patterns, std::string("处;TYP"));
        QCOMPARE(out.ignore_large_symbol_chars, std::string("("));
        QCOMPARE(out.isolation_cell_char, std::string("丨"));
        QCOMPARE(out.table_padding_rows, 5);
        QCOMPARE(out.symbol_match_tolerance_percent, 7.0);
        QCOMPARE(out.symbol_no_text_height_ratio, 0.85);
        // All five slots are written, including those with empty cells, so a slot's index always
        // matches its grid row.
        QCOMPARE(out.export_cell_map.size(), size_t(5));
        QCOMPARE(out.export_cell_map[0], (ExportCellSlot{"", ""}));
        QCOMPARE(out.export_cell_map[1], (ExportCellSlot{"D4", "B4"}));
        QCOMPARE(out.export_cell_map[2], (ExportCellSlot{"e9", ""}));
        // Comparing the whole dump also shows that nothing more was added, for instance a
        // sheet_numbering member for a choice the user never made.
        QCOMPARE(out.extra.dump(), std::string(R"({"kept":3,"recognition_mode":"strict"})"));
        // Nothing else changed.
        AppSettings expected = settings;
        expected.start_maximized = true;
        expected.clarity = "standard";
        expected.editor_float_side = "left";
        expected.selection_expand_percent = 12.5;
        expected.max_recognition_line_count = 0;
        expected.filter_text_exact_patterns = "A\nB";
        expected.filter_text_patterns = "处;TYP";
        expected.ignore_large_symbol_chars = "(";
        expected.table_padding_rows = 5;
        expected.symbol_match_tolerance_percent = 7.0;
        expected.export_cell_map = out.export_cell_map;
        expected.extra = out.extra;
        QVERIFY(out == expected);
    }

    // Catches: the default mode written into `extra` although the user never chose
    // one (absent means enhanced), and a stored strict mode not shown.
    void recognition_mode_round_trip() {
        SettingsDialog plain(AppSettings{});
        QSignalSpy applied(&plain, &SettingsDialog::settings_applied);
        plain.accept();
        QVERIFY(settings_from(applied).extra.empty());
        AppSettings strict;
        strict.extra["recognition_mode"] = "strict";
        SettingsDialog dialog(strict);
        auto* mode = qobject_cast<QComboBox*>(test::field_of(&dialog, "识别模式："));
        QCOMPARE(mode->currentText(), QStringLiteral("标准"));
        // Choosing the default entry by hand over a stored "strict" must write "enhanced"
        // explicitly. Dropping the member is not enough here, though an untouched dialog leaves it
        // out.
        mode->setCurrentIndex(0);
        QSignalSpy applied2(&dialog, &SettingsDialog::settings_applied);
        dialog.accept();
        QCOMPARE(settings_from(applied2).extra["recognition_mode"].get<std::string>(),
                 std::string("enhanced"));
    }

    // Catches: the whole-page numbering order not offered, written though never
    // chosen (absent means by zone), a stored clockwise order not shown, or the
    // choice not reaching the settings the finder reads.
    void sheet_numbering_round_trip() {
        SettingsDialog plain(AppSettings{});
        auto* order = qobject_cast<QComboBox*>(test::field_of(&plain, "识别本页编号："));
        QVERIFY(order);
        QCOMPARE(order->count(), 2);
        QSignalSpy applied(&plain, &SettingsDialog::settings_applied);
        plain.accept();
        const AppSettings by_zone = settings_from(applied);
        QVERIFY(!by_zone.extra.contains("sheet_numbering"));
        // The member is absent, and the reader supplies ByZone. Dialog and reader have to agree on
        // this default, or the box would show one order while another is used.
        QCOMPARE(sheet_numbering(by_zone), SheetNumbering::ByZone);

        AppSettings clockwise;
        // The setting goes in and comes out through the same helper functions the program uses, so
        // this test does not depend on the word stored for clockwise.
        set_sheet_numbering(clockwise, SheetNumbering::Clockwise);
        SettingsDialog dialog(clockwise);
        order = qobject_cast<QComboBox*>(test::field_of(&dialog, "识别本页编号："));
        QCOMPARE(order->currentText(), QStringLiteral("顺时针（从左上角起）"));
        QSignalSpy applied2(&dialog, &SettingsDialog::settings_applied);
        dialog.accept();
        QCOMPARE(sheet_numbering(settings_from(applied2)), SheetNumbering::Clockwise);
        AppSettings unknown;
        // A stored word the reader does not know falls back to ByZone instead of failing.
        unknown.extra["sheet_numbering"] = "spiral";
        QCOMPARE(sheet_numbering(unknown), SheetNumbering::ByZone);
    }

    // Catches: an invalid reference accepted, the wrong title, or the dialog closing
    // (and settings emitted) after the warning.
    void invalid_export_reference_keeps_the_dialog() {
        SettingsDialog dialog(AppSettings{});
        // Shown first, because the test ends by checking that the dialog is still visible after
        // the refusal.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy applied(&dialog, &SettingsDialog::settings_applied);
        // The digit comes before the letter, so this is not a cell reference. Row 2, column 1 is
        // the first reference of the third slot.
        dialog.export_grid()->item(2, 1)->setText("3D");
        // Must exist before accept() is called: the warning is modal and would otherwise block the
        // test until someone closed it.
        test::ModalBoxCatcher catcher;
        dialog.accept();
        QCOMPARE(catcher.count, 1);
        QCOMPARE(catcher.title, QStringLiteral("导出映射"));
        QVERIFY2(catcher.text.contains("3D"), qPrintable(catcher.text));
        QCOMPARE(applied.size(), 0);
        QVERIFY(dialog.isVisible());
        // The directory is shared by all tests, so this also relies on no earlier test having
        // written settings there.
        QVERIFY(!std::filesystem::exists(test::to_path(dir_.filePath("settings.json"))));
    }

    // Catches: the inspection anchors missing, filled by default, cut off at the
    // dialog's smallest size, not written into their slot, or an invalid one
    // accepted; the inspection-columns flag not shown or not written.
    void inspection_anchors_and_flag() {
        SettingsDialog dialog(AppSettings{}, nullptr, "export");
        dialog.resize(dialog.minimumSize());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* grid = dialog.export_grid();
        const QStringList labels{"名义值", "上限", "下限", "实测值", "判定"};
        // The row number, the two references and the five inspection anchors make eight columns.
        // Anchor i sits in column 3 + i, so 上限, with i = 1, is column 4.
        QCOMPARE(grid->columnCount(), 8);
        for (int i = 0; i < labels.size(); ++i) {
            const int column = 3 + i;
            QCOMPARE(grid->horizontalHeaderItem(column)->text(), labels[i]);
            for (int row = 0; row < EXPORT_SLOT_COUNT; ++row) {
                QCOMPARE(grid->item(row, column)->text(), QString());
            }
            QHeaderView* header = grid->horizontalHeader();
            // The right edge of the column must lie inside the viewport. The next check asks for
            // room for the heading, so columns cannot pass by being squeezed until their titles
            // are cut.
            QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                         grid->viewport()->width(),
                     qPrintable(labels[i]));
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(labels[i]),
                     qPrintable(labels[i]));
        }
        auto* flag = test::button_of<QCheckBox>(&dialog, "显示检验列（名义值、上限、下限、实测值、判定）");
        QVERIFY(flag);
        QVERIFY(!flag->isChecked());

        QSignalSpy applied(&dialog, &SettingsDialog::settings_applied);
        // Column 4 is 上限, which is stored as the slot's upper member, again without the outer
        // blanks.
        grid->item(0, 4)->setText(" F4 ");
        flag->setChecked(true);
        dialog.accept();
        QCOMPARE(applied.size(), 1);
        const AppSettings out = settings_from(applied);
        QVERIFY(out.inspection_columns);
        // A copy, because the result is const. With the one changed member cleared, the rest of
        // the slot can be compared with the default slot in one go.
        ExportCellSlot first = out.export_cell_map[0];
        QCOMPARE(first.upper, std::string("F4"));
        first.upper.clear();
        QCOMPARE(first, AppSettings{}.export_cell_map[0]); // nothing else of the slot changed

        // Feeds the result into a new dialog, which proves that the stored anchor and flag are
        // shown again. The same dialog then serves for the refusal.
        SettingsDialog refused(out);
        refused.show();
        QVERIFY(QTest::qWaitForWindowExposed(&refused));
        QCOMPARE(refused.export_grid()->item(0, 4)->text(), QStringLiteral("F4"));
        QVERIFY(test::button_of<QCheckBox>(&refused, "显示检验列（名义值、上限、下限、实测值、判定）")
                    ->isChecked());
        QSignalSpy refused_applied(&refused, &SettingsDialog::settings_applied);
        // Column 6 is 实测值 and row 1 the second slot, so the reference check must cover the anchor
        // columns and not just columns 1 and 2.
        refused.export_grid()->item(1, 6)->setText("3D");
        test::ModalBoxCatcher catcher;
        refused.accept();
        QCOMPARE(catcher.count, 1);
        QCOMPARE(catcher.title, QStringLiteral("导出映射"));
        QVERIFY2(catcher.text.contains("3D"), qPrintable(catcher.text));
        QCOMPARE(refused_applied.size(), 0);
        QVERIFY(refused.isVisible());
    }

    // Catches: Cancel emitting settings, and the re-detection waiting for OK.
    void cancel_emits_nothing_but_redetect_is_immediate() {
        SettingsDialog dialog(AppSettings{}, nullptr, "select");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy applied(&dialog, &SettingsDialog::settings_applied);
        QSignalSpy redetect(&dialog, &SettingsDialog::redetect_grid);
        QCOMPARE(dialog.redetect_button()->text(), QStringLiteral("重新识别页边网格"));
        QTest::mouseClick(dialog.redetect_button(), Qt::LeftButton);
        // The signal arrives on the click itself, while the dialog is still open. Cancelling
        // afterwards does not take it back.
        QCOMPARE(redetect.size(), 1);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.cancel_button(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(applied.size(), 0);
    }

    // Catches: the library read when the dialog opens on another tab, and not read
    // when its tab is visited.
    void symbol_tab_loads_lazily() {
        SettingsDialog dialog(AppSettings{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Gives a load that was merely postponed to the event loop the time to run, so that it
        // would be noticed.
        QTest::qWait(50);
        QVERIFY(!dialog.symbol_page()->is_loaded());
        // Changing to another tab, here the table tab, must not start the load either; it depends
        // on which tab is shown.
        dialog.tab_widget()->tabBar()->setCurrentIndex(3);
        QTest::qWait(50);
        QVERIFY(!dialog.symbol_page()->is_loaded());
        // A real click in the middle of tab 2, so the load is reached the way a user reaches it
        // and not through open_tab.
        QTest::mouseClick(dialog.tab_widget()->tabBar(), Qt::LeftButton, Qt::NoModifier,
                          dialog.tab_widget()->tabBar()->tabRect(2).center());
        QTRY_VERIFY(dialog.symbol_page()->is_loaded());
        // OK without ever loading leaves the library untouched.
        SettingsDialog untouched(AppSettings{});
        untouched.accept();
        QVERIFY(!std::filesystem::exists(symbol_library_dir() / "library_config.json"));
    }

    // Catches: the highlighted entry of an open drop-down drawn in the list's own
    // colours (a white page background reaching the list through the scroll area),
    // so the entry under the pointer cannot be seen. Checked on the painted list.
    void open_drop_down_shows_its_highlighted_entry() {
        // Declared before the dialog so that it is destroyed after it; the theme stays in force
        // for as long as the dialog exists.
        const test::ThemeScope theme;
        QVERIFY(theme.loaded());
        SettingsDialog dialog(AppSettings{});
        dialog.open_tab("select");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char* label : {"识别模式：", "单击页面时：", "默认位置："}) {
            auto* combo = qobject_cast<QComboBox*>(test::field_of(&dialog, QString::fromUtf8(label)));
            // Two entries are needed, because row 0 is the plain sample and row 1 the highlighted
            // one.
            QVERIFY2(combo && combo->count() >= 2, label);
            combo->setCurrentIndex(0);
            combo->showPopup();
            QAbstractItemView* view = combo->view();
            QTRY_VERIFY(view->isVisible());
            // Highlights the second entry through the view's current index, without moving the
            // pointer. The event processing that follows lets the list repaint before it is
            // grabbed.
            view->setCurrentIndex(view->model()->index(1, 0));
            QApplication::processEvents();
            const QImage image = view->viewport()->grab().toImage();
            // Clipped to the grabbed image, since an entry may reach beyond the visible part of
            // the list and pixels outside the image cannot be read.
            const QRect plain = view->visualRect(view->model()->index(0, 0)).intersected(image.rect());
            const QRect lit = view->visualRect(view->model()->index(1, 0)).intersected(image.rect());
            // Both backgrounds are sampled 2 pixels from the entry's left edge at half its height,
            // the same spot in each, so the two colours can be compared directly.
            const QColor plain_background = image.pixelColor(plain.left() + 2, plain.center().y());
            const QColor lit_background = image.pixelColor(lit.left() + 2, lit.center().y());
            // Closed before the checks, because a failing QVERIFY2 returns at once and would leave
            // the popup open.
            combo->hidePopup();
            QVERIFY2(test::contrast(plain_background, lit_background) >= 1.15,
                     qPrintable(QStringLiteral("%1: %2 beside %3")
                                    .arg(label, lit_background.name(), plain_background.name())));
            double text_contrast = 1.0; // the strongest ink of the entry's text
            for (int y = lit.top(); y <= lit.bottom(); ++y) {
                for (int x = lit.left(); x <= lit.right(); ++x) {
                    // Smoothed letter edges blend into the background and have low contrast, so
                    // the strongest pixel of the entry is kept and not an average.
                    text_contrast =
                        std::max(text_contrast, test::contrast(image.pixelColor(x, y), lit_background));
                }
            }
            QVERIFY2(text_contrast >= 4.5,
                     qPrintable(QStringLiteral("%1: text contrast %2").arg(label).arg(text_contrast)));
        }
    }

    // Catches: the theme's underline of the help labels missing where no page
    // background happens to reach them (the 符号库 tab). Checked on the painted labels:
    // their bottom rows carry the accent's blue.
    void help_labels_are_underlined_on_every_tab() {
        const test::ThemeScope theme;
        QVERIFY(theme.loaded());
        SettingsDialog dialog(AppSettings{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Paints the label into an image and looks for one bluish pixel in its last three rows.
        // The lower bound of 0 keeps the loop valid for a label less than 3 pixels high.
        const auto underlined = [](QWidget* label) {
            const QImage image = label->grab().toImage();
            for (int y = std::max(0, image.height() - 3); y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // White, grey and black have equal red and blue and give 0, so neither the
                    // background nor neutral text counts. A pixel with red 40 and blue 200 gives
                    // 160 and passes.
                    if (pixel.blue() - pixel.red() > 60) {
                        return true;
                    }
                }
            }
            return false;
        };
        for (const char* key : {"select", "symbol"}) {
            dialog.open_tab(QString::fromLatin1(key));
            QApplication::processEvents();
            const auto labels = dialog.tab_widget()->currentWidget()->findChildren<HelpSettingLabel*>();
            // Without a minimum, a tab where no help labels were found would pass with the loop
            // never entered.
            QVERIFY(labels.size() >= 4);
            for (HelpSettingLabel* label : labels) {
                QVERIFY2(label->isVisible(), qPrintable(label->text()));
                QVERIFY2(underlined(label),
                         qPrintable(QString::fromLatin1(key) + QStringLiteral(": ") + label->text()));
            }
        }
    }
};

// Supplies main() with a QApplication and runs the tests. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
