// PdfCanvas: construction, the open document, page changes and page rendering.
#include "app/canvas/pdf_canvas.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

const QColor CANVAS_GREY(128, 128, 128);

// The scale rounded to the nearest quarter step (half to even, as the quarter
// steps themselves are exact in binary).
double quantize_render_scale(double scale) {
    return std::nearbyint(scale / PdfCanvas::RENDER_SCALE_QUANTUM) * PdfCanvas::RENDER_SCALE_QUANTUM;
}

// Copies MuPDF's samples into a pixmap (the QImage refers to the vector only briefly).
QPixmap pixmap_from_rgb(const pdf::RgbImage& image) {
    const QImage view(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_RGB888);
    return QPixmap::fromImage(view.copy());
}

} // namespace

PdfCanvas::PdfCanvas(QWidget* parent) : QGraphicsView(parent) {
    setAttribute(Qt::WA_NativeWindow, false);
    viewport()->setAttribute(Qt::WA_NativeWindow, false);
    setScene(new QGraphicsScene(this));
    scene()->setBackgroundBrush(CANVAS_GREY);
    // Scoped to the view itself: a bare rule would reach every child, the confirm
    // bar's text field among them.
    setStyleSheet(QStringLiteral("QGraphicsView { background-color: #808080; }"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, settings_->smooth_pixmap);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setDragMode(QGraphicsView::NoDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);

    rerender_timer_.setSingleShot(true);
    rerender_timer_.setInterval(RERENDER_DEBOUNCE_MS);
    connect(&rerender_timer_, &QTimer::timeout, this, &PdfCanvas::on_rerender_timer);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &PdfCanvas::place_float_editor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PdfCanvas::place_float_editor);
    limits_ = settings_->render_limits();
}

PdfCanvas::~PdfCanvas() = default;

int PdfCanvas::page_count() const {
    return document_ ? document_->page_count() : 0;
}

void PdfCanvas::open_document(const QString& path) {
    show_document(std::make_shared<pdf::Document>(pdf::Document::open(path_from_utf8(path.toStdString()))));
}

void PdfCanvas::show_document(std::shared_ptr<pdf::Document> opened) {
    // Everything that can fail happens before the shown document is touched.
    const Rect rect = opened->page_rect(0);
    const double scale = quantize_render_scale(limits_.min_render_scale);
    const QPixmap first = pixmap_from_rgb(opened->render(0, scale));

    document_ = std::move(opened); // the old document is closed here
    page_index_ = 0;
    page_width_ = rect.width();
    page_height_ = rect.height();
    forget_scene_items();
    page_item_ = scene()->addPixmap(first);
    page_item_->setTransformationMode(settings_->smooth_pixmap ? Qt::SmoothTransformation
                                                               : Qt::FastTransformation);
    page_item_->setScale(1.0 / scale);
    render_scale_ = scale;
    scene()->setSceneRect(0.0, 0.0, page_width_, page_height_);
    set_fit_mode(FitMode::Page);
    apply_fit(true);
    // Again once the layout has given the viewport its size.
    QTimer::singleShot(0, this, &PdfCanvas::run_pending_fit);
}

void PdfCanvas::close_document() {
    rerender_timer_.stop();
    hide_float_editor();
    forget_scene_items();
    document_.reset();
    page_index_ = 0;
    page_width_ = 0.0;
    page_height_ = 0.0;
    set_fit_mode(FitMode::None);
    scene()->setSceneRect(QRectF());
}

void PdfCanvas::set_page(int index) {
    if (!document_) {
        return;
    }
    const int clamped = std::clamp(index, 0, document_->page_count() - 1);
    if (clamped == page_index_) {
        return;
    }
    page_index_ = clamped;
    show_page();
    emit page_changed(page_index_);
}

void PdfCanvas::next_page() {
    set_page(page_index_ + 1);
}

void PdfCanvas::prev_page() {
    set_page(page_index_ - 1);
}

