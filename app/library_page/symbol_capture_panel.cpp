// SymbolCapturePanel: layout and style, the waiting and selection states, the
// append hint, validation, keys, dragging by the header and clamping.
#include "app/library_page/symbol_capture_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/widgets/engineering_font.h"
#include "app/widgets/feedback.h"
#include "core/common/program_folders.h"
#include "core/extraction/output_suggestion.h"
#include "core/symbols/sample_writing.h"

namespace kestrona {
namespace {

// Drives a draggable panel in which the user names a boxed area of a PDF page as a symbol sample.
// begin_capture sets the mode and shows the waiting state, load_selection fills the panel from a
// document and a box, and try_confirm validates once more before it emits confirmed; saving is
// left to the receiver. The mode, target, document pointer and box are the shared state, and
// append mode locks the fields to the target's values. The document is held as a plain pointer, so
// has_selection must be asked before it is read.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Every rule names the panel's own widgets: the panel is the parent of the message
// boxes it raises, and an unnamed rule would restyle their buttons and texts too.
// Heights are fixed in code (ROW_HEIGHT); a style-sheet height would count without
// padding and border.
QString panel_style() {
    // QString::arg replaces every occurrence of the marker, so this one value fills both %1
    // places, in the label rule and in the line-edit rule.
    const QString family = engineering_font_family_css();
    return QStringLiteral(
               "QFrame#symbolCapturePanel { background-color: #f8f8f8; border: 1px solid #666; "
               "border-radius: 4px; }"
               "QLabel#lblHandle, QLabel#lblMeta, QLabel#lblPreview, QLabel#lblAppend, QLabel#lblName,"
               " QLabel#lblOutput { %1 }"
               "QLabel#lblHandle { color: #333; padding: 0px 4px; font-weight: bold; font-size: 15px; }"
               "QLabel#lblMeta, QLabel#lblAppend { font-size: 13px; color: #555; }"
               "QLabel#lblName, QLabel#lblOutput { font-size: 13px; color: #333; }"
               "QLabel#lblPreview { background-color: #eee; border: 1px solid #ccc; border-radius: 2px; "
               "color: #888; }"
               "QLineEdit#editName, QLineEdit#editOutput { %1 font-size: 15px; padding: 2px 6px; }"
               "QPushButton#btnOk, QPushButton#btnCancel, QPushButton#btnReselect { font-size: 15px;"
               " padding: 0px 8px; }"
               "QPushButton#btnOk { color: #0a7a0a; background-color: #eef8ee; border: 1px solid #6a6; "
               "font-weight: bold; padding: 0px 4px; min-width: 36px; }"
               "QPushButton#btnOk:disabled { color: #9ab89a; background-color: #f3f6f3; border-color: "
               "#bcd0bc; }"
               "QPushButton#btnCancel { color: #a30a0a; background-color: #fff0f0; border: 1px solid #c88;"
               " font-weight: bold; padding: 0px 4px; min-width: 36px; }"
               "QPushButton#btnReselect { color: #333; background-color: #f0f0f0; border: 1px solid #aaa; }")
        .arg(family);
}

QImage to_qimage(const pdf::RgbImage& image) {
    QImage out(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_RGB888);
    // The QImage above only wraps the caller's pixel buffer. The deep copy lets the result outlive
    // it.
    return out.copy();
}

// Looks the output up in a configuration loaded anew on each call, which happens on edits of
// either field as well as in validate. An empty output returns before any loading.
std::optional<SymbolConfigEntry> existing_row(const QString& output) {
    if (output.isEmpty()) {
        return std::nullopt;
    }
    try {
        return find_symbol_entry(load_library_config(symbol_library_dir()), output.toStdString());
    } catch (const std::exception&) {
        return std::nullopt; // an unreadable configuration has no rows to clash with
    }
}

} // namespace

SymbolCapturePanel::SymbolCapturePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("symbolCapturePanel"));
    // Without a cursor of its own a child widget shows the one of its parent.
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    build_ui();
    // An explicit hide also keeps this child from appearing when its parent is shown; show_waiting
    // and load_selection bring it up.
    hide();
}

