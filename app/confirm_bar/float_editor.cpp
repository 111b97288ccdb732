// FloatEditor: layout, look, width rules, keys and dragging by the zone label.
#include "app/confirm_bar/float_editor.h"

#include "app/widgets/engineering_font.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace kestrona {

namespace {

// Runs a floating one-line confirm bar: a caller fills in a zone and a text, the user edits the
// text, and the outcome leaves as a signal, after which the bar hides itself. A change of the
// text, the tag or the extra button leads to update_width, which fixes the size and reports a
// changed width. An event filter on the zone label and the output field sends keys to the confirm
// and cancel handlers and mouse events to the drag handler.
const char* const PLACEHOLDER = "输出内容";
const int TEXT_EXTRA = 20; // room around the output text inside its field
const int ZONE_EXTRA = 10; // room around the zone text inside its label

QPushButton* make_button(QWidget* parent, const QString& text, const char* object_name, int width) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setFixedSize(width, FloatEditor::ROW_HEIGHT);
    button->setFocusPolicy(Qt::NoFocus); // the output field keeps the keyboard
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool is_enter_key(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

FloatEditor::FloatEditor(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("floatEditor"));
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_StyledBackground, true);
    // The widgets must exist before the lines below: the focus proxy and update_width both use
    // edit_out_.
    build_ui();
    // A click anywhere on the bar that is not a button (the zone label, the margins)
    // would otherwise hand the keyboard to the canvas behind it, and Enter / Esc
    // would stop reaching the output field: the bar takes click focus for the field.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(edit_out_);
    apply_style();
    update_width();
}

void FloatEditor::build_ui() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    layout->setSpacing(SPACING);

    const QFont text_font = engineering_font(TEXT_FONT_PX);

    lbl_zone_ = new QLabel(QStringLiteral("?"), this);
    lbl_zone_->setObjectName(QStringLiteral("lblZone"));
    lbl_zone_->setAlignment(Qt::AlignCenter);
    lbl_zone_->setFont(text_font);
    lbl_zone_->setCursor(Qt::OpenHandCursor);
    lbl_zone_->setFocusPolicy(Qt::NoFocus);
    lbl_zone_->installEventFilter(this);

    edit_out_ = new QLineEdit(this);
    edit_out_->setObjectName(QStringLiteral("editOut"));
    edit_out_->setPlaceholderText(QString::fromUtf8(PLACEHOLDER));
    edit_out_->setFont(text_font);
    edit_out_->setFixedHeight(ROW_HEIGHT);
    edit_out_->installEventFilter(this);
    // textChanged fires for setText as well as for typing, so the width follows both.
    connect(edit_out_, &QLineEdit::textChanged, this, [this] { update_width(); });

    btn_cancel_ = make_button(this, QStringLiteral("✕"), "btnCancel", BUTTON_WIDTH);
    btn_ok_multi_ = make_button(this, QStringLiteral("✓✓"), "btnOkMulti", MULTI_BUTTON_WIDTH);
    btn_ok_multi_->setToolTip(QStringLiteral("多集合默认：每个集合单独写入表格一行（各带边界框）"));
    // Hidden to match the initial multi_visible_, the flag preferred_width goes by.
    btn_ok_multi_->setVisible(false);
    btn_ok_ = make_button(this, QStringLiteral("✓"), "btnOk", BUTTON_WIDTH);
    btn_ok_->setToolTip(QStringLiteral("合并为一条尺寸写入表格一行"));

    connect(btn_cancel_, &QPushButton::clicked, this, &FloatEditor::do_cancel);
    connect(btn_ok_multi_, &QPushButton::clicked, this, &FloatEditor::do_confirm_multi);
    connect(btn_ok_, &QPushButton::clicked, this, &FloatEditor::do_confirm);

    lbl_image_tag_ = new QLabel(QStringLiteral("图像识别"), this);
    lbl_image_tag_->setObjectName(QStringLiteral("lblImageTag"));
    lbl_image_tag_->setToolTip(QStringLiteral("框内没有文字层，文字是从图像中识别的，请仔细核对"));
    lbl_image_tag_->setFocusPolicy(Qt::NoFocus);
    lbl_image_tag_->setVisible(false);

    layout->addWidget(lbl_zone_, 0, Qt::AlignVCenter);
    layout->addWidget(lbl_image_tag_, 0, Qt::AlignVCenter);
    layout->addWidget(edit_out_, 1, Qt::AlignVCenter);
    layout->addWidget(btn_cancel_, 0, Qt::AlignVCenter);
    layout->addWidget(btn_ok_multi_, 0, Qt::AlignVCenter);
    layout->addWidget(btn_ok_, 0, Qt::AlignVCenter);

    // Keep the buttons clickable when the bar is narrow.
    btn_cancel_->raise();
    btn_ok_multi_->raise();
    btn_ok_->raise();
}

