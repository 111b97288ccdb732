// PdfCanvas: the view transform. Fit, zoom around the cursor, wheel scrolling,
// centring on a box and the scroll clamp that keeps the view on the page.
#include "app/pdf_canvas.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrona {

double PdfCanvas::view_scale() const {
    return transform().m11();
}

QPointF PdfCanvas::page_point_at(const QPointF& viewport_pos) const {
    return mapToScene(viewport_pos.toPoint());
}

// The viewport position the zoom keeps fixed: the last known mouse position over
// the viewport, else the viewport's centre.
QPointF PdfCanvas::mouse_anchor() const {
    if (last_mouse_pos_ && viewport()->rect().contains(last_mouse_pos_->toPoint())) {
        return *last_mouse_pos_;
    }
    return QRectF(viewport()->rect()).center();
}

void PdfCanvas::fit_page_to_viewport() {
    if (page_width_ <= 0.0 || page_height_ <= 0.0) {
        return;
    }
    resetTransform();
    // The viewport as it is once the fitted page needs no scroll bars.
    const QSize size = maximumViewportSize();
    const double s = std::clamp(
        std::min(std::max(1, size.width()) / page_width_, std::max(1, size.height()) / page_height_),
        MIN_SCALE, MAX_SCALE);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    scale(s, s);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    clamp_scroll();
    schedule_rerender();
    place_float_editor();
}

void PdfCanvas::zoom_by_factor(double factor) {
    if (!document_ || page_width_ <= 0.0) {
        return;
    }
    const double old_scale = view_scale();
    const double new_scale = std::clamp(old_scale * factor, MIN_SCALE, MAX_SCALE);
    if (std::abs(new_scale - old_scale) < 1e-9) {
        return;
    }
    // Keep the page point under the cursor where it is: scale without an anchor,
    // then scroll the point back under the cursor.
    const QPointF anchor = mouse_anchor();
    const QPointF page_point = mapToScene(anchor.toPoint());
    setTransformationAnchor(QGraphicsView::NoAnchor);
    scale(new_scale / old_scale, new_scale / old_scale);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    const QPointF moved = viewportTransform().map(page_point) - anchor.toPoint();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    static_cast<int>(std::lround(moved.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(std::lround(moved.y())));
    clamp_scroll();
    schedule_rerender();
    place_float_editor();
}

void PdfCanvas::clamp_scroll() {
    if (page_width_ <= 0.0) {
        return;
    }
    const double s = view_scale();
    const QSize size = viewport()->size();
    const auto clamp_bar = [](QScrollBar* bar, double content, int visible) {
        if (content <= visible) {
            bar->setValue(0);
        } else {
            const int high = static_cast<int>(std::lround(content - visible));
            bar->setValue(std::clamp(bar->value(), 0, high));
        }
    };
    clamp_bar(horizontalScrollBar(), page_width_ * s, size.width());
    clamp_bar(verticalScrollBar(), page_height_ * s, size.height());
}

void PdfCanvas::center_on_bbox(const BBox& box) {
    if (!document_) {
        return;
    }
    centerOn((box.x0 + box.x1) / 2.0, (box.y0 + box.y1) / 2.0);
    clamp_scroll();
    place_float_editor();
}

void PdfCanvas::wheelEvent(QWheelEvent* event) {
    last_mouse_pos_ = event->position();
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        zoom_by_factor(delta > 0 ? ZOOM_STEP : 1.0 / ZOOM_STEP);
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - delta);
        clamp_scroll();
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
    clamp_scroll();
    place_float_editor();
}

void PdfCanvas::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (fit_pending_) {
        run_pending_fit();
    }
    place_float_editor();
}

} // namespace kestrona
