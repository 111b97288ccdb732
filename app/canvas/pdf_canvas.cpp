// PdfCanvas: construction, the open document, page changes and page rendering.
#include "app/canvas/pdf_canvas.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

const QColor CANVAS_GREY(128, 128, 128);

// About this many pixels make one band of the sharp image (and the preview at most).
constexpr double BAND_PIXELS = 1'000'000.0;
constexpr double PREVIEW_PIXELS = 1'500'000.0;
constexpr int BAND_OVERLAP_PX = 2;
constexpr double PREVIEW_Z = 0.0;
constexpr double BAND_Z = 0.5;

// The scale rounded to the nearest quarter step (half to even, as the quarter
// steps themselves are exact in binary).
double quantize_render_scale(double scale) {
    return std::nearbyint(scale / PdfCanvas::RENDER_SCALE_QUANTUM) * PdfCanvas::RENDER_SCALE_QUANTUM;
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
    renderer_ = std::make_unique<PageRenderer>(
        this, [this](const RenderJob& job, const QImage& image, const QString& error) {
            on_rendered(job, image, error);
        });
}

// The render thread stops before the canvas (its receiver) goes.
PdfCanvas::~PdfCanvas() {
    renderer_.reset();
}

int PdfCanvas::page_count() const {
    return document_ ? document_->page_count() : 0;
}

void PdfCanvas::open_document(const QString& path) {
    show_document(std::make_shared<pdf::Document>(pdf::Document::open(path_from_utf8(path.toStdString()))));
}

void PdfCanvas::show_document(std::shared_ptr<pdf::Document> opened) {
    // Everything that can fail happens before the shown document is touched: the
    // first page must load (it is drawn on the render thread).
    const Rect rect = opened->page_rect(0);

    document_ = std::move(opened); // the old document is closed here
    page_index_ = 0;
    page_width_ = rect.width();
    page_height_ = rect.height();
    forget_scene_items();
    scene()->setSceneRect(0.0, 0.0, page_width_, page_height_);
    set_fit_mode(FitMode::Page);
    apply_fit(true);
    request_page_images();
    // Again once the layout has given the viewport its size.
    QTimer::singleShot(0, this, &PdfCanvas::run_pending_fit);
}

