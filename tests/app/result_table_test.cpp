// Widget tests of the result table: kinds, padding, numbering, where boxes go,
// editing, deleting, the context menu, the footer, the toast and the undo records.
#include "app/table/result_table.h"

#include "core/common/program_folders.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QPixmap>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kestrona;

namespace {

// The defaults give a row on the first page with a non-zero box, so it counts as boxed when the
// table picks the row to report or to locate. Tests that need a row without a box pass {0, 0, 0,
// 0} instead.
DimEntry entry(const std::string& text, int page = 0, const std::string& zone = "B2",
               std::array<double, 4> bbox = {10.0, 10.0, 40.0, 20.0}) {
    DimEntry e;
    e.page = page;
    e.zone = zone;
    e.text = text;
    e.bbox = bbox;
    return e;
}

// Each row's kind, spelled "data", "inserted" or "padding".
std::vector<std::string> kinds(const ResultTable& table) {
    std::vector<std::string> result;
    for (int row = 0; row < table.row_count(); ++row) {
        // The pointer from slot_at is used unchecked, which holds because row stays below
        // row_count(). There is no default branch: a kind added later would add no word here, and
        // the shorter list would fail the comparison in the tests.
        switch (table.slot_at(row)->kind) {
        case SlotKind::Data:
            result.push_back("data");
            break;
        case SlotKind::Inserted:
            result.push_back("inserted");
            break;
        case SlotKind::Padding:
            result.push_back("padding");
            break;
        }
    }
    return result;
}

// Padding rows are included and read as "", so an expected list ends with one empty string for
// each padding row.
std::vector<std::string> texts(const ResultTable& table) {
    std::vector<std::string> result;
    for (int row = 0; row < table.row_count(); ++row) {
        result.push_back(table.slot_at(row)->entry.text);
    }
    return result;
}

QString cell(const ResultTable& table, int row, int column) {
    const QTableWidgetItem* item = table.grid()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Runs `action` on the next modal dialog that opens (a message box), then closes it.
void on_next_modal(std::function<void(QWidget*)> action) {
    // Has to be armed before the step that opens the dialog: a modal dialog runs its own event
    // loop and blocks the caller, and this timer still ticks inside that loop. It polls every 20
    // ms until a modal widget appears, so if none opens it stays armed and would catch a later
    // one.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, because deleteLater only takes effect back in the
            // event loop and a nested loop could otherwise bring a second tick. The deferred
            // delete also keeps this lambda's captures alive until it returns.
            timer->stop();
            timer->deleteLater();
            action(modal);
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->accept();
            } else {
                modal->close();
            }
        }
    });
    timer->start();
}

// Picks the menu entry with the given text from the next popup menu.
void choose_in_next_menu(const QString& text, QStringList* enabled_seen = nullptr) {
    // Armed before open_context_menu for the same reason as on_next_modal: the menu is answered
    // from within its own event loop. An empty text picks nothing and only collects the enabled
    // entries. The list behind enabled_seen belongs to the caller and must still exist when the
    // timer fires.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, text, enabled_seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (enabled_seen != nullptr && action->isEnabled() && !action->isSeparator()) {
                enabled_seen->append(action->text());
            }
            if (!text.isEmpty() && action->text() == text) {
                chosen = action;
            }
        }
        // With no match the menu is closed by Escape, so the call that opened it can return. A
        // missing entry then shows up as a failed check in the test and not as a test that hangs.
        if (chosen == nullptr) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
}

// Sends the event to the viewport, in viewport coordinates, as a scroll area expects. sendEvent is
// synchronous, so when this returns the menu has been answered and its effects can be checked. A
// negative row means a click below the rows.
void open_context_menu(ResultTable& table, int row) {
    QWidget* viewport = table.grid()->viewport();
    QPoint pos(20, 5);
    if (row >= 0) {
        pos = table.grid()->visualItemRect(table.grid()->item(row, ResultTable::COL_TEXT)).center();
    } else {
        // Three pixels above the lower edge of the viewport. This hits empty space only while the
        // rows do not fill the grid, which the 600 pixel height in shown_table allows for the few
        // rows used here.
        pos = QPoint(20, viewport->height() - 3);
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
}

// The rectangle is in viewport coordinates and depends on the layout, so the mouse tests call this
// on a table that shown_table has already put on screen.
QPoint text_cell_center(const ResultTable& table, int row) {
    return table.grid()->visualItemRect(table.grid()->item(row, ResultTable::COL_TEXT)).center();
}

// A real double click: press, release, then the double-click press and release.
void double_click_text_cell(ResultTable& table, int row) {
    // Qt's item views act on a double click only if the same cell was pressed before it. Without
    // the leading press and release, the double click could be handled as a plain press and open
    // no editor.
    QWidget* viewport = table.grid()->viewport();
    const QPoint pos = text_cell_center(table, row);
    QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
}

} // namespace

