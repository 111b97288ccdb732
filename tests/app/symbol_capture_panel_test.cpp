// SymbolCapturePanel: the waiting and selection states in both modes, the output
// suggestion, the validation order, the append hint, keys, width, clamping,
// dragging by the header, room for the form and the look of its warning box.
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "app/library_page/symbol_capture_panel.h"
#include "core/pdf/document.h"
#include "core/symbols/library_config.h"
#include "settings_test_support.h"
#include "theme_test_support.h"

using namespace kestrona;
namespace fs = std::filesystem;

class SymbolCapturePanelTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    std::unique_ptr<pdf::Document> doc_;
    std::unique_ptr<QWidget> host_;
    SymbolCapturePanel* panel_ = nullptr;

    const SymbolConfigEntry diameter_{"φ", "直径", "直径", true, "template"};

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        set_program_dir_override(test::to_path(dir_.filePath("program")));
        const QString drawing = test::write_symbol_drawing(dir_.filePath("symbols.pdf"));
        doc_ = std::make_unique<pdf::Document>(pdf::Document::open(test::to_path(drawing)));
        save_library_config(symbol_library_dir(), LibraryConfig{{diameter_}});
        host_ = std::make_unique<QWidget>();
        host_->resize(900, 700);
        panel_ = new SymbolCapturePanel(host_.get());
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
    }

    // Catches: wrong texts or object names of the waiting state, ✓ enabled without
    // a selection, fields read-only in new mode, the panel not shown.
    void waiting_state_new_mode() {
        panel_->begin_capture("new", std::nullopt);
        QVERIFY(panel_->isVisible());
        QCOMPARE(panel_->objectName(), QStringLiteral("symbolCapturePanel"));
        QCOMPARE(panel_->header_label()->text(), QStringLiteral("符号"));
        QCOMPARE(panel_->header_label()->objectName(), QStringLiteral("lblHandle"));
        QCOMPARE(panel_->meta_label()->text(), QStringLiteral("请在 PDF 上框选符号区域"));
        QCOMPARE(panel_->preview_label()->text(), QStringLiteral("框选后显示符号矢量"));
        QCOMPARE(panel_->name_edit()->placeholderText(), QStringLiteral("样本文件夹名，如：直径"));
        QCOMPARE(panel_->output_edit()->placeholderText(), QStringLiteral("识别输出字符，如：φ"));
        QVERIFY(!panel_->name_edit()->isReadOnly());
        QVERIFY(!panel_->ok_button()->isEnabled());
        QVERIFY(panel_->cancel_button()->isEnabled());
        QVERIFY(panel_->reselect_button()->isEnabled());
        QVERIFY(panel_->append_label()->isHidden());
        QCOMPARE(panel_->width(), SymbolCapturePanel::INITIAL_PANEL_WIDTH);
        QVERIFY(panel_->height() >= SymbolCapturePanel::MIN_PANEL_HEIGHT);
        QCOMPARE(panel_->validate().value_or(""), QStringLiteral("请先框选符号区域。"));
    }

    // Catches: segments counted wrongly, a preview for a box without lines, ✓
    // enabled for it, and the output not prefilled with the box text.
    void selection_counts_previews_and_suggests() {
        panel_->begin_capture("new", std::nullopt);
        panel_->load_selection(doc_.get(), 0, test::bbox_of(test::TEXT_ONLY), std::nullopt);
        QCOMPARE(panel_->meta_label()->text(), QStringLiteral("0 条线段"));
        QCOMPARE(panel_->preview_label()->text(), QStringLiteral("框选后显示符号矢量"));
        QVERIFY(panel_->preview_image().isNull());
        QVERIFY(!panel_->ok_button()->isEnabled());
        QCOMPARE(panel_->output_char(), QStringLiteral("R5"));
        QCOMPARE(panel_->validate().value_or(""), QStringLiteral("框选区域内没有矢量线段，请重选。"));

        const BBox both{195, 85, 345, 125}; // the crossed square and the text
        panel_->load_selection(doc_.get(), 0, both, std::string("0123456789R"));
        QCOMPARE(panel_->meta_label()->text(), QStringLiteral("6 条线段"));
        QVERIFY(!panel_->preview_image().isNull());
        QVERIFY(!panel_->preview_label()->pixmap().isNull());
        QVERIFY(panel_->preview_label()->pixmap().height() <= SymbolCapturePanel::PREVIEW_HEIGHT);
        QVERIFY(panel_->ok_button()->isEnabled());
        QCOMPARE(panel_->output_char(), QStringLiteral("R5"));
        QTRY_VERIFY(panel_->output_edit()->hasFocus());
        QCOMPARE(panel_->output_edit()->selectedText(), QStringLiteral("R5"));
        QCOMPARE(*panel_->bbox(), both);
    }

    // Catches: the checks in the wrong order or with wrong texts, and the folder name
    // not sanitised.
    void validation_order() {
        panel_->begin_capture("new", std::nullopt);
        panel_->load_selection(doc_.get(), 0, test::bbox_of(test::SYMBOL_T), std::nullopt);
        panel_->output_edit()->setText("  ");
        QCOMPARE(panel_->validate().value_or(""), QStringLiteral("请填写输出内容。"));
        panel_->output_edit()->setText(" φ ");
        QCOMPARE(panel_->validate().value_or(""),
                 QStringLiteral("输出符号「φ」已存在，请使用「添加样本」。"));
        panel_->output_edit()->setText("⊥");
        panel_->name_edit()->setText(" :?* ");
        QCOMPARE(panel_->validate().value_or(""), QStringLiteral("请填写有效的符号名称。"));
        panel_->name_edit()->setText("垂直:度");
        QCOMPARE(panel_->symbol_name(), QStringLiteral("垂直度"));
        QVERIFY(!panel_->validate());
        SymbolConfigEntry blank = diameter_;
        blank.char_.clear();
        panel_->begin_capture("append", blank);
        panel_->load_selection(doc_.get(), 0, test::bbox_of(test::SYMBOL_T), std::nullopt);
        QCOMPARE(panel_->validate().value_or(""), QStringLiteral("目标符号无效。"));
    }

    // Catches: the hint not following edits, or shown for a text without a row.
    void append_hint_follows_the_output_text() {
        panel_->begin_capture("new", std::nullopt);
        panel_->output_edit()->setFocus();
        test::type_text(panel_->output_edit(), "φ");
        QVERIFY(panel_->append_label()->isVisible());
        QCOMPARE(panel_->append_label()->text(), QStringLiteral("「φ」已存在，将追加到 直径/"));
        QTest::keyClick(panel_->output_edit(), Qt::Key_Backspace);
        test::type_text(panel_->output_edit(), "⌀");
        QVERIFY(panel_->append_label()->isHidden());
    }

    // Catches: append mode with editable fields, wrong header or labels, focus not on
    // ✓, and Return not confirming.
    void append_mode_confirms_with_return() {
        QSignalSpy confirmed(panel_, &SymbolCapturePanel::confirmed);
        panel_->begin_capture("append", diameter_);
        QVERIFY(panel_->is_append_mode());
        QCOMPARE(panel_->header_label()->text(), QStringLiteral("样本"));
        QCOMPARE(panel_->meta_label()->text(), QStringLiteral("为「φ」框选样本（追加到 直径/）"));
        QCOMPARE(panel_->append_label()->text(), QStringLiteral("追加到 直径/"));
        QVERIFY(panel_->append_label()->isVisible());
        QCOMPARE(panel_->name_edit()->text(), QStringLiteral("直径"));
        QCOMPARE(panel_->output_edit()->text(), QStringLiteral("φ"));
        QVERIFY(panel_->name_edit()->isReadOnly() && panel_->output_edit()->isReadOnly());
        panel_->load_selection(doc_.get(), 0, test::bbox_of(test::SYMBOL_T), std::nullopt);
        QVERIFY(panel_->output_edit()->isReadOnly());
        QCOMPARE(panel_->output_edit()->text(), QStringLiteral("φ"));
        QTRY_VERIFY(panel_->ok_button()->hasFocus());
        QTest::keyClick(panel_->ok_button(), Qt::Key_Return);
        QCOMPARE(confirmed.size(), 1);
    }

    // Catches: ✓ confirming an invalid capture (it warns "提示" instead), and Escape
    // in a field not cancelling through the panel.
    void confirm_warns_and_escape_cancels() {
        panel_->begin_capture("new", std::nullopt);
        panel_->load_selection(doc_.get(), 0, test::bbox_of(test::SYMBOL_T), std::nullopt);
        panel_->output_edit()->setText("φ");
        QSignalSpy confirmed(panel_, &SymbolCapturePanel::confirmed);
        QSignalSpy cancelled(panel_, &SymbolCapturePanel::cancelled);
        {
            test::ModalBoxCatcher catcher;
            QTest::mouseClick(panel_->ok_button(), Qt::LeftButton);
            QCOMPARE(catcher.title, QStringLiteral("提示"));
            QCOMPARE(catcher.text, QStringLiteral("输出符号「φ」已存在，请使用「添加样本」。"));
        }
        QCOMPARE(confirmed.size(), 0);
        panel_->output_edit()->setFocus();
        QTest::keyClick(panel_->output_edit(), Qt::Key_Escape);
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(panel_->isHidden());
    }

    // Catches: the width floor, a height below 300, and clamping that lets the
    // panel leave the rectangle.
    void width_and_clamping() {
        panel_->begin_capture("new", std::nullopt);
        panel_->set_panel_width(100);
        QCOMPARE(panel_->width(), 180);
        QVERIFY(panel_->height() >= 300);
        panel_->set_panel_width(314);
        QCOMPARE(panel_->width(), 314);
        panel_->move(800, -40);
        panel_->clamp_to_rect(QPoint(0, 0), QPoint(900, 700));
        QCOMPARE(panel_->pos(), QPoint(900 - 7 - 314, 7));
        panel_->move(-50, 650);
        panel_->clamp_to_rect(QPoint(10, 20), QPoint(900, 700));
        QCOMPARE(panel_->pos(), QPoint(17, 700 - 7 - panel_->height()));
        panel_->clamp_to_rect(QPoint(0, 0), QPoint(100, 100)); // too small: top-left at the inset
        QCOMPARE(panel_->pos(), QPoint(7, 7));
    }

    // Catches: a cramped form: fields squeezed or taller than the 32 px row (a
    // style-sheet height on top of the fixed one), labels narrower than their text or
    // off the fields' middle, buttons narrower than their text, at the default and
    // the narrowest width, under the application's theme.
    void form_fields_and_labels_have_room() {
        const test::ThemeScope theme;
        QVERIFY(theme.loaded());
        panel_->begin_capture("new", std::nullopt);
        for (const int width :
             {SymbolCapturePanel::INITIAL_PANEL_WIDTH, SymbolCapturePanel::MIN_PANEL_WIDTH}) {
            panel_->set_panel_width(width);
            QApplication::processEvents();
            const QString at = QStringLiteral(" at width %1").arg(width);
            for (QLabel* label : panel_->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->wordWrap()) {
                    continue;
                }
                QVERIFY2(label->width() >= label->sizeHint().width() &&
                             label->height() >= label->sizeHint().height(),
                         qPrintable(label->text() + at));
            }
            for (QPushButton* button : panel_->findChildren<QPushButton*>()) {
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text() + at));
                QCOMPARE(button->height(), SymbolCapturePanel::ROW_HEIGHT);
            }
            for (QLineEdit* field : {panel_->name_edit(), panel_->output_edit()}) {
                QVERIFY2(field->width() >= 80, qPrintable(field->objectName() + at));
                QCOMPARE(field->height(), SymbolCapturePanel::ROW_HEIGHT);
                auto* label = qobject_cast<QLabel*>(panel_->findChild<QFormLayout*>()->labelForField(field));
                QVERIFY(label);
                QCOMPARE(label->geometry().center().y(), field->geometry().center().y());
            }
        }
        panel_->set_panel_width(SymbolCapturePanel::INITIAL_PANEL_WIDTH);
    }

    // Catches: the panel's own button style (bold, 15 px, a fixed height) reaching the
    // warning box the panel raises, whose OK button then shows in bold.
    void warning_box_keeps_the_normal_look() {
        panel_->begin_capture("new", std::nullopt);
        QStringList bold_buttons;
        int boxes = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            ++boxes;
            for (QAbstractButton* button : box->buttons()) {
                if (button->font().bold() || button->fontInfo().bold()) {
                    bold_buttons << button->text();
                }
            }
            box->done(QMessageBox::Ok);
        });
        poll.start(20);
        panel_->try_confirm(); // no selection: warns and returns
        QCOMPARE(boxes, 1);
        QVERIFY2(bold_buttons.isEmpty(), qPrintable(bold_buttons.join(QStringLiteral(", "))));
    }

    // Catches: the header not dragging the panel by the mouse's travel, the flag not
    // set, or manually_moved not emitted.
    void drag_by_the_header() {
        panel_->begin_capture("new", std::nullopt);
        panel_->move(300, 100);
        panel_->reset_manual_position();
        QSignalSpy moved(panel_, &SymbolCapturePanel::manually_moved);
        QWidget* header = panel_->header_row();
        const QPoint start(10, header->height() / 2);
        QTest::mousePress(header, Qt::LeftButton, {}, start);
        QCOMPARE(header->cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseMove(header, start + QPoint(-40, 25));
        QTest::mouseRelease(header, Qt::LeftButton, {}, start + QPoint(-40, 25));
        QCOMPARE(panel_->pos(), QPoint(260, 125));
        QCOMPARE(moved.size(), 1);
        QVERIFY(panel_->is_manually_positioned());
        QCOMPARE(header->cursor().shape(), Qt::OpenHandCursor);
        panel_->reset_manual_position();
        QVERIFY(!panel_->is_manually_positioned());
    }
};

QTEST_MAIN(SymbolCapturePanelTest)
#include "symbol_capture_panel_test.moc"
