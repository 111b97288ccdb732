// User feedback: the modal message boxes. Their button captions come from Qt's
// own translations, installed at start-up.
#include "app/widgets/feedback.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrona {

// Shows the modal message boxes and builds the texts of two toasts. The three notice boxes go
// through QMessageBox's static functions, while the question builds its own box because it needs
// an informative text and an explicit escape button. The toast texts are plain string building and
// touch no widget.
void modal_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void modal_warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void modal_info(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

bool modal_question(QWidget* parent, const QString& title, const QString& text,
                    const QString& informative_text, bool default_yes) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    if (!informative_text.isEmpty()) {
        box.setInformativeText(informative_text);
    }
    // Unless the caller asks for Yes, Enter answers No, so a stray key press does not confirm.
    box.setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

QString opened_pdf_toast_text(const QString& file_name, int entry_count) {
    QString text = QStringLiteral("✓ 已打开 ") + file_name;
    // A count of zero or less drops the second half; with 12 the text ends in "，已加载 12 条尺寸".
    if (entry_count > 0) {
        text += QStringLiteral("，已加载 ") + QString::number(entry_count) + QStringLiteral(" 条尺寸");
    }
    return text;
}

QString sidecar_hints_toast_text(const QStringList& hints) {
    return hints.join(QStringLiteral("；"));
}

} // namespace kestrona