// Each test builds its own table, so no rows carry over between them. Tests of rows and records
// use a table that is never shown, which is quicker; tests with mouse, keyboard, focus or layout
// go through shown_table. Qt Test runs initTestCase first, and a failed check leaves the current
// test at once.
class ResultTableTest : public QObject {
    Q_OBJECT

  private:
    // Lives as long as the test object and deletes the folder when destroyed, so the folder set as
    // program folder exists during all the tests.
    QTemporaryDir program_dir_;

    // Returns a pointer because widgets cannot be copied or moved. It waits until the window is
    // exposed, since item rectangles and simulated clicks depend on a finished layout. A failure
    // is only logged here: QVERIFY leaves the function with a bare return, which does not fit one
    // that returns a value.
    std::unique_ptr<ResultTable> shown_table(const std::vector<DimEntry>& entries) {
        auto table = std::make_unique<ResultTable>();
        // The width is enough for the footer buttons to stand side by side, which the footer test
        // takes as its starting point.
        table->resize(420, 600);
        table->set_entries(entries);
        table->show();
        if (!QTest::qWaitForWindowExposed(table.get())) {
            qWarning("table window not exposed");
        }
        return table;
    }

  private slots:
    void initTestCase() {
        QVERIFY(program_dir_.isValid());
        // Set before the first table is built, so that code asking for the program folder during
        // these tests gets the temporary one. If the check above fails, Qt Test skips the
        // remaining tests.
        set_program_dir_override(path_from_utf8(program_dir_.path().toStdString()));
    }

    // Catches: padding not appended, counts taken from all rows, hint left visible.
    void two_data_rows_with_default_padding() {
        ResultTable table;
        QCOMPARE(table.row_count(), 0); // no padding before the first set_entries
        table.set_entries({entry("Φ10"), entry("20±0.1")});
        // Two data rows plus the default three padding rows. The count label and entries() below
        // still report two.
        QCOMPARE(table.row_count(), 5);
        QCOMPARE(kinds(table), (std::vector<std::string>{"data", "data", "padding", "padding", "padding"}));
        QCOMPARE(table.entries().size(), size_t(2));
        QCOMPARE(table.count_label()->text(), QStringLiteral("2 条"));
        // isHidden is asked because this table is never shown: isVisible would be false for every
        // child whatever the table had set.
        QVERIFY(table.hint_label()->isHidden());
        QCOMPARE(cell(table, 0, ResultTable::COL_SEQ), QStringLiteral("1"));
        QCOMPARE(cell(table, 1, ResultTable::COL_SEQ), QStringLiteral("2"));
        QCOMPARE(cell(table, 2, ResultTable::COL_SEQ), QString());
        QCOMPARE(table.grid()->rowHeight(0), ResultTable::ROW_HEIGHT);
        table.set_entries({});
        QCOMPARE(table.count_label()->text(), QStringLiteral("0 条"));
        QVERIFY(!table.hint_label()->isHidden());
    }

