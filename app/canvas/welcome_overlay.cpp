// WelcomeOverlay: the centred card; its look comes from the style sheet.
#include "app/canvas/welcome_overlay.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrona {

namespace {

// Builds a widget with a fixed-width card centred in it, all in the constructor. The text labels
// come from one helper that gives each an object name for style-sheet rules to match. A click on
// the button is passed on as open_pdf_requested, so opening a document is left to whoever connects
// to that signal.
QLabel* centred_label(QWidget* parent, const QString& text, const char* object_name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

WelcomeOverlay::WelcomeOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcomeOverlay"));
    // A plain QWidget subclass does not paint a style-sheet background by itself; without this
    // attribute such a rule would have no effect.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // This stretch and the equal one after the card share the spare height, which keeps the card
    // vertically centred.
    outer->addStretch(1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("welcomeCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setFixedWidth(CARD_WIDTH);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(28, 28, 28, 24);
    inner->setSpacing(8);

    inner->addWidget(centred_label(card, QStringLiteral("图纸尺寸提取助手"), "welcomeTitle"));
    inner->addWidget(
        centred_label(card, QStringLiteral("框选识别 · 表格汇总 · 复制 / 导出 Excel"), "welcomeSubtitle"));
    inner->addSpacing(8);

    open_button_ = new QPushButton(QStringLiteral("打开 PDF"), card);
    open_button_->setObjectName(QStringLiteral("primaryButton"));
    open_button_->setMinimumHeight(BUTTON_MIN_HEIGHT);
    open_button_->setCursor(Qt::PointingHandCursor);
    connect(open_button_, &QPushButton::clicked, this, &WelcomeOverlay::open_pdf_requested);
    inner->addWidget(open_button_);

    inner->addWidget(centred_label(card, QStringLiteral("或将 PDF 文件拖放到窗口"), "welcomeHint"));
    inner->addSpacing(6);
    inner->addWidget(
        centred_label(card, QStringLiteral("① 打开图纸  →  ② 框选尺寸  →  ③ 复制 / 导出"), "welcomeSteps"));

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

} // namespace kestrona