void FloatEditor::apply_style() {
    const QString family = engineering_font_family_css();
    const QString text_px = QString::number(TEXT_FONT_PX);
    const QString button_px = QString::number(BUTTON_FONT_PX);
    QString css;
    css += QStringLiteral("QFrame#floatEditor { background-color: #f8f8f8; border: 1px solid #888;"
                          " border-radius: 4px; }");
    // Heights are fixed in code (ROW_HEIGHT): a style-sheet height would count
    // without padding and border.
    css += QStringLiteral("QPushButton#btnOk, QPushButton#btnOkMulti, QPushButton#btnCancel {"
                          " padding: 0px; font-size: %1px; font-weight: bold; border-radius: 3px; }")
               .arg(button_px);
    css += QStringLiteral(
        "QPushButton#btnOk { color: #0a7a0a; border: 1px solid #6a6; background-color: #eef8ee; }"
        "QPushButton#btnOk:hover { background-color: #dcf0dc; }");
    css += QStringLiteral("QPushButton#btnOkMulti { color: #0a5a7a; border: 1px solid #6aa;"
                          " background-color: #eef6f8; }"
                          "QPushButton#btnOkMulti:hover { background-color: #dcecf2; }");
    css += QStringLiteral("QPushButton#btnCancel { color: #a30a0a; border: 1px solid #c88;"
                          " background-color: #fff0f0; }"
                          "QPushButton#btnCancel:hover { background-color: #fbdede; }");
    // The family text stands directly before another property, so engineering_font_family_css has
    // to deliver a complete declaration with its closing semicolon.
    css += QStringLiteral("QLabel#lblZone { %1 font-size: %2px; font-weight: bold; color: #333;"
                          " padding: 0px 1px 0px 1px; margin: 0px; border: none; background: transparent; }")
               .arg(family, text_px);
    css += QStringLiteral("QLabel#lblImageTag { font-size: 11px; color: #c2410c; background-color: #ffedd5;"
                          " border: 1px solid #fdba74; border-radius: 3px; padding: 0px 3px; }");
    // The bar lives on the canvas, whose grey background would otherwise reach the
    // field (and the tooltips of the buttons): they carry their own colours.
    css += QStringLiteral("QLineEdit#editOut { %1 font-size: %2px; padding: 2px 4px 2px 4px;"
                          " color: #1d2735; background-color: #ffffff; border: 1px solid #b4bcc8;"
                          " border-radius: 3px; selection-color: #ffffff;"
                          " selection-background-color: #2463b5; }"
                          "QLineEdit#editOut:focus { border-color: #2463b5; }")
               .arg(family, text_px);
    css += QStringLiteral("QToolTip { color: #263040; background-color: #ffffff; border: 1px solid #c3cad5;"
                          " padding: 4px 6px; }");
    setStyleSheet(css);
}

void FloatEditor::set_content(const QString& zone, const QString& default_text) {
    lbl_zone_->setText(zone);
    edit_out_->setText(default_text);
    // setText emits textChanged only when the text differs, so this call is needed when just the
    // zone has changed.
    update_width();
}

QString FloatEditor::current_text() const {
    return edit_out_->text().trimmed();
}

void FloatEditor::set_multi_confirm_visible(bool visible) {
    // The flag is kept apart from the button because isVisible is false for a child of a hidden
    // bar; measuring by it would leave out the ✓✓ button before the bar is shown.
    multi_visible_ = visible;
    btn_ok_multi_->setVisible(visible);
    update_width();
}

void FloatEditor::set_image_reading_tag(bool shown) {
    image_tag_shown_ = shown;
    lbl_image_tag_->setVisible(shown);
    update_width();
}

// Only clears the flag; the bar stays where it is, and the next finished drag sets the flag again.
void FloatEditor::reset_manual_position() {
    moved_by_hand_ = false;
}