void PdfCanvas::apply_settings(const AppSettings& settings) {
    settings_ = &settings;
    limits_ = settings.render_limits();
    setRenderHint(QPainter::SmoothPixmapTransform, settings.smooth_pixmap);
    if (page_item_) {
        page_item_->setTransformationMode(settings.smooth_pixmap ? Qt::SmoothTransformation
                                                                 : Qt::FastTransformation);
    }
    if (document_) {
        render_scale_ = 0.0; // forces the next re-render past the 12 % test
        schedule_rerender();
    }
    place_float_editor();
}

void PdfCanvas::show_page() {
    const Rect rect = document_->page_rect(page_index_);
    page_width_ = rect.width();
    page_height_ = rect.height();
    render_scale_ = limits_.min_render_scale;
    forget_scene_items();
    render_page_image(limits_.min_render_scale);
    scene()->setSceneRect(0.0, 0.0, page_width_, page_height_);
    // A fit mode carries over to the new page (of any size); a zoom by hand does not.
    if (fit_mode_ == FitMode::None) {
        set_fit_mode(FitMode::Page);
    }
    apply_fit(true);
    QTimer::singleShot(0, this, &PdfCanvas::run_pending_fit);
}

void PdfCanvas::forget_scene_items() {
    scene()->clear();
    page_item_ = nullptr;
    rubber_band_ = nullptr;
    selecting_ = false;
    entry_items_.clear();
    pending_item_ = nullptr;
    bubble_items_.clear();
    grid_items_.clear();
    page_grid_.reset();
    marquee_ = nullptr;
    right_selecting_ = false;
}

// Strokes of the image drawn at `render_scale` are at least this many pixels wide,
// so that every hairline keeps one device pixel once the image is shown at the
// view's scale.
double PdfCanvas::hairline_px(double render_scale) const {
    const double shown = view_scale() * devicePixelRatioF();
    return shown > 0.0 ? std::max(1.0, render_scale / shown) : 1.0;
}

void PdfCanvas::render_page_image(double requested_scale) {
    const double r = quantize_render_scale(requested_scale);
    const double min_line = hairline_px(r);
    QPixmap pixmap;
    try {
        pixmap = pixmap_from_rgb(document_->render(page_index_, r, min_line));
    } catch (const pdf::PdfError&) {
        // A page MuPDF cannot draw stays blank; the event loop must not see the error.
        return;
    }
    if (!page_item_) {
        page_item_ = scene()->addPixmap(pixmap);
        page_item_->setPos(0.0, 0.0);
        page_item_->setZValue(0.0);
        page_item_->setTransformationMode(settings_->smooth_pixmap ? Qt::SmoothTransformation
                                                                   : Qt::FastTransformation);
    } else {
        page_item_->setPixmap(pixmap);
    }
    page_item_->setScale(1.0 / r);
    render_scale_ = r;
    render_min_line_px_ = min_line;
}

double PdfCanvas::target_render_scale() const {
    double t = view_scale() * devicePixelRatioF();
    if (page_width_ > 0.0 && page_height_ > 0.0) {
        t = std::min(t,
                     std::sqrt(limits_.max_render_megapixels * 1'000'000.0 / (page_width_ * page_height_)));
    }
    return std::max(limits_.min_render_scale, std::min(limits_.max_render_scale, t));
}

void PdfCanvas::schedule_rerender() {
    rerender_timer_.start();
}

void PdfCanvas::on_rerender_timer() {
    if (!document_ || page_width_ <= 0.0) {
        return;
    }
    const double target = target_render_scale();
    // The same scale with another stroke floor (a zoom within one render scale)
    // is drawn again too, or hairlines would thicken or fade with the zoom.
    const double line = hairline_px(quantize_render_scale(target));
    const bool same_scale =
        std::abs(target - render_scale_) / std::max(render_scale_, 0.01) < RERENDER_THRESHOLD;
    const bool same_line = std::abs(line - render_min_line_px_) / std::max(render_min_line_px_, 0.01) < 0.25;
    if (same_scale && same_line) {
        return;
    }
    render_page_image(target);
}

void PdfCanvas::run_pending_fit() {
    if (document_ && fit_mode_ != FitMode::None) {
        apply_fit(false);
    }
}

} // namespace kestrona