    // Catches: a row read from the box's image not tagged in the table, the tag kept
    // on a row read from the text layer, or the source lost from the saved rows.
    void image_reading_rows_carry_their_tag() {
        ResultTable table;
        table.set_entries({entry("Φ10"), entry("20±0.1")});
        table.update_entry_source(1, "ocr");
        // This pointer is used only up to the rebuild below. set_entries may replace the grid's
        // items, so the later checks fetch the item again.
        const QTableWidgetItem* tagged = table.grid()->item(1, ResultTable::COL_TEXT);
        QVERIFY(!tagged->data(Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(tagged->toolTip().contains(QStringLiteral("图像识别")));
        QVERIFY(table.grid()->item(0, ResultTable::COL_TEXT)->data(Qt::DecorationRole).isNull());
        QCOMPARE(table.entries().at(1).source, std::string("ocr"));
        // Feeds the table its own saved rows, so the tag can only come back if the source travels
        // with the entry and is drawn again from it.
        table.set_entries(table.entries()); // rebuilt from the saved rows
        QVERIFY(!table.grid()
                     ->item(1, ResultTable::COL_TEXT)
                     ->data(Qt::DecorationRole)
                     .value<QPixmap>()
                     .isNull());
        table.update_entry_source(1, "");
        QVERIFY(table.grid()->item(1, ResultTable::COL_TEXT)->data(Qt::DecorationRole).isNull());
        QVERIFY(table.grid()->item(1, ResultTable::COL_TEXT)->toolTip().isEmpty());
    }

    // Catches: placeholder rows saved or counted, or numbered only when persistable.
    void placeholder_rows_are_numbered_but_not_saved() {
        ResultTable table;
        // Four data rows, of which the two placeholder texts are left out of entries() and of the
        // count. Numbers follow the row position: "B" is number 4 although it is only the second
        // saved entry, so a serial cannot be used as an index into entries(). Padding rows and
        // rows out of range have no serial.
        table.set_entries({entry("A"), entry("未识别到"), entry("识别中…"), entry("B")});
        QCOMPARE(table.entries().size(), size_t(2));
        QCOMPARE(table.count_label()->text(), QStringLiteral("2 条"));
        QCOMPARE(table.serial_at(1), std::optional<int>(2));
        QCOMPARE(table.serial_at(2), std::optional<int>(3));
        QCOMPARE(table.serial_at(3), std::optional<int>(4));
        QCOMPARE(table.serial_at(4), std::optional<int>());
        QCOMPARE(table.serial_at(99), std::optional<int>());
    }

    // Catches: an inserted blank row skipped, or padding left on in append mode.
    void resolve_box_target_prefers_inserted_blank_rows() {
        ResultTable table;
        table.set_entries({entry("A"), entry("B")});
        table.insert_empty_row(1);
        QCOMPARE(kinds(table),
                 (std::vector<std::string>{"data", "inserted", "data", "padding", "padding", "padding"}));
        // With an empty inserted row present, only its index is returned and the rows stay as they
        // are, hence still six.
        const BoxTarget fill = table.resolve_box_target();
        QCOMPARE(fill.index, 1);
        QVERIFY(fill.fill_existing);
        QCOMPARE(table.row_count(), 6);

        // Filling keeps the kind; the row is numbered but not saved until promoted.
        QCOMPARE(table.assign_box_entry(fill.index, entry("识别中…"), true), 1);
        QVERIFY(table.slot_at(1)->kind == SlotKind::Inserted);
        QCOMPARE(table.serial_at(1), std::optional<int>(2));
        table.update_entry_text(1, QStringLiteral("M6"));
        // Still two: the text is now a real one, but entries() leaves the row out while its kind
        // is Inserted. Promotion, not the text, is what makes it count.
        QCOMPARE(table.entries().size(), size_t(2));
        table.promote_row_to_data(1);
        QVERIFY(table.slot_at(1)->kind == SlotKind::Data);
        QCOMPARE(table.entries().size(), size_t(3));

        // No blank inserted row is left, so the table goes into append mode: it drops the three
        // padding rows and returns the index just past the last row. The caller has to follow with
        // assign_box_entry, which adds the entry and brings the padding back, 4 + 3 = 7 rows.
        const BoxTarget append = table.resolve_box_target();
        QCOMPARE(append.index, 3);
        QVERIFY(!append.fill_existing);
        QCOMPARE(table.row_count(), 3); // padding is off until the entry is assigned
        QCOMPARE(table.assign_box_entry(append.index, entry("识别中…"), false), 3);
        QCOMPARE(table.row_count(), 7);
        QVERIFY(table.slot_at(3)->kind == SlotKind::Data);
    }

    // Catches: a later cluster filling a blank row above the previous one.
    void fill_inserted_empty_or_append_respects_lower_bound() {
        ResultTable table;
        table.set_entries({entry("A"), entry("B"), entry("C")});
        table.insert_empty_row(1);
        // The index refers to the table after the first insertion: A, blank, B, C becomes A,
        // blank, B, blank, C.
        table.insert_empty_row(3); // rows: A, ins, B, ins, C
        // The bound is exclusive. Row 1 is blank but not after row 1, so "x" goes to row 3. After
        // row 3 there is no blank left, so "y" is appended as row 5, in front of the padding, and
        // row 1 stays empty. Unlike resolve_box_target, this call stores the entry and keeps the
        // padding in one step.
        QCOMPARE(table.fill_inserted_empty_or_append(entry("x"), 1), 3);
        QCOMPARE(table.fill_inserted_empty_or_append(entry("y"), 3), 5);
        QCOMPARE(texts(table), (std::vector<std::string>{"A", "", "B", "x", "C", "y", "", "", ""}));
        QVERIFY(table.slot_at(3)->kind == SlotKind::Inserted);
        QVERIFY(table.slot_at(5)->kind == SlotKind::Data);
    }

    // Catches: clear_row removing inserted rows, remove_at removing padding.
    void clear_and_remove_keep_padding_invariant() {
        ResultTable table;
        table.set_entries({entry("A"), entry("B")});
        table.insert_empty_row(1);
        table.assign_box_entry(1, entry("x"), true);
        table.clear_row(1); // inserted: emptied in place
        QCOMPARE(kinds(table),
                 (std::vector<std::string>{"data", "inserted", "data", "padding", "padding", "padding"}));
        QCOMPARE(table.slot_at(1)->entry, empty_entry());
        table.clear_row(0); // data: removed
        QCOMPARE(texts(table), (std::vector<std::string>{"", "B", "", "", ""}));
        table.remove_at(3); // padding: stays
        QCOMPARE(table.row_count(), 5);
        // The indices mean rows as they were before the call. Row 0 is listed twice but removed
        // once, row 1 is removed although it has moved up, row 4 is padding and stays, and 77 is
        // out of range and ignored.
        table.remove_rows({0, 0, 1, 4, 77});
        QCOMPARE(kinds(table), (std::vector<std::string>{"padding", "padding", "padding"}));
    }

    // Catches: unclamped padding counts.
    void padding_count_is_clamped() {
        ResultTable table;
        table.set_entries({entry("A")});
        // The count is kept within 1 to 5, and the rows follow at once: 1 + 5 = 6 rows here, and 1
        // + 1 = 2 when zero is asked for.
        table.set_padding_rows(9);
        QCOMPARE(table.padding_rows(), 5);
        QCOMPARE(table.row_count(), 6);
        table.set_padding_rows(0);
        QCOMPARE(table.padding_rows(), 1);
        QCOMPARE(table.row_count(), 2);
    }

    // Catches: page index shown 0-based, or prefix on the first page.
    void zone_display_and_copy_formats() {
        // Pages are stored from 0 and shown from 1, so page 2 reads "P3-" and page 0 has no
        // prefix. An empty zone on a later page keeps the prefix, as in "P2-". Lines are joined
        // without a trailing line break.
        const std::vector<DimEntry> list{entry("Φ10", 0, "B2"), entry("R5", 2, "B2"), entry("M8", 1, "")};
        QCOMPARE(ResultTable::format_copy_zones(list), QStringLiteral("B2\nP3-B2\nP2-"));
        QCOMPARE(ResultTable::format_copy_dimensions(list), QStringLiteral("Φ10\nR5\nM8"));
        ResultTable table;
        table.set_entries(list);
        QCOMPARE(cell(table, 1, ResultTable::COL_ZONE), QStringLiteral("P3-B2"));
        QCOMPARE(cell(table, 0, ResultTable::COL_ZONE), QStringLiteral("B2"));
    }

    // Catches: selection signal emitted by select_rows, out-of-range rows kept.
    void select_rows_is_silent_and_filters() {
        std::vector<DimEntry> list;
        for (int i = 0; i < 7; ++i) {
            list.push_back(entry("T" + std::to_string(i)));
        }
        auto table = shown_table(list);
        QCOMPARE(table->row_count(), 10);
        QSignalSpy selected(table.get(), &ResultTable::entry_selected);
        // The result is sorted, the repeated 2 is merged and 99 is dropped. Row 7 is the first
        // padding row after seven data rows, which shows that padding can be selected.
        table->select_rows({7, 2, 2, 99});
        QCOMPARE(table->selected_rows(), (std::vector<int>{2, 7}));
        QCOMPARE(selected.count(), 0);
        table->select_rows({});
        QVERIFY(table->selected_rows().empty());
    }

    // Catches: the signal naming a row without box when one with box is selected.
    void user_selection_reports_first_row_with_text_and_box() {
        auto table = shown_table({entry("A", 0, "", {0, 0, 0, 0}), entry("B"), entry("C")});
        QSignalSpy selected(table.get(), &ResultTable::entry_selected);
        // The only selected row has no box, so the signal falls back to that row.
        QTest::mouseClick(table->grid()->viewport(), Qt::LeftButton, {}, text_cell_center(*table, 0));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().at(0).toInt(), 0);
        // The shift click extends the selection to rows 0 to 2. Row 0 is now passed over in favour
        // of row 1, the first with a box, and one click still gives one signal.
        QTest::mouseClick(table->grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          text_cell_center(*table, 2));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().at(0).toInt(), 1);
    }

