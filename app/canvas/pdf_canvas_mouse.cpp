// PdfCanvas: the mouse modes of the page. Left drag draws a box, the middle button
// pans; the right button (pick and marquee) joins from canvas_overlay_mouse.cpp.
// Only one mode is active at a time.
#include "app/canvas/pdf_canvas.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>

namespace kestrona {
namespace {

// The pen is not cosmetic, so its width of 2 is in page points and grows with the zoom: at view
// scale 3 the dashes are 6 pixels thick.
QPen rubber_band_pen() {
    QPen pen(QColor(255, 0, 0), 2.0, Qt::DashLine);
    pen.setCosmetic(false);
    return pen;
}

} // namespace

void PdfCanvas::mousePressEvent(QMouseEvent* event) {
    // Recorded before any early return, here and in the move and release handlers, because
    // mouse_anchor() takes the fixed point of a zoom from it.
    last_mouse_pos_ = event->position();
    if (document_ && !hand_pan_ && event->button() == Qt::MiddleButton) {
        begin_pan(event);
        return;
    }
    if (document_ && !hand_pan_ && !selecting_ && event->button() == Qt::LeftButton) {
        begin_box(event);
        return;
    }
    if (document_ && !hand_pan_ && !selecting_ && !right_selecting_ && event->button() == Qt::RightButton) {
        begin_right(event);
        return;
    }
    if (hand_pan_ || selecting_ || right_selecting_) {
        event->accept(); // no second mode starts while one is running
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void PdfCanvas::mouseMoveEvent(QMouseEvent* event) {
    last_mouse_pos_ = event->position();
    if (hand_pan_) {
        continue_pan(event);
        return;
    }
    if (selecting_) {
        continue_box(event);
        return;
    }
    if (right_selecting_) {
        continue_marquee(event);
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void PdfCanvas::mouseReleaseEvent(QMouseEvent* event) {
    last_mouse_pos_ = event->position();
    if (hand_pan_ && event->button() == Qt::MiddleButton) {
        end_pan();
        event->accept();
        return;
    }
    if (selecting_ && event->button() == Qt::LeftButton) {
        finish_box(event);
        return;
    }
    if (right_selecting_ && event->button() == Qt::RightButton) {
        finish_marquee(event);
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

// Middle-button pan: the scroll bars follow the mouse directly, as the hand drag of
// QGraphicsView would.
void PdfCanvas::begin_pan(QMouseEvent* event) {
    hand_pan_ = true;
    pan_last_ = event->position().toPoint();
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Must follow setDragMode(), which sets the open hand cursor itself when it switches to
    // ScrollHandDrag.
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PdfCanvas::continue_pan(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - pan_last_;
    pan_last_ = pos;
    // Subtracting makes the page follow the hand: a move 10 pixels to the right lowers the value
    // by 10. As pan_last_ advances on every move, travel past the end of a bar is dropped and
    // turning back scrolls at once.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    event->accept();
}

void PdfCanvas::end_pan() {
    hand_pan_ = false;
    setDragMode(QGraphicsView::NoDrag);
    viewport()->unsetCursor();
    clamp_scroll();
    place_float_editor();
}

void PdfCanvas::begin_box(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    emit overlay_selection_clear_requested();
    // Kept for finish_box(), which needs the state at the press, since the bar may open or close
    // before the release.
    active_at_press_ = editor_active_;
    // Held in page space, so the starting corner stays on the same page point if the view scrolls
    // or zooms during the drag.
    drag_start_ = page_point_at(event->position());
    selecting_ = true;
    if (rubber_band_) {
        scene()->removeItem(rubber_band_);
        delete rubber_band_;
    }
    rubber_band_ =
        scene()->addRect(QRectF(drag_start_, drag_start_), rubber_band_pen(), QColor(255, 0, 0, 30));
    rubber_band_->setZValue(20.0);
    event->accept();
}

void PdfCanvas::continue_box(QMouseEvent* event) {
    if (rubber_band_) {
        rubber_band_->setRect(QRectF(drag_start_, page_point_at(event->position())).normalized());
    }
    event->accept();
}

void PdfCanvas::finish_box(QMouseEvent* event) {
    // Measured from the release position, not the last move. Normalizing gives the corner order
    // BBox requires: a drag from (100, 100) to (60, 40) yields 60, 40, 100, 100.
    const QRectF rect = QRectF(drag_start_, page_point_at(event->position())).normalized();
    if (rubber_band_) {
        scene()->removeItem(rubber_band_);
        delete rubber_band_;
        rubber_band_ = nullptr;
    }
    // The mode ends before either signal goes out, so a directly connected slot finds no box drag
    // in progress.
    selecting_ = false;
    const bool was_active = active_at_press_;
    active_at_press_ = false;
    event->accept();
    // Both sides must reach 8 page points, whatever the zoom: at scale 0.5 that is 4 pixels, at
    // scale 2 it is 16. A 50 by 5 drag counts as a click, which is reported only if the confirm
    // bar was up at the press.
    if (rect.width() >= HANDLE && rect.height() >= HANDLE) {
        emit selection_finished(
            BBox{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()},
            event->modifiers());
    } else if (was_active) {
        emit pending_page_click();
    }
}

} // namespace kestrona