void PdfCanvas::close_document() {
    rerender_timer_.stop();
    renderer_->cancel();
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
    for (PageImageItem* item : page_image_items()) {
        item->set_smooth(settings.smooth_pixmap);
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
    forget_scene_items();
    scene()->setSceneRect(0.0, 0.0, page_width_, page_height_);
    // A fit mode carries over to the new page (of any size); a zoom by hand does not.
    if (fit_mode_ == FitMode::None) {
        set_fit_mode(FitMode::Page);
    }
    apply_fit(true);
    request_page_images();
    QTimer::singleShot(0, this, &PdfCanvas::run_pending_fit);
}

void PdfCanvas::forget_scene_items() {
    // Images still on their way belong to the page that is going.
    ++render_serial_;
    renderer_->cancel();
    scene()->clear();
    preview_item_ = nullptr;
    band_items_.clear();
    old_band_items_.clear();
    bands_waiting_ = 0;
    first_image_shown_ = false;
    render_failure_told_ = false;
    rubber_band_ = nullptr;
    selecting_ = false;
    entry_items_.clear();
    pending_item_ = nullptr;
    bubble_items_.clear();
    grid_items_.clear();
    candidate_items_.clear();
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

// The first images of a shown page: a small preview of the whole page (drawn first,
// so that something is on screen at once) and the sharp image at the target scale.
void PdfCanvas::request_page_images() {
    const double r = quantize_render_scale(target_render_scale());
    const double area = page_width_ * page_height_;
    const double preview = std::min(view_scale() * devicePixelRatioF(), std::sqrt(PREVIEW_PIXELS / area));
    render_page_image(r, preview < r * 0.75 ? std::optional<double>(preview) : std::nullopt);
}

// Asks the render thread for the page at `requested_scale` in bands, those nearest
// the middle of the viewport first. The bands shown now stay until new ones cover
// them, so the page never goes blank while it sharpens.
void PdfCanvas::render_page_image(double requested_scale, std::optional<double> preview_scale) {
    if (!document_ || page_width_ <= 0.0 || page_height_ <= 0.0) {
        return;
    }
    const double r = quantize_render_scale(requested_scale);
    const double min_line = hairline_px(r);
    const std::uint64_t serial = ++render_serial_;
    for (PageImageItem* item : band_items_) {
        old_band_items_.push_back(item);
    }
    band_items_.clear();

    std::vector<RenderJob> jobs;
    RenderJob base;
    base.serial = serial;
    base.path = document_->path();
    base.page = page_index_;
    if (preview_scale) {
        RenderJob job = base;
        job.preview = true;
        job.scale = *preview_scale;
        job.min_line_px = hairline_px(*preview_scale);
        job.pixels = {0, 0, static_cast<int>(std::ceil(page_width_ * job.scale)),
                      static_cast<int>(std::ceil(page_height_ * job.scale))};
        jobs.push_back(job);
    }
    const int width = std::max(1, static_cast<int>(std::ceil(page_width_ * r)));
    const int height = std::max(1, static_cast<int>(std::ceil(page_height_ * r)));
    const int band = std::clamp(static_cast<int>(BAND_PIXELS / width), 64, height);
    const double middle = mapToScene(viewport()->rect().center()).y() * r;
    std::vector<RenderJob> bands;
    for (int y = 0; y < height; y += band) {
        RenderJob job = base;
        job.scale = r;
        job.min_line_px = min_line;
        // Each band reaches two pixels into the next, so that no seam is left open.
        job.pixels = {0, y, width, std::min(height, y + band + BAND_OVERLAP_PX)};
        bands.push_back(job);
    }
    std::stable_sort(bands.begin(), bands.end(), [middle](const RenderJob& a, const RenderJob& b) {
        return std::abs((a.pixels.y0 + a.pixels.y1) / 2.0 - middle) <
               std::abs((b.pixels.y0 + b.pixels.y1) / 2.0 - middle);
    });
    bands_waiting_ = static_cast<int>(bands.size());
    jobs.insert(jobs.end(), bands.begin(), bands.end());
    renderer_->submit(std::move(jobs));
    render_scale_ = r;
    render_min_line_px_ = min_line;
}

void PdfCanvas::on_rendered(const RenderJob& job, const QImage& image, const QString& error) {
    if (job.serial != render_serial_ || job.page != page_index_ || !document_) {
        return; // of a page or scale no longer asked for
    }
    if (!job.preview) {
        --bands_waiting_;
    }
    if (image.isNull()) {
        // A page MuPDF cannot draw stays blank; the owner is told once per page shown.
        if (!render_failure_told_) {
            render_failure_told_ = true;
            renderer_->cancel();
            bands_waiting_ = 0;
            emit page_render_failed(page_index_, error);
        }
        return;
    }
    auto* item = new PageImageItem(image, settings_->smooth_pixmap);
    item->setScale(1.0 / job.scale);
    item->setPos(job.pixels.x0 / job.scale, job.pixels.y0 / job.scale);
    if (job.preview) {
        if (preview_item_) {
            scene()->removeItem(preview_item_);
            delete preview_item_;
        }
        preview_item_ = item;
        item->setZValue(PREVIEW_Z);
    } else {
        item->setZValue(BAND_Z);
        band_items_.push_back(item);
        drop_covered_old_bands();
    }
    scene()->addItem(item);
    if (!first_image_shown_) {
        first_image_shown_ = true;
        emit page_image_shown(page_index_);
    }
    if (bands_waiting_ == 0 && !job.preview) {
        // The sharp image covers the page: the preview beneath it can go.
        if (preview_item_) {
            scene()->removeItem(preview_item_);
            delete preview_item_;
            preview_item_ = nullptr;
        }
        emit page_image_complete(page_index_);
    }
}

// Bands of the former scale go as soon as the new bands cover them (all of them once
// the new image is complete), so memory holds little more than one image.
void PdfCanvas::drop_covered_old_bands() {
    std::vector<std::pair<double, double>> spans;
    for (const PageImageItem* band : band_items_) {
        const QRectF r = band->sceneBoundingRect();
        spans.emplace_back(r.top(), r.bottom());
    }
    std::sort(spans.begin(), spans.end());
    const auto covered = [&spans](double top, double bottom) {
        double reached = top;
        for (const auto& [a, b] : spans) {
            if (a > reached + 1e-6) {
                break;
            }
            reached = std::max(reached, b);
        }
        return reached >= bottom - 1e-6;
    };
    std::erase_if(old_band_items_, [&](PageImageItem* old) {
        const QRectF r = old->sceneBoundingRect();
        if (bands_waiting_ > 0 && !covered(r.top(), r.bottom())) {
            return false;
        }
        scene()->removeItem(old);
        delete old;
        return true;
    });
}

std::vector<PageImageItem*> PdfCanvas::page_image_items() const {
    std::vector<PageImageItem*> items = band_items_;
    items.insert(items.end(), old_band_items_.begin(), old_band_items_.end());
    if (preview_item_) {
        items.push_back(preview_item_);
    }
    return items;
}

bool PdfCanvas::render_idle() const {
    return renderer_->idle() && bands_waiting_ == 0;
}

QImage PdfCanvas::rendered_image() const {
    const int width = static_cast<int>(std::ceil(page_width_ * render_scale_));
    const int height = static_cast<int>(std::ceil(page_height_ * render_scale_));
    if (band_items_.empty() || width <= 0 || height <= 0) {
        return QImage();
    }
    QImage whole(width, height, QImage::Format_RGB32);
    whole.fill(CANVAS_GREY);
    QPainter painter(&whole);
    for (const PageImageItem* band : band_items_) {
        painter.drawImage(QPointF(band->pos().x() * render_scale_, band->pos().y() * render_scale_),
                          band->image());
    }
    return whole;
}

// One image pixel per screen pixel, within the preset's scales; the megapixel cap
// wins over the minimum scale, so that a big sheet never needs more memory than
// the preset allows (an A0 sheet at three pixels per point would take 290 MB).
double PdfCanvas::target_render_scale() const {
    double t =
        std::clamp(view_scale() * devicePixelRatioF(), limits_.min_render_scale, limits_.max_render_scale);
    if (page_width_ > 0.0 && page_height_ > 0.0) {
        t = std::min(t,
                     std::sqrt(limits_.max_render_megapixels * 1'000'000.0 / (page_width_ * page_height_)));
    }
    return t;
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
    render_page_image(target, std::nullopt);
}

void PdfCanvas::run_pending_fit() {
    if (document_ && fit_mode_ != FitMode::None) {
        apply_fit(false);
    }
}

} // namespace kestrona
