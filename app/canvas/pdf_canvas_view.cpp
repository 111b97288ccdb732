// PdfCanvas: the view transform. The fit modes (whole page, page width) and their
// re-fit on resize, zoom around the cursor, wheel scrolling, centring on a box and
// the scroll clamp that keeps the view on the page.
#include "app/canvas/pdf_canvas.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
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
    set_fit_mode(FitMode::Page);
    apply_fit(false);
}

void PdfCanvas::fit_width_to_viewport() {
    if (page_width_ <= 0.0 || page_height_ <= 0.0) {
        return;
    }
    set_fit_mode(FitMode::Width);
    apply_fit(false);
}

void PdfCanvas::set_fit_mode(FitMode mode) {
    if (mode == fit_mode_) {
        return;
    }
    fit_mode_ = mode;
    emit fit_mode_changed(mode);
}

void PdfCanvas::apply_fit(bool to_top) {
    if (page_width_ <= 0.0 || page_height_ <= 0.0 || fit_mode_ == FitMode::None) {
        return;
    }
    if (fit_mode_ == FitMode::Page) {
        apply_fit_page();
    } else {
        apply_fit_width(to_top);
    }
    schedule_rerender();
    place_float_editor();
}

// The scale is taken from maximumViewportSize() (the viewport without scroll bars),
// so the scroll bars that come and go with it cannot change the next fit.
void PdfCanvas::apply_fit_page() {
    const QSize size = maximumViewportSize();
    set_view_scale(
        std::min(std::max(1, size.width()) / page_width_, std::max(1, size.height()) / page_height_));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    clamp_scroll();
}

// Width mode picks one of three scales, each stable under the vertical scroll bar it
// implies: the full width when the page then fits in height (no bar); the width
// beside the bar when the page overflows even there; else, in the narrow band
// between, the height-filling scale (no bar, the page a little narrower than the view).
void PdfCanvas::apply_fit_width(bool to_top) {
    std::optional<double> keep_y; // page y kept at the viewport's vertical centre
    if (!to_top) {
        const QRectF seen = mapToScene(viewport()->rect()).boundingRect();
        if (seen.top() > 0.0) {
            keep_y = seen.center().y();
        }
    }
    const QSize size = maximumViewportSize();
    const double w = std::max(1, size.width());
    const double h = std::max(1, size.height());
    const double full = w / page_width_;
    const double beside_bar = std::max(1.0, w - vertical_bar_extent()) / page_width_;
    double s = beside_bar;
    if (page_height_ * full <= h) {
        s = full;
    } else if (page_height_ * beside_bar <= h) {
        s = h / page_height_;
    }
    // A hair under, so that rounding never asks for a horizontal scroll bar.
    set_view_scale(s * (1.0 - 1e-9));
    horizontalScrollBar()->setValue(0);
    if (keep_y) {
        centerOn(page_width_ / 2.0, *keep_y);
    } else {
        verticalScrollBar()->setValue(0);
    }
    clamp_scroll();
}

void PdfCanvas::set_view_scale(double s) {
    const double clamped = std::clamp(s, MIN_SCALE, MAX_SCALE);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setTransform(QTransform::fromScale(clamped, clamped));
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
}

// The width QGraphicsView reserves for a vertical scroll bar when it decides whether
// the scene overflows.
int PdfCanvas::vertical_bar_extent() const {
    int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
        extent += 2 * frameWidth();
    }
    return extent;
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
    set_fit_mode(FitMode::None);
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
    // The window, the splitter or a scroll bar changed the viewport: a fit mode fits
    // again (this also covers the first layout after opening).
    if (fit_mode_ != FitMode::None) {
        apply_fit(false);
    }
    place_float_editor();
}

} // namespace kestrona
