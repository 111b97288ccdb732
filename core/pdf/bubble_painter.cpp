// BubblePainter: bubbles written into a page's content stream, after the page's own
// content, with the number font added to the page's resources.
#include "core/pdf/bubble_painter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/pdf/mupdf_document.h"

namespace kestrona::pdf {
namespace {

// Turns bubble marks into PDF content operators and adds them to a page. One font object, made in
// the constructor, serves both for measuring labels and for the font that draw embeds, so measured
// and drawn widths agree. Drawing first settles a free font resource name, because the operator
// text has to quote it, then builds one string for all marks and places it after the page's
// existing streams. Marks stay in page space throughout; a single matrix at the head of the string
// maps them to the page's user space.
constexpr const char* BUBBLE_FONT_NAME = "Helvetica-Bold";
// Distance of a Bézier control point from the end of a quarter arc, as a share of the radius:
// radius 10 gives 5.5228.
constexpr double BEZIER_CIRCLE_K = 0.5522847498;
constexpr double PI = 3.14159265358979323846;

// PDF numbers have no exponent form, hence fixed notation with trailing zeros cut: 12.5 prints as
// 12.5000 and becomes 12.5. The decimal point stops the loop, so 100 becomes "100." and then 100,
// keeping its own zeros.
std::string number(double v) {
    char buffer[64];
    // Anything that would round to zero is set to zero first; otherwise -0.00003 would come out as
    // -0.
    std::snprintf(buffer, sizeof buffer, "%.4f", std::abs(v) < 5e-5 ? 0.0 : v);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string point(double x, double y) {
    return number(x) + " " + number(y);
}

// Colour components at full precision, so that 220/255 reads back as 220.
std::string colour(const RgbColor& c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.9g %.9g %.9g", c.r, c.g, c.b);
    return buffer;
}

// Writing the label in hexadecimal avoids escaping parentheses and backslashes: "12" becomes
// <3132>.
std::string hex_string(const std::string& label) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : label) { // the labels are decimal numbers (ASCII = WinAnsi)
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Four cubic curves, starting and ending at the point right of the centre. With centre (50, 50)
// and radius 10, the first runs from (60, 50) through controls (60, 55.5228) and (55.5228, 60) to
// (50, 60).
std::string circle_ops(const BubbleMark& m) {
    const double cx = m.centre.x, cy = m.centre.y, r = m.radius, k = BEZIER_CIRCLE_K * r;
    std::string ops = number(m.line_width) + " w\n" + colour(m.color) + " RG\n";
    ops += point(cx + r, cy) + " m\n";
    ops += point(cx + r, cy + k) + " " + point(cx + k, cy + r) + " " + point(cx, cy + r) + " c\n";
    ops += point(cx - k, cy + r) + " " + point(cx - r, cy + k) + " " + point(cx - r, cy) + " c\n";
    ops += point(cx - r, cy - k) + " " + point(cx - k, cy - r) + " " + point(cx, cy - r) + " c\n";
    ops += point(cx + k, cy - r) + " " + point(cx + r, cy - k) + " " + point(cx + r, cy) + " c\n";
    // Closing with h gives the start point a line join instead of two loose ends; S strokes
    // without filling, so the page stays visible inside the circle.
    return ops + "h S\n";
}

// Text space is y-up; the page-space matrix below is y-down, so the text's y axis
// is flipped: Tm = [cos sin sin −cos x y] reads along `angle` clockwise on screen.
std::string text_ops(const BubbleMark& m, const std::string& font_resource) {
    const double a = m.text_angle * PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Angle 0 gives 1 0 0 -1, upright text in y-down space. Angle -90 gives 0 -1 -1 0: reading
    // runs up the page and glyph tops point left. The fill colour (rg) is set here because the
    // circle sets only the stroke colour (RG).
    return "BT\n/" + font_resource + " " + number(m.font_size) + " Tf\n" + colour(m.color) + " rg\n" +
           number(c) + " " + number(s) + " " + number(s) + " " + number(-c) + " " +
           point(m.text_origin.x, m.text_origin.y) + " Tm\n" + hex_string(m.label) + " Tj\nET\n";
}

// The leading Q closes the q that draw puts before the page's own content, so the new matrix acts
// on the initial graphics state. All marks share one q/Q pair and one cm; a cm per mark would
// multiply the matrices.
std::string page_content(const std::vector<BubbleMark>& marks, const fz_matrix& page_to_user,
                         const std::string& font_resource) {
    std::string ops = "\nQ\nq\n" + number(page_to_user.a) + " " + number(page_to_user.b) + " " +
                      number(page_to_user.c) + " " + number(page_to_user.d) + " " + number(page_to_user.e) +
                      " " + number(page_to_user.f) + " cm\n";
    for (const auto& m : marks) {
        ops += circle_ops(m);
        ops += text_ops(m, font_resource);
    }
    return ops + "Q\n";
}

} // namespace

// Owns one reference to the font and borrows the document. The destructor needs the document's
// context even when the font is null.
struct BubblePainter::Impl {
    const DocumentImpl* doc = nullptr;
    fz_font* font = nullptr;
    ~Impl() { fz_drop_font(doc->ctx(), font); }
};

BubblePainter::BubblePainter(Document& doc) : impl_(std::make_unique<Impl>()) {
    // Set before anything below can throw, since a failing constructor still destroys the Impl.
    // The pointer stays valid when the Document is moved from, because the move hands over the
    // same DocumentImpl.
    impl_->doc = &doc.impl();
    fz_context* ctx = impl_->doc->ctx();
    fz_font* font = nullptr;
    guarded(ctx, "", [&] {
        int length = 0;
        const unsigned char* data = fz_lookup_base14_font(ctx, BUBBLE_FONT_NAME, &length);
        if (!data) {
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot find builtin font with name '%s'", BUBBLE_FONT_NAME);
        }
        // use_glyph_bbox 0: each glyph is bounded by the font's box, as text bounds report.
        font = fz_new_font_from_memory(ctx, BUBBLE_FONT_NAME, data, length, 0, 0);
    });
    impl_->font = font;
}

// Defaulted here, where Impl is complete, as unique_ptr needs for deleting it.
BubblePainter::~BubblePainter() = default;

Rect BubblePainter::label_bounds(const std::string& label, double size) const {
    fz_context* ctx = impl_->doc->ctx();
    fz_font* font = impl_->font;
    fz_text* text = nullptr;
    // Keeps the pointer's value intact if MuPDF jumps out on an error, so that the cleanup block
    // drops the right object.
    fz_var(text);
    fz_rect r = fz_empty_rect;
    const char* utf8 = label.c_str();
    const float s = static_cast<float>(size);
    guarded(
        ctx, "",
        [&] {
            text = fz_new_text(ctx);
            fz_show_string(ctx, text, font, fz_scale(s, s), utf8, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
            r = fz_bound_text(ctx, text, nullptr, fz_identity);
        },
        [&] { fz_drop_text(ctx, text); });
    if (fz_is_empty_rect(r)) {
        return {};
    }
    // Flipping the sign also swaps the edges: bounds from y -3 to 9 become -9 (top) to 3 (bottom).
    return {r.x0, -r.y1, r.x1, -r.y0}; // text space is y-up
}

void BubblePainter::draw(int page, const std::vector<BubbleMark>& marks) {
    // Leaves before the page is loaded, so a page without marks keeps its objects unchanged.
    if (marks.empty()) {
        return;
    }
    const DocumentImpl& doc = *impl_->doc;
    fz_context* ctx = doc.ctx();
    pdf_document* pdf = doc.pdf;
    PageHandle handle(doc, page);
    pdf_page* p = handle.pdf();
    if (!p || !pdf) {
        throw PdfError("not a PDF page");
    }
    fz_matrix ctm = fz_identity;
    fz_rect mediabox{};
    guarded(ctx, "", [&] { pdf_page_transform(ctx, p, &mediabox, &ctm); });
    // MuPDF supplies user space to page space, while the content needs the opposite. On an
    // unrotated page 842 points high, page point (10, 20) becomes user point (10, 822).
    const fz_matrix page_to_user = fz_invert_matrix(ctm);

    // A font resource name that the page does not use yet.
    char font_name[32];
    fz_font* font = impl_->font;
    pdf_obj* font_dict = nullptr;
    guarded(ctx, "", [&] {
        pdf_obj* resources = pdf_dict_get(ctx, p->obj, PDF_NAME(Resources));
        // Resources may be inherited from a parent node of the page tree. An entry on the page
        // itself hides the inherited one, so its contents are copied across first; a bare new
        // dictionary would cut the page's content off from its fonts and images.
        if (!resources) {
            pdf_obj* inherited = pdf_dict_get_inheritable(ctx, p->obj, PDF_NAME(Resources));
            resources = inherited ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, pdf, 2);
            pdf_dict_put_drop(ctx, p->obj, PDF_NAME(Resources), resources);
        }
        font_dict = pdf_dict_get(ctx, resources, PDF_NAME(Font));
        if (!font_dict) {
            font_dict = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 2);
        }
        // A second drawing on the same page finds KBubble0 taken and uses KBubble1. The loop ends
        // with the free name left in the buffer, which the content string reads later.
        for (int i = 0;; ++i) {
            fz_snprintf(font_name, sizeof font_name, "KBubble%d", i);
            if (!pdf_dict_gets(ctx, font_dict, font_name)) {
                break;
            }
        }
        pdf_dict_puts_drop(ctx, font_dict, font_name,
                           pdf_add_simple_font(ctx, pdf, font, PDF_SIMPLE_ENCODING_LATIN));
    });

