// MainWindow: the command 识别本页. A toolbar button and a window-wide action
// (Ctrl+Shift+R) start it; while it runs, Esc (an action enabled only then, so that
// Esc keeps its other meanings otherwise) and the status bar's button cancel it; Esc
// also stops waiting for a candidate's new box.
// Closing the window and opening another PDF first settle pending candidates.
#include "app/window/main_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>

#include "app/window/document_controller.h"
#include "app/window/sheet_review_controller.h"

namespace kestrona {

void MainWindow::build_sheet_command(QHBoxLayout* bar) {
    sheet_review_ = new SheetReviewController(*this);
    const QString name = QStringLiteral("识别本页");
    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    act_sheet_ = new QAction(name, this);
    act_sheet_->setShortcut(keys);
    act_sheet_->setShortcutContext(Qt::WindowShortcut);
    addAction(act_sheet_);
    connect(act_sheet_, &QAction::triggered, sheet_review_, &SheetReviewController::start);

    act_sheet_cancel_ = new QAction(QStringLiteral("取消识别"), this);
    act_sheet_cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    act_sheet_cancel_->setShortcutContext(Qt::WindowShortcut);
    act_sheet_cancel_->setEnabled(false);
    addAction(act_sheet_cancel_);
    // A box drawn meanwhile keeps Esc for its confirm bar (✕).
    connect(act_sheet_cancel_, &QAction::triggered, this, [this] {
        if (controller_->pending_active() && !sheet_review_->reframing()) {
            controller_->cancel_pending();
        } else {
            sheet_review_->cancel_run();
        }
    });

    btn_sheet_ = new QPushButton(name, top_bar_);
    btn_sheet_->setObjectName(QStringLiteral("toolbarButton"));
    btn_sheet_->setToolTip(QStringLiteral("%1：找出本页所有尺寸，确认后写入表格 (%2)")
                               .arg(name, keys.toString(QKeySequence::NativeText)));
    btn_sheet_->setFocusPolicy(Qt::NoFocus);
    btn_sheet_->setEnabled(false);
    connect(btn_sheet_, &QPushButton::clicked, act_sheet_, &QAction::trigger);
    bar->addWidget(btn_sheet_);

    // Esc is taken while a run goes or a candidate's new box is awaited.
    connect(sheet_review_, &SheetReviewController::running_changed, this, [this](bool active) {
        act_sheet_cancel_->setEnabled(active);
        const bool running = sheet_review_->running();
        btn_sheet_->setEnabled(!running && current_pdf_path().has_value());
        act_sheet_->setEnabled(!running);
    });
}

} // namespace kestrona