// Adds the measured output text to the width of everything else in the row and clamps the sum. An
// empty text is measured as the placeholder, so the hint has room.
int FloatEditor::preferred_width() const {
    const QString text = edit_out_->text();
    const QString measured_text = text.isEmpty() ? QString::fromUtf8(PLACEHOLDER) : text;
    const int text_width = edit_out_->fontMetrics().horizontalAdvance(measured_text) + TEXT_EXTRA;

    const QString zone = lbl_zone_->text().isEmpty() ? QStringLiteral("?") : lbl_zone_->text();
    const int zone_width = lbl_zone_->fontMetrics().horizontalAdvance(zone) + ZONE_EXTRA;

    const int multi_width = multi_visible_ ? MULTI_BUTTON_WIDTH : 0;
    const int multi_gap = multi_visible_ ? SPACING : 0;
    const int tag_width = image_tag_shown_ ? lbl_image_tag_->sizeHint().width() + SPACING : 0;
    // Four widgets leave three gaps, so without ✓✓ and tag this is 2 * 4 + 2 * 34 + 3 * 2 = 82 px
    // plus the zone width. The ✓✓ button adds 40 + 2 = 42 px.
    const int fixed_part =
        2 * MARGIN + 2 * BUTTON_WIDTH + multi_width + 3 * SPACING + multi_gap + zone_width + tag_width;

    int maximum = MAX_WIDTH;
    if (const QWidget* parent = parentWidget(); parent != nullptr && parent->width() > 0) {
        // A parent 500 px wide gives a maximum of 488, one of 1000 px gives 780 and one of 200 px
        // gives 260. The lower bound matters: std::clamp below requires that maximum is not less
        // than MIN_WIDTH.
        maximum = std::clamp(parent->width() - PARENT_MARGIN, MIN_WIDTH, MAX_WIDTH);
    }
    return std::clamp(fixed_part + text_width, MIN_WIDTH, maximum);
}

void FloatEditor::update_width() {
    const QString zone = lbl_zone_->text().isEmpty() ? QStringLiteral("?") : lbl_zone_->text();
    // Reserves the same zone width that preferred_width counts, so a long output text cannot
    // squeeze the label once the bar has reached its maximum.
    lbl_zone_->setMinimumWidth(lbl_zone_->fontMetrics().horizontalAdvance(zone) + ZONE_EXTRA);
    const int width = preferred_width();
    // The limits are compared too, so a bar that already happens to have the right width still
    // gets pinned to it.
    if (width != this->width() || minimumWidth() != width || maximumWidth() != width) {
        // Must be read before setFixedWidth, which resizes the bar and would make the two widths
        // equal.
        const bool changed = width != this->width();
        setFixedWidth(width);
        setFixedHeight(ROW_HEIGHT + 2 * MARGIN);
        if (changed) {
            emit size_changed();
        }
    }
}

void FloatEditor::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    update_width(); // the parent may have been resized while the bar was hidden
}

// The signal goes out before hide, as in the two handlers below. A directly connected slot
// therefore runs while the bar is still shown, and if it shows the bar again, the hide that
// follows undoes that.
void FloatEditor::do_confirm() {
    emit confirmed(current_text());
    hide();
}

// The signal carries no text, so edits made in the field do not travel with it.
void FloatEditor::do_confirm_multi() {
    emit confirmed_multi();
    hide();
}

void FloatEditor::do_cancel() {
    emit cancelled();
    hide();
}

// Shared by eventFilter and keyPressEvent; true means the key is used up. Enter takes the
// single-row path even while the ✓✓ button is visible.
bool FloatEditor::handle_key(QKeyEvent* event) {
    if (is_enter_key(event->key())) {
        do_confirm();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        do_cancel();
        return true;
    }
    return false;
}

void FloatEditor::keyPressEvent(QKeyEvent* event) {
    if (handle_key(event)) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool FloatEditor::handle_zone_mouse(QEvent* event) {
    // The cast relies on eventFilter, which passes only the four mouse event types to this method.
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates are needed because the label moves along with the bar, so positions local
    // to it would shift during the drag.
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            press_global_ = global;
            press_pos_ = pos();
            lbl_zone_->setCursor(Qt::ClosedHandCursor);
        }
        edit_out_->setFocus(Qt::MouseFocusReason); // dragging the bar keeps the keys in its field
        return true;
    case QEvent::MouseMove:
        if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
            // Pressed at global (500, 300) with the bar at (100, 40), a pointer now at (520, 290)
            // puts the bar at (120, 30).
            move(press_pos_ + (global - press_global_));
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (dragging_ && mouse->button() == Qt::LeftButton) {
            dragging_ = false;
            moved_by_hand_ = true;
            lbl_zone_->setCursor(Qt::OpenHandCursor);
            emit manually_moved();
        }
        return true;
    case QEvent::MouseButtonDblClick:
        // The second press of a double click arrives as this event, not as a press, so dragging_
        // stays false and the release after it does nothing.
        return true;
    default:
        return false;
    }
}

bool FloatEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbl_zone_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return handle_zone_mouse(event);
        default:
            break;
        }
    } else if (watched == edit_out_ && event->type() == QEvent::KeyPress) {
        // Filtering here lets Enter and Esc act before the line edit sees them; for other keys the
        // result is false and the field handles them as usual.
        return handle_key(static_cast<QKeyEvent*>(event));
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kestrona
