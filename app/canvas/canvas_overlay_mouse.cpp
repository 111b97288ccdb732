// PdfCanvas: right-button pick of an entry box, the right-drag marquee and the
// Delete key, all blocked while the confirm bar is shown.
#include "app/canvas/pdf_canvas.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace kestrona {
namespace {

QPen marquee_pen() {
    QPen pen(QColor(220, 80, 0), 2.0, Qt::DashLine);
    // Not cosmetic: the width is in page units, so the outline grows with the zoom.
    pen.setCosmetic(false);
    return pen;
}

} // namespace

std::optional<int> PdfCanvas::entry_row_at(const QPointF& page_point) const {
    // Topmost first, so the upper of two overlapping entry boxes wins. Bubbles, marks and page
    // images under the point are passed over because they are not in entry_items_; data(0) holds
    // the row that set_entry_overlays stored.
    for (QGraphicsItem* item : scene()->items(page_point, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (std::find(entry_items_.begin(), entry_items_.end(), item) != entry_items_.end()) {
            return item->data(0).toInt();
        }
    }
    return std::nullopt;
}

void PdfCanvas::begin_right(QMouseEvent* event) {
    event->accept();
    if (editor_active_) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF point = page_point_at(event->position());
    const bool additive = event->modifiers() & Qt::ControlModifier;
    // A press on an entry box is a complete pick and starts no marquee.
    if (const auto row = entry_row_at(point)) {
        emit overlay_pick_requested(*row, additive);
        return;
    }
    // Ctrl counts as it was at the press; finish_marquee uses this value even if the key is
    // released during the drag.
    additive_ = additive;
    right_start_ = point;
    right_selecting_ = true;
    if (marquee_) {
        scene()->removeItem(marquee_);
        delete marquee_;
    }
    marquee_ = scene()->addRect(QRectF(point, point), marquee_pen(), QColor(220, 80, 0, 25));
    marquee_->setZValue(19.0);
}

void PdfCanvas::continue_marquee(QMouseEvent* event) {
    if (marquee_) {
        // Normalized, as a drag up or to the left gives a negative width or height.
        marquee_->setRect(QRectF(right_start_, page_point_at(event->position())).normalized());
    }
    event->accept();
}

void PdfCanvas::finish_marquee(QMouseEvent* event) {
    const QRectF rect = QRectF(right_start_, page_point_at(event->position())).normalized();
    if (marquee_) {
        scene()->removeItem(marquee_);
        delete marquee_;
        marquee_ = nullptr;
    }
    right_selecting_ = false;
    event->accept();
    std::set<int> caught;
    // A drag under HANDLE in either direction catches nothing and so acts like a click on empty
    // space.
    if (rect.width() >= HANDLE && rect.height() >= HANDLE) {
        for (QGraphicsItem* item : entry_items_) {
            // The whole box must lie inside, its stroke included: with the 2.0 pen, an upright box
            // from 10 to 50 needs a marquee reaching from 9 to 51.
            if (rect.contains(item->sceneBoundingRect())) {
                caught.insert(item->data(0).toInt());
            }
        }
    }
    // An empty catch is still sent without Ctrl, as an empty list; with Ctrl it is dropped. The
    // set gives the rows in ascending order.
    if (!caught.empty() || !additive_) {
        emit overlay_marquee_requested(QList<int>(caught.begin(), caught.end()), additive_);
    }
}

void PdfCanvas::keyPressEvent(QKeyEvent* event) {
    const bool delete_key = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // A held key sends one request; its repeats, and presses while the bar is active, go to the
    // base class.
    if (delete_key && !event->isAutoRepeat() && !editor_active_) {
        emit overlay_delete_requested();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

} // namespace kestrona
