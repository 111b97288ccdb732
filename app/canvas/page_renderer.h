// PageRenderer: the canvas's render thread. It draws parts of a page (a whole-page
// preview, bands of the sharp image) from the page's shared record (core/pdf
// shared_page.h, the same record recognition reads) and hands each finished image to
// the GUI thread, so that neither parsing nor drawing a big sheet ever blocks the
// event loop.
//
// Jobs are given in the order they should be drawn; a new submit replaces the jobs
// not yet started (a page change or zoom makes them useless). Each finished job is
// delivered on the GUI thread through the receiver's event queue (dropped when the
// receiver, which must outlive the renderer); a job whose page cannot be drawn is delivered with a null
// image.
//
// Space: a job's `pixels` are image pixels of the page drawn at `scale` pixels per
// point (page space scaled, origin at the page's top-left).
// Thread safety: submit/cancel/idle on the GUI thread only; the destructor stops the
// thread and waits for the job in progress.
#pragma once

#include <QImage>
#include <QString>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/pdf/shared_page.h"

namespace kestrona {

struct RenderJob {
    std::uint64_t serial = 0; // the canvas's render request this job belongs to
    std::filesystem::path path;
    int page = 0;
    double scale = 1.0;
    pdf::PixelRect pixels;
    double min_line_px = 0.0;
    bool preview = false;
};

class PageRenderer {
  public:
    // `error`: why the image is null (MuPDF's text), empty when it was drawn.
    using Delivery = std::function<void(const RenderJob& job, const QImage& image, const QString& error)>;

    // `deliver` runs on the GUI thread, in `receiver`'s event queue.
    PageRenderer(QObject* receiver, Delivery deliver);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    void submit(std::vector<RenderJob> jobs);
    void cancel();
    // No job queued, drawing, or on its way to the GUI thread.
    bool idle() const { return outstanding_ == 0; }

  private:
    void run();
    QImage draw(const RenderJob& job, QString& error);
    void delivered();

    QObject* receiver_; // outlives the render thread
    Delivery deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RenderJob> queue_;
    bool stopping_ = false;
    int outstanding_ = 0;     // GUI thread only
    pdf::SharedPageRef page_; // render thread only: the page drawn last
    std::thread thread_;
};

} // namespace kestrona
