// Document: opening, page geometry, rendering, Keywords metadata, the file's /ID and saving.
#include "core/pdf/mupdf_document.h"

#include <cstring>
#include <system_error>

namespace kestrona::pdf {
namespace {

std::string utf8_path(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

Rect to_rect(fz_rect r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

void check_page(const DocumentImpl& impl, int page) {
    if (page < 0 || page >= impl.page_count) {
        throw PdfError("Page not found: " + std::to_string(page + 1));
    }
}

} // namespace

DocumentImpl::~DocumentImpl() {
    if (doc) {
        fz_drop_document(releasing_context(context), doc);
    }
}

PageHandle::PageHandle(const DocumentImpl& doc, int page) : ctx_(doc.ctx()) {
    check_page(doc, page);
    fz_page* loaded = nullptr;
    fz_document* d = doc.doc;
    fz_context* ctx = ctx_;
    guarded(ctx, "", [&] { loaded = fz_load_page(ctx, d, page); });
    page_ = loaded;
}

PageHandle::~PageHandle() {
    fz_drop_page(ctx_, page_);
}

pdf_page* PageHandle::pdf() const {
    return pdf_page_from_fz_page(ctx_, page_);
}

Document::Document(std::unique_ptr<DocumentImpl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        throw PdfError("cannot open " + utf8_path(path) + ": Is a directory");
    }
    // Only regular files: a device such as /dev/zero or a FIFO would be read forever.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw PdfError("cannot open " + utf8_path(path) + ": not a regular file");
    }
    auto impl = std::make_unique<DocumentImpl>();
    impl->context = thread_context();
    impl->path = path;
    fz_context* ctx = impl->ctx();
    const std::string name = utf8_path(path);
    const char* cname = name.c_str();
    pdf_document* opened = nullptr;
    guarded(ctx, "", [&] { opened = pdf_open_document(ctx, cname); });
    impl->pdf = opened; // owned by impl from here, also if the checks below throw
    impl->doc = &opened->super;
    return checked_open(std::move(impl));
}

Document Document::open_bytes(const std::filesystem::path& path,
                              std::shared_ptr<const std::vector<unsigned char>> bytes) {
    auto impl = std::make_unique<DocumentImpl>();
    impl->context = thread_context();
    impl->path = path;
    impl->bytes = std::move(bytes);
    fz_context* ctx = impl->ctx();
    const unsigned char* data = impl->bytes->data();
    const size_t size = impl->bytes->size();
    pdf_document* opened = nullptr;
    fz_stream* stream = nullptr;
    guarded(
        ctx, "",
        [&] {
            stream = fz_open_memory(ctx, data, size);
            opened = pdf_open_document_with_stream(ctx, stream);
        },
        [&] { fz_drop_stream(ctx, stream); }); // the document keeps its own reference
    impl->pdf = opened;
    impl->doc = &opened->super;
    return checked_open(std::move(impl));
}

// The checks every opened document passes: no password, at least one page.
Document Document::checked_open(std::unique_ptr<DocumentImpl> impl) {
    fz_context* ctx = impl->ctx();
    const std::string name = utf8_path(impl->path);
    pdf_document* opened = impl->pdf;
    int locked = 0;
    guarded(ctx, "", [&] { locked = pdf_needs_password(ctx, opened); });
    if (locked) {
        throw PdfError("cannot open " + name + ": the document is encrypted and needs a password");
    }
    int pages = 0;
    fz_document* d = impl->doc;
    guarded(ctx, "", [&] { pages = fz_count_pages(ctx, d); });
    impl->page_count = pages;
    if (pages <= 0) {
        throw PdfError("cannot open " + name + ": the document has no pages");
    }
    return Document(std::move(impl));
}

const std::filesystem::path& Document::path() const {
    return impl_->path;
}
int Document::page_count() const {
    return impl_->page_count;
}

Rect Document::page_rect(int page) const {
    PageHandle handle(*impl_, page);
    fz_context* ctx = impl_->ctx();
    fz_rect r{};
    fz_page* p = handle.get();
    guarded(ctx, "", [&] { r = fz_bound_page(ctx, p); });
    return to_rect(r);
}

int Document::page_rotation(int page) const {
    PageHandle handle(*impl_, page);
    fz_context* ctx = impl_->ctx();
    pdf_page* p = handle.pdf();
    int rotate = 0;
    if (p) {
        guarded(ctx, "",
                [&] { rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, p->obj, PDF_NAME(Rotate))); });
    }
    rotate %= 360;
    if (rotate < 0) {
        rotate += 360;
    }
    return ((rotate + 45) / 90 * 90) % 360;
}

namespace {

struct PageTransform {
    fz_rect mediabox{};
    fz_matrix ctm = fz_identity;
};

// The page's media box and its transform to MuPDF's page space (identity and an
// empty box for a page that is not a PDF page).
PageTransform page_transform(const DocumentImpl& impl, int page) {
    PageHandle handle(impl, page);
    fz_context* ctx = impl.ctx();
    PageTransform t;
    if (pdf_page* p = handle.pdf()) {
        guarded(ctx, "", [&] { pdf_page_transform(ctx, p, &t.mediabox, &t.ctm); });
    }
    return t;
}

} // namespace