void SymbolCapturePanel::build_ui() {
    setStyleSheet(panel_style());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN);
    layout->setSpacing(SPACING);

    header_row_ = new QWidget(this);
    header_row_->setCursor(Qt::OpenHandCursor);
    header_row_->installEventFilter(this);
    auto* header = new QHBoxLayout(header_row_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(SPACING);
    lbl_handle_ = new QLabel(QStringLiteral("符号"), header_row_);
    lbl_handle_->setObjectName(QStringLiteral("lblHandle"));
    lbl_handle_->setAlignment(Qt::AlignCenter);
    lbl_handle_->setMinimumWidth(BUTTON_MIN_WIDTH);
    QFont handle_font = engineering_font(FONT_PX);
    handle_font.setBold(true);
    lbl_handle_->setFont(handle_font);
    // Lets the mouse events go straight to header_row_, where the event filter looks for drags.
    lbl_handle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_meta_ = new QLabel(QString::fromUtf8(WAITING_TEXT), header_row_);
    lbl_meta_->setObjectName(QStringLiteral("lblMeta"));
    lbl_meta_->setWordWrap(true);
    lbl_meta_->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(lbl_handle_);
    header->addWidget(lbl_meta_, 1);
    layout->addWidget(header_row_);

    lbl_preview_ = new QLabel(QString::fromUtf8(EMPTY_PREVIEW_TEXT), this);
    lbl_preview_->setObjectName(QStringLiteral("lblPreview"));
    lbl_preview_->setAlignment(Qt::AlignCenter);
    lbl_preview_->setMinimumHeight(PREVIEW_HEIGHT);
    layout->addWidget(lbl_preview_);

    auto* form = new QFormLayout;
    form->setSpacing(SPACING);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto field = [this](const char* object_name, const QString& placeholder) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(object_name));
        edit->setPlaceholderText(placeholder);
        edit->setFont(engineering_font(FONT_PX));
        edit->setFixedHeight(ROW_HEIGHT);
        edit->setMinimumWidth(FIELD_MIN_WIDTH);
        edit->setCursor(Qt::IBeamCursor);
        return edit;
    };
    edit_name_ = field("editName", QStringLiteral("样本文件夹名，如：直径"));
    edit_output_ = field("editOutput", QStringLiteral("识别输出字符，如：φ"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto form_label = [this](const QString& text, const char* object_name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(object_name));
        label->setFixedHeight(ROW_HEIGHT); // centred beside the 32 px fields
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    form->addRow(form_label(QStringLiteral("名称"), "lblName"), edit_name_);
    form->addRow(form_label(QStringLiteral("输出"), "lblOutput"), edit_output_);
    layout->addLayout(form);
    // textEdited fires for typing but not for setText, so code that fills the output field has to
    // call update_append_hint itself, as load_selection does.
    connect(edit_name_, &QLineEdit::textEdited, this, &SymbolCapturePanel::update_append_hint);
    connect(edit_output_, &QLineEdit::textEdited, this, &SymbolCapturePanel::update_append_hint);

    lbl_append_ = new QLabel(this);
    lbl_append_->setObjectName(QStringLiteral("lblAppend"));
    lbl_append_->setWordWrap(true);
    lbl_append_->hide();
    layout->addWidget(lbl_append_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(SPACING);
    buttons->addStretch(1);
    const auto button = [this, buttons](const QString& text, const char* object_name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(object_name));
        b->setFixedHeight(ROW_HEIGHT);
        b->setCursor(Qt::PointingHandCursor);
        // Keeps a surrounding dialog from turning Enter into a click on this button; keyPressEvent
        // decides what Enter does.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btn_reselect_ = button(QStringLiteral("重选"), "btnReselect");
    btn_cancel_ = button(QStringLiteral("✕"), "btnCancel");
    btn_ok_ = button(QStringLiteral("✓"), "btnOk");
    btn_ok_->setEnabled(false);
    layout->addLayout(buttons);

    connect(btn_ok_, &QPushButton::clicked, this, &SymbolCapturePanel::try_confirm);
    connect(btn_cancel_, &QPushButton::clicked, this, &SymbolCapturePanel::cancel);
    connect(btn_reselect_, &QPushButton::clicked, this, &SymbolCapturePanel::reselect_requested);
}

// Both parts are needed: callers dereference target_ after a true result. The mode "append"
// without a target is treated as a new symbol.
bool SymbolCapturePanel::is_append_mode() const {
    return mode_ == "append" && target_.has_value();
}

void SymbolCapturePanel::begin_capture(const std::string& mode,
                                       const std::optional<SymbolConfigEntry>& target) {
    mode_ = mode;
    // Normalised once here, so the field texts, the hint and validate all read the same form of
    // the entry.
    target_ = target ? std::optional(normalize_symbol_entry(*target)) : std::nullopt;
    show_waiting();
}

// With the pointer and the box gone has_selection is false. page_index_ may keep its old value,
// because validate reads it only after that test.
void SymbolCapturePanel::clear_selection() {
    document_ = nullptr;
    box_.reset();
    preview_ = QImage();
}

void SymbolCapturePanel::show_fields_for_mode() {
    const bool append = is_append_mode();
    if (append) {
        // A target without a name is shown under its folder.
        edit_name_->setText(q(target_->name.empty() ? target_->folder : target_->name));
        edit_output_->setText(q(target_->char_));
        lbl_append_->setText(QStringLiteral("追加到 %1/").arg(q(target_->folder)));
        lbl_append_->show();
    }
    // Set in both modes, so that a new symbol started after an append gets its fields unlocked
    // again.
    edit_name_->setReadOnly(append);
    edit_output_->setReadOnly(append);
}

void SymbolCapturePanel::show_waiting() {
    clear_selection();
    const bool append = is_append_mode();
    lbl_handle_->setText(append ? QStringLiteral("样本") : QStringLiteral("符号"));
    // A new symbol must not inherit texts or the hint from the previous capture; in append mode
    // show_fields_for_mode overwrites them anyway.
    if (!append) {
        edit_name_->clear();
        edit_output_->clear();
        lbl_append_->hide();
    }
    show_fields_for_mode();
    // Both values go into one arg call, so a "%2" inside the first value would not be taken for a
    // marker. The target is read only in the append branch.
    lbl_meta_->setText(
        append ? QStringLiteral("为「%1」框选样本（追加到 %2/）").arg(q(target_->char_), q(target_->folder))
               : QString::fromUtf8(WAITING_TEXT));
    update_preview_display();
    btn_reselect_->setEnabled(true);
    btn_cancel_->setEnabled(true);
    btn_ok_->setEnabled(false);
    recompute_size();
    show();
    raise();
}

// Shows the panel for a box that has been chosen. A null document leaves the line count at 0, and
// an exception from any of the three reading steps resets it to 0, so ✓ stays disabled even if the
// lines had already been counted.
void SymbolCapturePanel::load_selection(const pdf::Document* document, int page_index, const BBox& box,
                                        const std::optional<std::string>& charset, const QString&) {
    document_ = document;
    page_index_ = page_index;
    box_ = box;
    int lines = 0;
    preview_ = QImage();
    QString suggestion;
    if (document_ != nullptr) {
        try {
            lines = count_lines_in_bbox(*document_, page_index, box);
            // An empty result leaves preview_ null, and update_preview_display then shows the
            // placeholder text.
            if (auto image = render_lines_preview(*document_, page_index, box, PREVIEW_RENDER_PX)) {
                preview_ = to_qimage(*image);
            }
            if (!is_append_mode()) {
                suggestion = q(suggest_output_text(*document_, page_index, box, charset));
            }
        } catch (const std::exception&) {
            lines = 0; // a page that cannot be read offers nothing to capture
        }
    }
    lbl_meta_->setText(QStringLiteral("%1 条线段").arg(lines));
    update_preview_display();
    if (!is_append_mode()) {
        // Each load replaces the output text, even with an empty suggestion, but leaves a typed
        // name alone.
        edit_output_->setText(suggestion);
        update_append_hint();
    }
    show_fields_for_mode();
    btn_ok_->setEnabled(lines > 0);
    recompute_size();
    show();
    raise();
    // The fields are read-only in append mode, so the focus goes to ✓. Otherwise the suggestion is
    // selected and typing replaces it at once.
    if (is_append_mode()) {
        btn_ok_->setFocus();
    } else {
        edit_output_->setFocus();
        edit_output_->selectAll();
    }
}

// Compares pointers without dereferencing them: when document_source_ is set, the selection counts
// only while the source still returns the same document. Without a source, a pointer and a box are
// enough.
bool SymbolCapturePanel::has_selection() const {
    if (document_ == nullptr || !box_) {
        return false;
    }
    return !document_source_ || document_source_() == document_;
}

QString SymbolCapturePanel::symbol_name() const {
    return q(sanitize_symbol_folder_name(edit_name_->text().toStdString()));
}

QString SymbolCapturePanel::output_char() const {
    return edit_output_->text().trimmed();
}

// Returns the message of the first failed check, or nothing when all pass. The selection test has
// to come first, because the count below dereferences document_ and box_.
std::optional<QString> SymbolCapturePanel::validate() const {
    if (!has_selection()) {
        return QStringLiteral("请先框选符号区域。");
    }
    int lines = 0;
    try {
        // Counted afresh from the document, so the result does not rest on what load_selection
        // found. An exception counts as no lines.
        lines = count_lines_in_bbox(*document_, page_index_, *box_);
    } catch (const std::exception&) {
        lines = 0;
    }
    if (lines <= 0) {
        return QStringLiteral("框选区域内没有矢量线段，请重选。");
    }
    if (is_append_mode()) {
        // The name and output belong to the target in append mode, so its output is all that is
        // left to check.
        if (target_->char_.empty()) {
            return QStringLiteral("目标符号无效。");
        }
        return std::nullopt;
    }
    const QString output = output_char();
    if (output.isEmpty()) {
        return QStringLiteral("请填写输出内容。");
    }
    if (existing_row(output)) {
        return QStringLiteral("输出符号「%1」已存在，请使用「添加样本」。").arg(output);
    }
    // Tests the sanitised name, not the typed one, so input that leaves nothing usable as a folder
    // name is refused.
    if (symbol_name().isEmpty()) {
        return QStringLiteral("请填写有效的符号名称。");
    }
    return std::nullopt;
}

// A failed check leaves the panel open with its texts, so the user can correct them. Success only
// emits the signal; unlike cancel, it does not hide the panel.
void SymbolCapturePanel::try_confirm() {
    if (const auto message = validate()) {
        modal_warning(this, QStringLiteral("提示"), *message);
        return;
    }
    emit confirmed();
}

void SymbolCapturePanel::cancel() {
    emit cancelled();
    hide();
}

void SymbolCapturePanel::update_append_hint() {
    // In append mode the label holds the target folder set by show_fields_for_mode, which must
    // stay.
    if (is_append_mode()) {
        return;
    }
    const QString output = output_char();
    const auto row = existing_row(output);
    if (row && !row->folder.empty()) {
        lbl_append_->setText(QStringLiteral("「%1」已存在，将追加到 %2/").arg(output, q(row->folder)));
        lbl_append_->show();
    } else {
        lbl_append_->hide();
    }
    // Showing or hiding the hint changes the height needed, and the panel has a fixed size.
    recompute_size();
}

void SymbolCapturePanel::update_preview_display() {
    if (preview_.isNull()) {
        lbl_preview_->setPixmap(QPixmap());
        lbl_preview_->setText(QString::fromUtf8(EMPTY_PREVIEW_TEXT));
        return;
    }
    const QImage rgb = preview_.convertToFormat(QImage::Format_RGB888);
    // The room is 16 px narrower than the panel but at least 120 px: a panel width of 400 gives
    // 384. Scaling keeps the aspect ratio and also enlarges images smaller than the room.
    const QSize room(std::max(panel_width_ - 16, 120), PREVIEW_HEIGHT);
    lbl_preview_->setPixmap(
        QPixmap::fromImage(rgb.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Widths below MIN_PANEL_WIDTH are raised to it. A shown preview was scaled for the old width and
// has to be scaled again; the placeholder text needs no such step.
void SymbolCapturePanel::set_panel_width(int width) {
    panel_width_ = std::max(MIN_PANEL_WIDTH, width);
    recompute_size();
    if (has_selection()) {
        update_preview_display();
    }
}

void SymbolCapturePanel::recompute_size() {
    // The previous call fixed the size, so those limits are lifted before the layout is activated
    // and measured with the current texts.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    // Word-wrapped labels make the height depend on the width, so it is asked for panel_width_ and
    // not taken from the natural size.
    const int preferred = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(panel_width_)
                                                        : layout()->totalSizeHint().height();
    setFixedSize(panel_width_, std::max(preferred, MIN_PANEL_HEIGHT));
}

// The corners must be in the parent's coordinates, like pos(). Left and top are applied last and
// win when the panel does not fit: with a right edge of 300, a margin of 8 and a width of 320, x
// is first at most 292 - 320 = -28, then raised to 8 for a left edge of 0.
void SymbolCapturePanel::clamp_to_rect(const QPoint& top_left, const QPoint& bottom_right, int margin) {
    const int left = top_left.x() + margin;
    const int top = top_left.y() + margin;
    const int right = bottom_right.x() - margin;
    const int bottom = bottom_right.y() - margin;
    int x = std::min(pos().x(), right - width());
    int y = std::min(pos().y(), bottom - height());
    x = std::max(x, left);
    y = std::max(y, top);
    move(x, y);
}

bool SymbolCapturePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != header_row_) {
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            press_global_ = mouse->globalPosition().toPoint();
            press_pos_ = pos();
            header_row_->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
            // Measured in global coordinates from the press, because the header moves with the
            // panel and local positions would shift under the pointer.
            move(press_pos_ + (mouse->globalPosition().toPoint() - press_global_));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragging_ && mouse->button() == Qt::LeftButton) {
            end_drag();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// Ends the drag when the release reaches the panel itself and not the header row, so dragging_ is
// not left set in that case.
void SymbolCapturePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        end_drag();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// Shared by both release paths. A press and release without movement also ends here and counts as
// placed by hand.
void SymbolCapturePanel::end_drag() {
    dragging_ = false;
    manually_positioned_ = true;
    header_row_->setCursor(Qt::OpenHandCursor);
    emit manually_moved();
}

// QLineEdit passes Enter and Esc on to its parent, so keys pressed in the fields arrive here too.
void SymbolCapturePanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (btn_ok_->isEnabled()) {
            try_confirm();
        }
        // Accepted even while ✓ is disabled, so Enter does not travel on to the widget behind the
        // panel.
        event->accept();
        return;
    case Qt::Key_Escape:
        cancel();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

} // namespace kestrona
