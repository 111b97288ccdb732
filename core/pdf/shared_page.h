// SharedPage: one page of a PDF file interpreted once into a display list that every
// thread may replay at the same time: the canvas's render thread draws its tiles
// from it while recognition reads the page's text and segments from the same list.
// The page content is parsed once for all of them.
//
// A SharedPage opens its own copy of the file (never the caller's document), read into
// memory so that no handle on the file stays open, and keeps it, untouched, for as
// long as the list lives; the pages of one state of a file share its bytes. It is immutable once made: every
// replay uses the calling thread's own MuPDF context, so any thread may use it and
// the last owner may release it on any thread.
//
// The process keeps the few pages used last (shared_page), keyed by the file's
// identity (absolute path, size, modification time) and the page index, so a changed
// file is read afresh. Concurrent requests for one page wait for one recording.
//
// Space: page space (the page as displayed, points, origin top-left, y down); an
// image region is given in the pixels of the page drawn at a scale (pixels per point).
// Making one throws PdfError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/geometry/plane.h"
#include "core/pdf/document.h"
#include "core/pdf/page_capture.h"

namespace kestrona::pdf {

// Which file and page a recorded page belongs to.
struct PageFileKey {
    std::filesystem::path path; // absolute
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    int page_index = 0;

    bool operator==(const PageFileKey&) const = default;
};

// The key of a page of the file at `path`; none when the file cannot be inspected.
std::optional<PageFileKey> page_file_key(const std::filesystem::path& path, int page_index);

// A 32-bit image, rows top-down, `stride` bytes per row; each pixel is the bytes
// B, G, R, 255 (one little-endian 0xffRRGGBB word, Qt's RGB32).
struct Rgb32Image {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

// A rectangle of image pixels of the page drawn at some scale: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool operator==(const PixelRect&) const = default;
};

class SharedPage {
  public:
    // Opens the file and records page `page` (0-based). Throws PdfError.
    SharedPage(const std::filesystem::path& path, int page);
    ~SharedPage();
    SharedPage(const SharedPage&) = delete;
    SharedPage& operator=(const SharedPage&) = delete;

    int page_index() const { return capture_.page_index(); }
    // (0, 0, width, height) of the page as displayed.
    Rect page_rect() const { return capture_.page_rect(); }
    // The list, for the extraction functions (they replay it in the caller's context).
    const PageCapture& capture() const { return capture_; }

    // Draws the pixels `region` of the page at `scale` pixels per point on white,
    // annotations included, strokes at least `min_line_px` pixels wide (0: as the
    // page says). Any thread. Throws PdfError.
    Rgb32Image render(double scale, const PixelRect& region, double min_line_px = 0.0) const;

  private:
    Document document_;
    PageCapture capture_;
};

using SharedPageRef = std::shared_ptr<const SharedPage>;

// The recorded page of the file at `path`, from the process's cache while the file
// is unchanged, else recorded now (and kept). Throws PdfError.
SharedPageRef shared_page(const std::filesystem::path& path, int page);
// Forgets every kept page (tests; pages in use stay alive with their users).
void clear_shared_pages();

} // namespace kestrona::pdf