Matrix Document::page_ctm(int page) const {
    const fz_matrix ctm = page_transform(*impl_, page).ctm;
    return {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
}

Rect Document::page_mediabox(int page) const {
    return to_rect(page_transform(*impl_, page).mediabox);
}

RgbImage render_page(fz_context* ctx, fz_page* page, double scale, double min_line_px) {
    fz_pixmap* pix = nullptr;
    int w = 0, h = 0, stride = 0;
    const unsigned char* samples = nullptr;
    const float s = static_cast<float>(scale);
    const float previous_min_line = fz_graphics_min_line_width(ctx);
    fz_set_graphics_min_line_width(ctx, static_cast<float>(std::max(0.0, min_line_px)));
    struct RestoreMinLine {
        fz_context* ctx;
        float width;
        ~RestoreMinLine() { fz_set_graphics_min_line_width(ctx, width); }
    } restore{ctx, previous_min_line};
    guarded(ctx, "", [&] {
        pix = fz_new_pixmap_from_page(ctx, page, fz_scale(s, s), fz_device_rgb(ctx), 0);
        w = fz_pixmap_width(ctx, pix);
        h = fz_pixmap_height(ctx, pix);
        stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
        samples = fz_pixmap_samples(ctx, pix);
    });
    RgbImage image;
    image.width = w;
    image.height = h;
    image.stride = stride;
    try {
        image.pixels.assign(samples, samples + static_cast<size_t>(stride) * static_cast<size_t>(h));
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    return image;
}

RgbImage Document::render(int page, double scale, double min_line_px) const {
    PageHandle handle(*impl_, page);
    return render_page(impl_->ctx(), handle.get(), scale, min_line_px);
}

std::optional<std::string> Document::keywords() const {
    fz_context* ctx = impl_->ctx();
    fz_document* d = impl_->doc;
    int needed = -1;
    guarded(ctx, "", [&] { needed = fz_lookup_metadata(ctx, d, FZ_META_INFO_KEYWORDS, nullptr, 0); });
    if (needed <= 1) {
        return std::nullopt;
    }
    std::string buffer(static_cast<size_t>(needed), '\0');
    char* out = buffer.data();
    guarded(ctx, "", [&] { fz_lookup_metadata(ctx, d, FZ_META_INFO_KEYWORDS, out, needed); });
    buffer.resize(std::strlen(buffer.c_str()));
    if (buffer.empty()) {
        return std::nullopt;
    }
    return buffer;
}

void Document::set_keywords(const std::string& value) {
    fz_context* ctx = impl_->ctx();
    pdf_document* pdf = impl_->pdf;
    const char* v = value.c_str();
    guarded(ctx, "", [&] {
        if (!pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info)))) {
            // Make the object first: adding it opens a new xref section with its own
            // copy of the trailer, so the trailer is fetched only afterwards.
            pdf_obj* info = pdf_add_new_dict(ctx, pdf, 4);
            pdf_dict_put_drop(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info), info);
        }
        fz_set_metadata(ctx, &pdf->super, FZ_META_INFO_KEYWORDS, v);
    });
}

std::optional<std::string> Document::file_id() const {
    fz_context* ctx = impl_->ctx();
    pdf_document* pdf = impl_->pdf;
    const char* bytes = nullptr;
    size_t size = 0;
    guarded(ctx, "", [&] {
        pdf_obj* first = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(ID)), 0);
        if (pdf_is_string(ctx, first)) {
            bytes = pdf_to_str_buf(ctx, first);
            size = pdf_to_str_len(ctx, first);
        }
    });
    if (bytes == nullptr || size == 0) {
        return std::nullopt;
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0x0f];
    }
    return hex;
}

bool Document::can_save_incrementally() const {
    fz_context* ctx = impl_->ctx();
    pdf_document* pdf = impl_->pdf;
    int can = 0;
    guarded(ctx, "", [&] { can = pdf_can_be_saved_incrementally(ctx, pdf); });
    return can != 0;
}

bool Document::was_repaired() const {
    fz_context* ctx = impl_->ctx();
    pdf_document* pdf = impl_->pdf;
    int repaired = 0;
    guarded(ctx, "", [&] { repaired = pdf_was_repaired(ctx, pdf); });
    return repaired != 0;
}

void Document::save(const std::filesystem::path& target, const SaveOptions& options) {
    fz_context* ctx = impl_->ctx();
    pdf_document* pdf = impl_->pdf;
    const std::string name = utf8_path(target);
    const char* cname = name.c_str();
    pdf_write_options opts = pdf_default_write_options;
    opts.do_incremental = options.incremental ? 1 : 0;
    opts.do_garbage = options.garbage;
    opts.do_compress = options.compress ? 1 : 0;
    guarded(ctx, "", [&] { pdf_save_document(ctx, pdf, cname, &opts); });
}

} // namespace kestrona::pdf