    const std::string content = page_content(marks, page_to_user, font_name);
    const char* ops = content.c_str();
    const size_t ops_length = content.size();
    fz_buffer* before = nullptr;
    fz_buffer* after = nullptr;
    pdf_obj* contents = nullptr;
    fz_var(before);
    fz_var(after);
    fz_var(contents);
    guarded(
        ctx, "",
        [&] {
            before = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
            after =
                fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(ops), ops_length);
            contents = pdf_new_array(ctx, pdf, 3);
            pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, pdf, before, nullptr, 0));
            pdf_obj* old = pdf_dict_get(ctx, p->obj, PDF_NAME(Contents));
            // Contents may be one stream or an array, and an array must not be nested, so its
            // entries are pushed singly. Two old streams give four entries: q, first, second, new
            // drawing. Without old content only the outer two remain.
            if (pdf_is_array(ctx, old)) {
                const int n = pdf_array_len(ctx, old);
                for (int i = 0; i < n; ++i) {
                    pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
                }
            } else if (old) {
                pdf_array_push(ctx, contents, old);
            }
            pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, pdf, after, nullptr, 0));
            // The page takes its own reference here, so the local one still has to be dropped
            // below.
            pdf_dict_put(ctx, p->obj, PDF_NAME(Contents), contents);
        },
        [&] {
            pdf_drop_obj(ctx, contents);
            fz_drop_buffer(ctx, after);
            fz_drop_buffer(ctx, before);
        });
}

} // namespace kestrona::pdf
