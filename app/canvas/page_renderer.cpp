// PageRenderer: the job queue, the render thread and the hand-over to the GUI thread.
#include "app/canvas/page_renderer.h"

#include <QMetaObject>

#include <utility>

namespace kestrona {
namespace {

// A QImage over the tile's own memory (no copy): the image frees it when the last
// copy of the image is gone.
QImage image_over(pdf::Rgb32Image&& tile) {
    auto* pixels = new std::vector<std::uint8_t>(std::move(tile.pixels));
    return QImage(
        pixels->data(), tile.width, tile.height, tile.stride, QImage::Format_RGB32,
        [](void* memory) { delete static_cast<std::vector<std::uint8_t>*>(memory); }, pixels);
}

} // namespace

PageRenderer::PageRenderer(QObject* receiver, Delivery deliver)
    : receiver_(receiver), deliver_(std::move(deliver)), thread_([this] { run(); }) {}

PageRenderer::~PageRenderer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void PageRenderer::submit(std::vector<RenderJob> jobs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outstanding_ -= static_cast<int>(queue_.size());
        queue_.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
        outstanding_ += static_cast<int>(queue_.size());
    }
    wake_.notify_all();
}

void PageRenderer::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    outstanding_ -= static_cast<int>(queue_.size());
    queue_.clear();
}

void PageRenderer::delivered() {
    --outstanding_;
}

QImage PageRenderer::draw(const RenderJob& job, QString& error) {
    try {
        // From the process's kept pages while the file is unchanged; the page drawn
        // before is released here, on this thread, when nobody else holds it.
        page_ = pdf::shared_page(job.path, job.page);
        return image_over(page_->render(job.scale, job.pixels, job.min_line_px));
    } catch (const std::exception& failure) {
        // A page MuPDF cannot draw (or no memory for the tile) stays blank.
        error = QString::fromUtf8(failure.what());
        return QImage();
    }
}

void PageRenderer::run() {
    for (;;) {
        RenderJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                break;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        QString error;
        const QImage image = draw(job, error);
        // The receiver outlives this thread (its owner stops the thread first).
        QMetaObject::invokeMethod(
            receiver_,
            [this, job, image, error] {
                delivered();
                deliver_(job, image, error);
            },
            Qt::QueuedConnection);
    }
    page_.reset();
}

} // namespace kestrona