    // Catches: deleting blank padding rows, or deleting inside the table itself.
    void delete_key_reports_rows_without_removing() {
        auto table = shown_table({entry("A"), entry("B")});
        QSignalSpy deleted(table.get(), &ResultTable::entry_deleted);
        table->select_rows({3, 4});
        table->grid()->setFocus();
        QTest::keyClick(table->grid(), Qt::Key_Delete);
        QCOMPARE(deleted.count(), 0);
        // Row 1 holds data and row 3 is padding, so a single signal names row 1 alone. The row
        // count stays at five: whoever receives the signal has to remove the rows.
        table->select_rows({1, 3});
        QTest::keyClick(table->grid(), Qt::Key_Backspace);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.takeFirst().at(0).value<std::vector<int>>(), std::vector<int>{1});
        QCOMPARE(table->row_count(), 5);
    }

    // Catches: an inserted row typed into staying "inserted", or blank edits accepted.
    void double_click_edit_rules() {
        auto table = shown_table({entry("A"), entry("B")});
        table->insert_empty_row(1);
        QSignalSpy begin(table.get(), &ResultTable::entry_edit_begin);
        QSignalSpy changed(table.get(), &ResultTable::entry_text_changed);

        // A padding row with blank text does not open an editor.
        double_click_text_cell(*table, 4);
        QCOMPARE(begin.count(), 0);

        // Typing into the inserted row makes it a data row.
        double_click_text_cell(*table, 1);
        QCOMPARE(begin.count(), 1);
        QCOMPARE(begin.takeFirst().at(0).toInt(), 1);
        // The editor is found through the keyboard focus, which it takes when it opens. The null
        // check stops the test before keys are sent to nothing.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QTest::keyClicks(editor, QStringLiteral("  M6×1  "));
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits with QTRY because Qt's item delegate commits the text through the event loop after
        // Enter, not during the key press. The signal carries the trimmed text.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("M6×1"));
        QVERIFY(table->slot_at(1)->kind == SlotKind::Data);
        QCOMPARE(table->entries().size(), size_t(3));
        QCOMPARE(cell(*table, 2, ResultTable::COL_SEQ), QStringLiteral("3"));

        // The same text again emits nothing.
        double_click_text_cell(*table, 0);
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("A "));
        QTest::keyClick(editor, Qt::Key_Return);
        // "A " is trimmed to the old text. The pause gives a wrong signal time to arrive; checked
        // at once, the count would be right even if one were still on its way.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 1);

        // Only blanks: the warning, and the old text stays.
        QString warning;
        // Armed before the edit, since the message box blocks until this closes it. The title is
        // recorded along with the text so both are compared in one go.
        on_next_modal([&warning](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                warning = box->windowTitle() + "|" + box->text();
            }
        });
        double_click_text_cell(*table, 2);
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("   "));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(warning, QStringLiteral("提示|输出内容不能为空"));
        QCOMPARE(changed.count(), 1);
        // The stored entry and the grid cell hold the text separately, so both are checked:
        // refusing the edit must also put the old text back on screen.
        QCOMPARE(table->slot_at(2)->entry.text, std::string("B"));
        QCOMPARE(cell(*table, 2, ResultTable::COL_TEXT), QStringLiteral("B"));
    }

    // Catches: "insert below" on padding inserting among the padding rows.
    void context_menu_insert_below_padding_goes_after_last_data_row() {
        auto table = shown_table({entry("A"), entry("B")});
        QSignalSpy selected(table.get(), &ResultTable::entry_selected);
        QSignalSpy inserted(table.get(), &ResultTable::empty_row_inserted);
        choose_in_next_menu(QStringLiteral("在下方插入空行"));
        // Row 4 is the last padding row, yet the new row lands at index 2, right after "B". The
        // new row is selected, and here entry_selected is emitted, unlike with a direct
        // select_rows call.
        open_context_menu(*table, 4);
        QCOMPARE(kinds(*table),
                 (std::vector<std::string>{"data", "data", "inserted", "padding", "padding", "padding"}));
        QCOMPARE(table->selected_rows(), std::vector<int>{2});
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 2);
        QCOMPARE(inserted.count(), 1);

        // Below the rows: the reference is the first padding row.
        choose_in_next_menu(QStringLiteral("在上方插入空行"));
        open_context_menu(*table, -1);
        QVERIFY(table->slot_at(3)->kind == SlotKind::Inserted);
    }

    // Catches: "定位尺寸" offered for rows without box or for several rows.
    void context_menu_locate_needs_one_row_with_box() {
        auto table = shown_table({entry("A"), entry("B", 0, "", {0, 0, 0, 0})});
        QSignalSpy locate(table.get(), &ResultTable::entry_locate_requested);
        QStringList enabled;
        table->select_rows({1});
        choose_in_next_menu(QString(), &enabled);
        open_context_menu(*table, 1);
        QVERIFY(!enabled.contains(QStringLiteral("定位尺寸")));
        // Proves that the menu opened and its entries were read. With an empty list the check
        // before it would pass without showing anything.
        QVERIFY(enabled.contains(QStringLiteral("删除选中行")));

        table->select_rows({0});
        choose_in_next_menu(QStringLiteral("定位尺寸"));
        open_context_menu(*table, 0);
        QCOMPARE(locate.count(), 1);
        QCOMPARE(locate.at(0).at(0).toInt(), 0);
    }

    // Catches: buttons that never stack in a narrow panel.
    void footer_stacks_buttons_when_narrow() {
        auto table = shown_table({entry("A")});
        QVERIFY(!table->footer_vertical());
        const int row_y = table->copy_dimensions_button()->y();
        QCOMPARE(table->export_button()->y(), row_y);
        QCOMPARE(table->copy_dimensions_button()->height(), ResultTable::FOOTER_BUTTON_HEIGHT);
        // An explicit minimum takes the place of the one from the layout, which could otherwise
        // stop the window from shrinking to 140.
        table->setMinimumWidth(140); // as the main window does
        table->resize(140, 600);
        QTRY_COMPARE(table->width(), 140);
        // Stacking follows from resize and layout events, so the checks wait for the event loop to
        // deliver them.
        QTRY_VERIFY(table->footer_vertical());
        QTRY_VERIFY(table->export_button()->y() > table->copy_zones_button()->y());
        QVERIFY(table->copy_zones_button()->y() > table->copy_dimensions_button()->y());

        QSignalSpy exports(table.get(), &ResultTable::export_dimensions_requested);
        table->set_export_enabled(false);
        QTest::mouseClick(table->export_button(), Qt::LeftButton);
        QCOMPARE(exports.count(), 0);
        table->set_export_enabled(true);
        QTest::mouseClick(table->export_button(), Qt::LeftButton);
        QCOMPARE(exports.count(), 1);
    }

    // Catches: short toasts hidden before 800 ms, kind property not set.
    void toast_stays_at_least_800_ms() {
        auto table = shown_table({});
        QElapsedTimer clock;
        clock.start();
        // The requested 300 ms are raised to the minimum of 800. Still visible after 500 ms shows
        // the raise, and the bound of 790 further down leaves a little slack for the timer.
        table->show_toast(QStringLiteral("✓ 已复制 2 条尺寸"), QStringLiteral("warn"), 300);
        QVERIFY(table->toast_label()->isVisible());
        QCOMPARE(table->toast_label()->property("toastKind").toString(), QStringLiteral("warn"));
        QTest::qWait(500);
        QVERIFY(table->toast_label()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!table->toast_label()->isVisible(), 2000);
        QVERIFY(clock.elapsed() >= 790);

        // A new toast replaces the old one and restarts the timer.
        table->show_toast(QStringLiteral("a"), QStringLiteral("info"), 900);
        QTest::qWait(600);
        table->show_toast(QStringLiteral("b"), QStringLiteral("success"), 900);
        // Now 1200 ms have passed since "a", whose 900 ms would be over, but only 600 since "b". A
        // timer that was not restarted would have hidden the label.
        QTest::qWait(600);
        QVERIFY(table->toast_label()->isVisible());
        QCOMPARE(table->toast_label()->text(), QStringLiteral("b"));
    }

    // Catches: restored rows landing at shifted indices.
    void deleted_scattered_rows_come_back_in_place() {
        ResultTable table;
        table.set_entries({entry("a"), entry("X1"), entry("b"), entry("X3"), entry("c")});
        // Captured before the removal, while the indices still fit. The records come back in
        // ascending order without the repeat, whatever the order asked for.
        const auto items = table.capture_slots_for_delete({3, 1, 1, 6});
        QCOMPARE(items.size(), size_t(2)); // padding row 6 skipped
        QCOMPARE(items[0].index(), 1);
        table.remove_rows({1, 3});
        QCOMPARE(texts(table), (std::vector<std::string>{"a", "b", "c", "", "", ""}));
        // Ascending order matters: into a, b, c first X1 goes to 1, then X3 to 3. The other way
        // round, X3 at 3 would land after c, and X1 would then push it to row 4.
        table.restore_deleted_rows(items);
        QCOMPARE(texts(table), (std::vector<std::string>{"a", "X1", "b", "X3", "c", "", "", ""}));
    }

    // Catches: rows at the end restored after the padding.
    void deleted_last_rows_come_back_before_padding() {
        ResultTable table;
        table.set_entries({entry("a"), entry("b"), entry("c")});
        const auto items = table.capture_slots_for_delete({1, 2});
        table.remove_rows({1, 2});
        // After the removal, row 1 is the first padding row. The restored rows go in at 1 and 2
        // and push the padding down, and its count stays at three.
        table.restore_deleted_rows(items);
        QCOMPARE(texts(table), (std::vector<std::string>{"a", "b", "c", "", "", ""}));
        QCOMPARE(kinds(table),
                 (std::vector<std::string>{"data", "data", "data", "padding", "padding", "padding"}));
    }

    // Catches: undo of a multi-row box that depends on item order, or that removes
    // the filled inserted row instead of emptying it.
    void revert_add_of_filled_and_appended_rows() {
        ResultTable table;
        table.set_entries({entry("a"), entry("b")});
        table.insert_empty_row(2); // a, b, ins
        // A copy taken while the row is still blank. Stored in the record, it tells the undo to
        // put this state back; a record with nullopt stands for an appended row, which the undo
        // removes.
        const EntrySlot prior = *table.slot_at(2);
        std::vector<RowRevertItem> items;
        const BoxTarget target = table.resolve_box_target();
        QCOMPARE(target.index, 2);
        items.emplace_back(table.assign_box_entry(target.index, entry("x"), true), prior);
        items.emplace_back(table.fill_inserted_empty_or_append(entry("y"), 2), std::nullopt);
        items.emplace_back(table.fill_inserted_empty_or_append(entry("z"), 3), std::nullopt);
        QCOMPARE(texts(table), (std::vector<std::string>{"a", "b", "x", "y", "z", "", "", ""}));
        // The records name rows 3, 2 and 4 in that order on purpose. Removing row 3 first and then
        // row 4 by plain index would miss "z", which has moved up to 3, so the table must not
        // depend on the order given.
        const UndoAction action = UndoAction::revert_add({items[1], items[0], items[2]});
        QVERIFY(action.is_revert_add());
        table.revert_added_rows(action.revert_items());
        QCOMPARE(texts(table), (std::vector<std::string>{"a", "b", "", "", "", ""}));
        QCOMPARE(kinds(table),
                 (std::vector<std::string>{"data", "data", "inserted", "padding", "padding", "padding"}));
    }

    // Catches: records sharing state with the table.
    void records_hold_deep_copies() {
        ResultTable table;
        table.set_entries({entry("a")});
        const TableSnapshot snapshot = table.capture_snapshot();
        const auto restore = table.capture_slots_for_delete({0});
        // entry_at gives access to the stored entry itself, so this changes the table directly.
        // Both records must still read "a".
        table.entry_at(0)->text = "changed";
        QCOMPARE(snapshot.rows()[0].entry.text, std::string("a"));
        QCOMPARE(restore[0].slot().entry.text, std::string("a"));
        // The snapshot was taken with three padding rows, but restoring it yields one: the current
        // padding setting applies, not the one at the time of the snapshot.
        table.set_padding_rows(1);
        table.restore_snapshot(snapshot);
        QCOMPARE(texts(table), (std::vector<std::string>{"a", ""}));
    }
};

// Creates the QApplication that widgets need and runs the test slots. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ResultTableTest)
#include "result_table_test.moc"
