// Structured text of a page: MuPDF's stext page formed in upright space, rebuilt
// into spans and mapped into page space.
#include "core/pdf/text_layer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "core/pdf/glyph_unicode.h"
#include "core/pdf/page_capture_impl.h"

namespace kestrona::pdf {
namespace {

constexpr int STEXT_FLAGS =
    FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_MEDIABOX_CLIP;

struct StextDeleter {
    fz_context* ctx;
    void operator()(fz_stext_page* page) const { fz_drop_stext_page(ctx, page); }
};
using StextPtr = std::unique_ptr<fz_stext_page, StextDeleter>;

Rect to_rect(fz_rect r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

bool fully_inside(fz_rect r, fz_rect page) {
    return r.x0 >= page.x0 && r.y0 >= page.y0 && r.x1 <= page.x1 && r.y1 <= page.y1;
}

bool is_empty(fz_rect r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// Font name without a subset prefix ("ABCDEF+Name" -> "Name").
std::string font_name(fz_context* ctx, fz_font* font) {
    const char* name = font ? fz_font_name(ctx, font) : "";
    if (!name) {
        return {};
    }
    const char* plus = std::strchr(name, '+');
    if (plus && plus - name == 6) {
        return plus + 1;
    }
    return name;
}

int char_flags(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch) {
    int flags = 0;
    if (line->wmode == 0 && line->dir.x == 1 && line->dir.y == 0 &&
        ch->origin.y < line->first_char->origin.y - ch->size * 0.1f) {
        flags |= TEXT_FLAG_SUPERSCRIPT;
    }
    if (ch->font) {
        if (fz_font_is_italic(ctx, ch->font)) {
            flags |= TEXT_FLAG_ITALIC;
        }
        if (fz_font_is_serif(ctx, ch->font)) {
            flags |= TEXT_FLAG_SERIF;
        }
        if (fz_font_is_monospaced(ctx, ch->font)) {
            flags |= TEXT_FLAG_MONO;
        }
        if (fz_font_is_bold(ctx, ch->font)) {
            flags |= TEXT_FLAG_BOLD;
        }
    }
    return flags;
}

void append_rune(std::string& out, int c) {
    char buf[FZ_UTFMAX];
    const int n = fz_runetochar(buf, c);
    out.append(buf, static_cast<std::size_t>(n));
}

// A span under construction, in upright space.
struct SpanBuilder {
    TextSpan span;
    fz_rect union_nonempty = fz_empty_rect;
    fz_rect union_all = fz_empty_rect;
    bool any_nonempty = false;
    std::vector<fz_rect> boxes;
};

fz_rect plain_union(fz_rect a, fz_rect b, bool first) {
    if (first) {
        return b;
    }
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void finish_span(SpanBuilder& b, fz_matrix from_upright, TextLine& line) {
    if (b.boxes.empty()) {
        return;
    }
    // A span whose every character box is empty keeps the plain hull of them, so it
    // stays where its characters are.
    const fz_rect box = b.any_nonempty ? b.union_nonempty : b.union_all;
    b.span.box = to_rect(fz_transform_rect(box, from_upright));
    for (std::size_t i = 0; i < b.boxes.size(); ++i) {
        b.span.chars[i].box = to_rect(fz_transform_rect(b.boxes[i], from_upright));
    }
    line.spans.push_back(std::move(b.span));
    b = SpanBuilder{};
}

// Characters read apart from MuPDF's, by glyph origin in upright space.
struct GlyphReadings {
    UnmappedGlyphs unmapped;                 // glyph_unicode.h
    std::map<GlyphOrigin, char32_t> recoded; // legacy_encodings.h
};

char32_t found_char(const std::map<GlyphOrigin, char32_t>& map, GlyphOrigin key) {
    if (map.empty()) {
        return 0;
    }
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

TextLine read_line(fz_context* ctx, const fz_stext_line* ln, fz_rect page, fz_matrix from_upright,
                   const GlyphReadings& readings) {
    TextLine line;
    const fz_point dir = fz_transform_vector(ln->dir, from_upright);
    line.dir = {dir.x, dir.y};
    SpanBuilder current;
    std::string current_font;
    for (const fz_stext_char* ch = ln->first_char; ch; ch = ch->next) {
        const fz_rect box = fz_rect_from_quad(ch->quad);
        if (!fully_inside(box, page)) {
            continue;
        }
        const int flags = char_flags(ctx, ln, ch);
        std::string font = font_name(ctx, ch->font);
        const bool same = !current.boxes.empty() && current.span.size == static_cast<double>(ch->size) &&
                          current.span.flags == flags && current.span.color == ch->color &&
                          current_font == font;
        if (!same) {
            finish_span(current, from_upright, line);
            current.span.size = ch->size;
            current.span.flags = flags;
            current.span.color = ch->color;
            current.span.font = font;
            current_font = std::move(font);
        }
        append_rune(current.span.text, ch->c);
        current.span.chars.push_back({static_cast<char32_t>(ch->c < 0 ? 0xFFFD : ch->c), {}});
        TextChar& read = current.span.chars.back();
        const GlyphOrigin key = glyph_origin_key(ch->origin.x, ch->origin.y);
        if (read.c == 0xFFFD) {
            read.recovered = found_char(readings.unmapped.recovered, key);
            read.symbol_code = found_char(readings.unmapped.symbol_codes, key);
            read.outlined = found_char(readings.unmapped.outlined, key);
        }
        read.recoded = found_char(readings.recoded, key);
        current.union_all = plain_union(current.union_all, box, current.boxes.empty());
        if (!is_empty(box)) {
            current.union_nonempty = plain_union(current.union_nonempty, box, !current.any_nonempty);
            current.any_nonempty = true;
        }
        current.boxes.push_back(box);
    }
    finish_span(current, from_upright, line);
    return line;
}

TextLayer walk_stext(fz_context* ctx, const fz_stext_page* page, fz_rect upright_rect, fz_matrix from_upright,
                     const GlyphReadings& readings) {
    TextLayer layer;
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        TextBlock out;
        for (const fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next) {
            TextLine line = read_line(ctx, ln, upright_rect, from_upright, readings);
            if (!line.spans.empty()) {
                out.lines.push_back(std::move(line));
            }
        }
        if (!out.lines.empty()) {
            layer.blocks.push_back(std::move(out));
        }
    }
    return layer;
}

// True when some character of the page was read as U+FFFD.
bool has_unmapped(const fz_stext_page* page) {
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        for (const fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next) {
            for (const fz_stext_char* ch = ln->first_char; ch; ch = ch->next) {
                if (ch->c == 0xFFFD || ch->c < 0) {
                    return true;
                }
            }
        }
    }
    return false;
}

template <class Run>
GlyphReadings glyph_readings(fz_context* ctx, const fz_stext_page* text, const LegacyFonts& fonts,
                             Run&& run) {
    GlyphReadings readings;
    if (has_unmapped(text)) {
        readings.unmapped = recover_unmapped_glyphs(ctx, run);
    }
    readings.recoded = recode_legacy_glyphs(ctx, fonts, run);
    return readings;
}

// Runs `source` (a display list or a page) into a fresh stext page in upright space.
template <class Run> StextPtr make_stext(fz_context* ctx, fz_rect upright_rect, Run&& run) {
    fz_stext_page* text = nullptr;
    fz_device* dev = nullptr;
    fz_stext_options options{};
    options.flags = STEXT_FLAGS;
    try {
        guarded(
            ctx, "cannot read the page text",
            [&] {
                text = fz_new_stext_page(ctx, upright_rect);
                dev = fz_new_stext_device(ctx, text, &options);
                run(dev);
                fz_close_device(ctx, dev);
            },
            [&] { fz_drop_device(ctx, dev); });
    } catch (...) {
        fz_drop_stext_page(ctx, text);
        throw;
    }
    return StextPtr(text, StextDeleter{ctx});
}

} // namespace

TextLayer read_text_layer(const PageCapture& capture) {
    const PageCaptureImpl& c = capture.impl();
    // The list may be shared with other threads: replay it in this thread's context.
    const ContextRef context = thread_context();
    fz_context* ctx = context->get();
    fz_display_list* list = c.list;
    const fz_matrix to_upright = c.to_upright;
    const auto run = [&](fz_device* dev) {
        fz_run_display_list(ctx, list, dev, to_upright, fz_infinite_rect, nullptr);
    };
    const StextPtr text = make_stext(ctx, c.upright_rect, run);
    return walk_stext(ctx, text.get(), c.upright_rect, c.from_upright,
                      glyph_readings(ctx, text.get(), c.legacy_fonts, run));
}

TextLayer read_text_layer_direct(const Document& document, int page) {
    DocumentImpl& d = document.impl();
    PageHandle handle(d, page);
    fz_context* ctx = d.ctx();
    PageCaptureImpl frames;
    frames.context = d.context;
    read_page_frames(ctx, handle.get(), handle.pdf(), frames);
    fz_page* p = handle.get();
    const fz_matrix to_upright = frames.to_upright;
    const auto run = [&](fz_device* dev) { fz_run_page(ctx, p, dev, to_upright, nullptr); };
    const StextPtr text = make_stext(ctx, frames.upright_rect, run);
    return walk_stext(ctx, text.get(), frames.upright_rect, frames.from_upright,
                      glyph_readings(ctx, text.get(), frames.legacy_fonts, run));
}

} // namespace kestrona::pdf
