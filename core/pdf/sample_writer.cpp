// Sample pages built with pdf_create_document; content in PDF user space (y up).
#include "core/pdf/sample_writer.h"

#include <charconv>
#include <cstring>
#include <string>

#include "core/pdf/mupdf_document.h"

namespace kestrona::pdf {
namespace {

// Writes a PDF number followed by a separating space: 12.5 gives "12.5 ". std::to_chars ignores
// the locale, so the decimal separator is a point, and the fixed format avoids exponents, which
// PDF syntax does not allow.
void append_number(std::string& out, double v) {
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    out.append(buffer, res.ptr);
    out.push_back(' ');
}

// One "m l" pair per segment, y flipped into user space; `stroke_each` closes every
// pair with its own S, otherwise one S ends the whole path.
std::string line_content(const std::vector<PathSegment>& segments, double height, bool stroke_each) {
    // Black stroke colour and a line width of 0.5, set once for the whole content stream.
    std::string content = "0 0 0 RG\n0.5 w\n";
    for (const PathSegment& s : segments) {
        append_number(content, s.p1.x);
        // Page space runs down from the top and PDF user space up from the bottom: with height
        // 100, y = 20 becomes 80. A segment from (10, 20) to (30, 20) gives "10 80 m 30 80 l S"
        // when each one is stroked.
        append_number(content, height - s.p1.y);
        content += "m ";
        append_number(content, s.p2.x);
        append_number(content, height - s.p2.y);
        content += stroke_each ? "l S\n" : "l\n";
    }
    // With no segments there is no path to stroke, so the S is left out and the page stays blank.
    if (!stroke_each && !segments.empty()) {
        content += "S\n";
    }
    return content;
}

// A new document with one page of the given size holding `content`. The caller
// drops the document (also when a later step fails).
void add_sample_page(fz_context* ctx, pdf_document* doc, double width, double height,
                     const std::string& content) {
    fz_buffer* buffer = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_var(buffer);
    fz_var(resources);
    fz_var(page);
    const char* text = content.c_str();
    const fz_rect box = fz_make_rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    guarded(
        ctx, "",
        [&] {
            buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text),
                                                    std::strlen(text));
            // The resource dictionary stays empty because the content uses only path operators,
            // with no fonts or images.
            resources = pdf_new_dict(ctx, doc, 1);
            page = pdf_add_page(ctx, doc, box, 0, resources, buffer);
            pdf_insert_page(ctx, doc, -1, page);
        },
        [&] {
            // Drops this function's own references; after the insertion the document keeps the
            // page alive through its own.
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, buffer);
        });
}

} // namespace

void write_line_sample_pdf(const std::vector<PathSegment>& segments, double width, double height,
                           const std::filesystem::path& path) {
    const ContextRef context = thread_context();
    fz_context* ctx = context->get();
    pdf_document* doc = nullptr;
    guarded(ctx, "", [&] { doc = pdf_create_document(ctx); });
    // MuPDF takes file names as UTF-8. The cast turns the u8string bytes into plain char without
    // converting them.
    const auto u8 = path.u8string();
    const std::string name(reinterpret_cast<const char*>(u8.data()), u8.size());
    const char* cname = name.c_str();
    try {
        // Passing true gives each segment its own S, so the file holds separate line objects
        // instead of one compound path.
        add_sample_page(ctx, doc, width, height, line_content(segments, height, true));
        pdf_write_options opts = pdf_default_write_options;
        opts.do_garbage = 3; // drop unreferenced objects, merge duplicates
        opts.do_compress = 1;
        guarded(ctx, "", [&] { pdf_save_document(ctx, doc, cname, &opts); });
    } catch (...) {
        // The document is a raw handle, so it is dropped by hand on both the failing and the
        // normal way out.
        pdf_drop_document(ctx, doc);
        throw;
    }
    pdf_drop_document(ctx, doc);
}

RgbImage render_line_sample(const std::vector<PathSegment>& segments, double width, double height,
                            double zoom) {
    const ContextRef context = thread_context();
    fz_context* ctx = context->get();
    pdf_document* doc = nullptr;
    guarded(ctx, "", [&] { doc = pdf_create_document(ctx); });
    RgbImage image;
    fz_page* page = nullptr;
    try {
        // One S paints the combined outline once, so places where segments cross are not painted a
        // second time.
        add_sample_page(ctx, doc, width, height, line_content(segments, height, false));
        // Loads the page just added, straight from the document in memory; no file is written.
        // `super` is the generic fz_document inside the pdf_document.
        guarded(ctx, "", [&] { page = fz_load_page(ctx, &doc->super, 0); });
        image = render_page(ctx, page, zoom);
    } catch (...) {
        // `page` is still null when building or loading the page failed, and fz_drop_page accepts
        // that.
        fz_drop_page(ctx, page);
        pdf_drop_document(ctx, doc);
        throw;
    }
    // The pixels are already in `image`, so the page and then its document can be released before
    // returning.
    fz_drop_page(ctx, page);
    pdf_drop_document(ctx, doc);
    return image;
}

} // namespace kestrona::pdf
