// CanvasPanel and TablePanel: placeholders, deferred widgets, the welcome overlay.
#include "app/canvas/canvas_panel.h"

#include <QGridLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/canvas/pdf_canvas.h"
#include "app/table/result_table.h"
#include "app/canvas/welcome_overlay.h"

namespace kestrona {
namespace {

QWidget* grey_placeholder(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_NativeWindow, false);
    widget->setStyleSheet(QStringLiteral("background-color: #808080;"));
    return widget;
}

} // namespace

CanvasPanel::CanvasPanel(QWidget* parent) : QWidget(parent) {
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    placeholder_ = grey_placeholder(this);
    layout_->addWidget(placeholder_, 0, 0);
    auto* welcome = new WelcomeOverlay(this);
    connect(welcome, &WelcomeOverlay::open_pdf_requested, this, &CanvasPanel::open_pdf_requested);
    install_welcome_overlay(welcome);
}

PdfCanvas* CanvasPanel::ensure_canvas() {
    if (canvas_) {
        return canvas_;
    }
    canvas_ = new PdfCanvas(this);
    if (placeholder_) {
        // deleteLater only acts once control is back in the event loop, so the placeholder is
        // taken out of the layout and hidden first, or it would share the cell with the canvas
        // until then.
        layout_->removeWidget(placeholder_);
        placeholder_->hide();
        placeholder_->deleteLater();
        placeholder_ = nullptr;
    }
    layout_->addWidget(canvas_, 0, 0);
    canvas_->show();
    // The new canvas is the youngest sibling and would otherwise cover the overlay in the same
    // cell.
    raise_overlay();
    return canvas_;
}

void CanvasPanel::install_welcome_overlay(QWidget* overlay) {
    // Installing the present overlay again must not delete it. A null argument removes the old
    // overlay and leaves none, which the other methods allow for.
    if (overlay_ && overlay_ != overlay) {
        layout_->removeWidget(overlay_);
        overlay_->deleteLater();
    }
    overlay_ = overlay;
    if (overlay) {
        overlay->setParent(this);
        layout_->addWidget(overlay, 0, 0);
        raise_overlay();
    }
}

void CanvasPanel::set_welcome_visible(bool visible) {
    if (!overlay_) {
        return;
    }
    overlay_->setVisible(visible);
    if (visible) {
        raise_overlay();
    }
}

void CanvasPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    raise_overlay();
}

void CanvasPanel::raise_overlay() {
    // isHidden rather than isVisible: an overlay that was not explicitly hidden counts even while
    // the panel itself is not on screen yet.
    if (overlay_ && !overlay_->isHidden()) {
        overlay_->raise();
    }
}

TablePanel::TablePanel(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    placeholder_ = grey_placeholder(this);
    // Clears the grey set by the helper, so this placeholder keeps the ordinary widget background.
    placeholder_->setStyleSheet(QString());
    layout_->addWidget(placeholder_);
}

ResultTable* TablePanel::ensure_table() {
    if (!table_) {
        install_table(new ResultTable(this));
    }
    // Gives null when install_table was earlier handed a widget that is not a ResultTable.
    return qobject_cast<ResultTable*>(table_);
}

QWidget* TablePanel::install_table(QWidget* table) {
    // A second table, or a null one, changes nothing and the present table is returned. A widget
    // turned down here is not reparented, so it stays with its caller.
    if (table_ || !table) {
        return table_;
    }
    table_ = table;
    table->setParent(this);
    if (placeholder_) {
        layout_->removeWidget(placeholder_);
        placeholder_->hide();
        placeholder_->deleteLater();
        placeholder_ = nullptr;
    }
    // Index 0 matters when add_below ran before the table existed: appending would put the table
    // under that widget.
    layout_->insertWidget(0, table, 1); // above what was added below it
    table->show();
    return table_;
}

void TablePanel::add_below(QWidget* widget) {
    widget->setParent(this);
    // Both have stretch 1, so 600 pixels split into about 300 each if their size limits allow;
    // while this widget is hidden the table gets the full height.
    layout_->addWidget(widget, 1); // shares the height with the table while shown
}

} // namespace kestrona
