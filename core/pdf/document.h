// Document: an open PDF file (RAII over MuPDF's document), bound to the thread that
// opened it. Page numbers are 0-based. Geometry is in page space (see geometry.h).
// Every failure throws PdfError carrying MuPDF's message; nothing else throws.
//
// Not thread-safe: one thread at a time, and always the opening thread (MuPDF
// contexts are per thread). Workers open their own Document by path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/plane.h"
#include "core/pdf/pdf_error.h"

namespace kestrona::pdf {

struct DocumentImpl; // MuPDF handles; see mupdf_document.h (core/pdf only)

// An 8-bit RGB image, rows top-down, `stride` bytes per row.
struct RgbImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

struct SaveOptions {
    bool incremental = false;
    int garbage = 0;       // 0 none, 1 collect, 2 renumber, 3 deduplicate, 4 deep
    bool compress = false; // compress streams
};

class Document {
  public:
    // Opens a PDF by UTF-8 path (Chinese names included). Throws PdfError when MuPDF
    // cannot open it, when it is a folder, or when it has no pages.
    static Document open(const std::filesystem::path& path);
    // Opens the PDF held in `bytes` (a whole file read into memory, so no handle on
    // the file stays open); `path` names it (path(), messages). Throws PdfError.
    static Document open_bytes(const std::filesystem::path& path,
                               std::shared_ptr<const std::vector<unsigned char>> bytes);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    const std::filesystem::path& path() const;
    int page_count() const;

    // The page's rectangle as displayed: origin (0,0), width and height in points,
    // /Rotate applied.
    Rect page_rect(int page) const;
    // The page's /Rotate, snapped to 0, 90, 180 or 270.
    int page_rotation(int page) const;
    // PDF user space -> page space (pdf_page_transform), and the crop ∩ media box in
    // user space.
    Matrix page_ctm(int page) const;
    Rect page_mediabox(int page) const;

    // Renders the page (annotations included) at `scale` pixels per point. Strokes
    // are drawn at least `min_line_px` pixels wide (0: as the page says), so that
    // hairlines stay visible once the image is shown smaller than it was drawn.
    RgbImage render(int page, double scale, double min_line_px = 0.0) const;

    // The Keywords metadata, std::nullopt when missing or empty.
    std::optional<std::string> keywords() const;
    // Sets Keywords, creating the /Info dictionary when the file has none.
    void set_keywords(const std::string& value);
    // The first element of the trailer's /ID as lowercase hex (the file's permanent
    // identifier, kept by programs that re-save it), std::nullopt when missing or empty.
    std::optional<std::string> file_id() const;
    bool can_save_incrementally() const;
    bool was_repaired() const;
    // Writes the document to `target`. A second incremental save from one open
    // document corrupts the file (MuPDF 1.21): the caller reopens in between.
    void save(const std::filesystem::path& target, const SaveOptions& options);

    // For code inside core/pdf that needs the raw MuPDF handles.
    DocumentImpl& impl() const { return *impl_; }

  private:
    explicit Document(std::unique_ptr<DocumentImpl> impl);
    static Document checked_open(std::unique_ptr<DocumentImpl> impl);
    std::unique_ptr<DocumentImpl> impl_;
};

} // namespace kestrona::pdf
