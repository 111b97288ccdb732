// SharedPage: the page recorded from its own copy of the file, tiles drawn from the
// list in the calling thread's context, and the process's small cache of pages.
#include "core/pdf/shared_page.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "core/pdf/page_capture_impl.h"

namespace kestrona::pdf {
namespace {

constexpr std::size_t KEPT_PAGES = 4;

struct KeptPage {
    PageFileKey key;
    SharedPageRef page;
};

struct PageCache {
    std::mutex mutex;
    std::condition_variable recorded;
    std::deque<KeptPage> pages;         // most recent first
    std::vector<PageFileKey> recording; // pages some thread is recording now

    // At exit the threads' own contexts are gone: the kept pages are released with
    // the contexts that made them.
    ~PageCache() {
        mark_process_exit();
        pages.clear();
    }
};

PageCache& cache() {
    static PageCache c;
    return c;
}

SharedPageRef find_kept(PageCache& c, const PageFileKey& key) {
    for (auto it = c.pages.begin(); it != c.pages.end(); ++it) {
        if (it->key == key) {
            KeptPage hit = *it;
            c.pages.erase(it);
            c.pages.push_front(hit);
            return hit.page;
        }
    }
    return nullptr;
}

bool being_recorded(const PageCache& c, const PageFileKey& key) {
    return std::find(c.recording.begin(), c.recording.end(), key) != c.recording.end();
}

} // namespace

std::optional<PageFileKey> page_file_key(const std::filesystem::path& path, int page_index) {
    std::error_code ec;
    PageFileKey key;
    key.path = std::filesystem::absolute(path, ec);
    if (ec) {
        return std::nullopt;
    }
    key.size = std::filesystem::file_size(key.path, ec);
    if (ec) {
        return std::nullopt;
    }
    key.modified = std::filesystem::last_write_time(key.path, ec);
    if (ec) {
        return std::nullopt;
    }
    key.page_index = page_index;
    return key;
}

SharedPage::SharedPage(const std::filesystem::path& path, int page)
    : document_(Document::open(path)), capture_(document_, page) {}

SharedPage::~SharedPage() = default;

Rgb32Image SharedPage::render(double scale, const PixelRect& region, double min_line_px) const {
    Rgb32Image image;
    if (region.width() <= 0 || region.height() <= 0) {
        return image;
    }
    const ContextRef context = thread_context();
    fz_context* ctx = context->get();
    const PageCaptureImpl& c = capture_.impl();
    fz_display_list* list = c.list;
    const float s = static_cast<float>(scale);
    const fz_irect box{region.x0, region.y0, region.x1, region.y1};
    const fz_rect scissor{static_cast<float>(region.x0), static_cast<float>(region.y0),
                          static_cast<float>(region.x1), static_cast<float>(region.y1)};
    // The stroke floor is a setting of this thread's context: set for this drawing only.
    const float previous_min_line = fz_graphics_min_line_width(ctx);
    fz_set_graphics_min_line_width(ctx, static_cast<float>(std::max(0.0, min_line_px)));
    struct RestoreMinLine {
        fz_context* ctx;
        float width;
        ~RestoreMinLine() { fz_set_graphics_min_line_width(ctx, width); }
    } restore{ctx, previous_min_line};

    image.width = region.width();
    image.height = region.height();
    image.stride = image.width * 4;
    image.pixels.assign(static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height), 0);
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    unsigned char* samples = image.pixels.data();
    guarded(
        ctx, "",
        [&] {
            // B, G, R, alpha straight into the image's memory: no copy of the tile.
            pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), box, nullptr, 1, samples);
            fz_clear_pixmap_with_value(ctx, pix, 255);
            dev = fz_new_draw_device(ctx, fz_identity, pix);
            // The scissor is in device space: only what meets the tile is drawn.
            fz_run_display_list(ctx, list, dev, fz_scale(s, s), scissor, nullptr);
            fz_close_device(ctx, dev);
        },
        [&] {
            fz_drop_device(ctx, dev);
            fz_drop_pixmap(ctx, pix);
        });
    return image;
}

SharedPageRef shared_page(const std::filesystem::path& path, int page) {
    const std::optional<PageFileKey> key = page_file_key(path, page);
    if (!key) {
        // Nothing to key it by: recorded for this caller alone.
        return std::make_shared<const SharedPage>(path, page);
    }
    PageCache& c = cache();
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        c.recorded.wait(lock, [&] { return !being_recorded(c, *key); });
        if (SharedPageRef kept = find_kept(c, *key)) {
            return kept;
        }
        c.recording.push_back(*key);
    }
    SharedPageRef made;
    try {
        made = std::make_shared<const SharedPage>(path, page);
    } catch (...) {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.recording.erase(std::find(c.recording.begin(), c.recording.end(), *key));
        c.recorded.notify_all();
        throw;
    }
    std::vector<KeptPage> dropped; // released outside the lock
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.recording.erase(std::find(c.recording.begin(), c.recording.end(), *key));
        // The same page of an older state of the file is of no more use.
        for (auto it = c.pages.begin(); it != c.pages.end();) {
            if (it->key.path == key->path && it->key.page_index == key->page_index) {
                dropped.push_back(std::move(*it));
                it = c.pages.erase(it);
            } else {
                ++it;
            }
        }
        c.pages.push_front(KeptPage{*key, made});
        while (c.pages.size() > KEPT_PAGES) {
            dropped.push_back(std::move(c.pages.back()));
            c.pages.pop_back();
        }
        c.recorded.notify_all();
    }
    return made;
}

void clear_shared_pages() {
    std::deque<KeptPage> dropped;
    std::lock_guard<std::mutex> lock(cache().mutex);
    dropped.swap(cache().pages);
}

} // namespace kestrona::pdf
