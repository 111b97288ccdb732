// PageCapture: loads a page once, records it into a display list and works out the
// page-space <-> upright-space matrices the way pdf_page_transform builds its ctm.
#include "core/pdf/page_capture_impl.h"

namespace kestrona::pdf {
namespace {

Matrix to_matrix(fz_matrix m) {
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}
Rect to_rect(fz_rect r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// The ctm pdf_page_transform would give the page if its /Rotate were 0: scale by
// UserUnit with y flipped, then move the crop box's top-left corner to the origin.
fz_matrix upright_ctm(fz_context* ctx, pdf_page* page, fz_rect mediabox) {
    float user_unit = 1.0f;
    pdf_obj* uu = pdf_dict_get(ctx, page->obj, PDF_NAME(UserUnit));
    if (pdf_is_real(ctx, uu)) {
        user_unit = pdf_to_real(ctx, uu);
    }
    fz_matrix m = fz_scale(user_unit, -user_unit);
    const fz_rect real = fz_transform_rect(mediabox, m);
    return fz_concat(m, fz_translate(-real.x0, -real.y0));
}

} // namespace

PageCaptureImpl::~PageCaptureImpl() {
    if (list) {
        fz_drop_display_list(releasing_context(context), list);
    }
}

void read_page_frames(fz_context* ctx, fz_page* page, pdf_page* pp, PageCaptureImpl& c) {
    fz_rect bound{};
    fz_rect mediabox{};
    fz_matrix ctm = fz_identity;
    fz_matrix upright = fz_identity;
    int rotate = 0;
    guarded(ctx, "", [&] {
        bound = fz_bound_page(ctx, page);
        if (pp) {
            pdf_page_transform(ctx, pp, &mediabox, &ctm);
            upright = upright_ctm(ctx, pp, mediabox);
            rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pp->obj, PDF_NAME(Rotate)));
        }
    });
    // Snapped as pdf_page_transform snaps it.
    rotate %= 360;
    if (rotate < 0) {
        rotate += 360;
    }
    c.rotation = ((rotate + 45) / 90 * 90) % 360;
    c.page_rect = bound;
    c.ctm = ctm;
    if (pp && c.rotation != 0) {
        c.to_upright = fz_concat(fz_invert_matrix(ctm), upright);
        c.from_upright = fz_concat(fz_invert_matrix(upright), ctm);
        c.upright_rect = fz_transform_rect(bound, c.to_upright);
    } else {
        c.to_upright = fz_identity;
        c.from_upright = fz_identity;
        c.upright_rect = bound;
    }
    if (pp) {
        c.legacy_fonts = legacy_fonts_of_page(ctx, pp->doc, pp->obj);
    }
}

PageCapture::PageCapture(const Document& doc, int page) : impl_(std::make_unique<PageCaptureImpl>()) {
    DocumentImpl& d = doc.impl();
    PageHandle handle(d, page);
    PageCaptureImpl& c = *impl_;
    c.context = d.context;
    c.page_index = page;
    fz_context* ctx = d.ctx();
    fz_page* p = handle.get();
    read_page_frames(ctx, p, handle.pdf(), c);
    fz_display_list* list = nullptr;
    guarded(ctx, "", [&] { list = fz_new_display_list_from_page(ctx, p); });
    c.list = list;
}

PageCapture::PageCapture(PageCapture&&) noexcept = default;
PageCapture& PageCapture::operator=(PageCapture&&) noexcept = default;
PageCapture::~PageCapture() = default;

int PageCapture::page_index() const {
    return impl_->page_index;
}
Rect PageCapture::page_rect() const {
    return to_rect(impl_->page_rect);
}
Rect PageCapture::upright_rect() const {
    return to_rect(impl_->upright_rect);
}
int PageCapture::rotation() const {
    return impl_->rotation;
}
Matrix PageCapture::ctm() const {
    return to_matrix(impl_->ctm);
}
Matrix PageCapture::to_upright() const {
    return to_matrix(impl_->to_upright);
}
Matrix PageCapture::from_upright() const {
    return to_matrix(impl_->from_upright);
}

} // namespace kestrona::pdf
