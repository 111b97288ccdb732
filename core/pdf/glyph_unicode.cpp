// Reading unmapped glyphs through the embedded font's cmap.
#include "core/pdf/glyph_unicode.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "core/pdf/glyph_outlines.h"
#include "core/pdf/mupdf_context.h"

namespace kestrona::pdf {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
// Characters read from one font at most (a hostile cmap may list ranges over and over).
constexpr std::uint64_t CODE_BUDGET = 0x30000;

std::uint32_t be16(const unsigned char* d, std::size_t size, std::size_t at, bool& ok) {
    if (at + 2 > size) {
        ok = false;
        return 0;
    }
    return (static_cast<std::uint32_t>(d[at]) << 8) | d[at + 1];
}

std::uint32_t be32(const unsigned char* d, std::size_t size, std::size_t at, bool& ok) {
    if (at + 4 > size) {
        ok = false;
        return 0;
    }
    return (static_cast<std::uint32_t>(d[at]) << 24) | (static_cast<std::uint32_t>(d[at + 1]) << 16) |
           (static_cast<std::uint32_t>(d[at + 2]) << 8) | d[at + 3];
}

bool is_private_use(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

void keep(std::unordered_map<int, char32_t>& out, std::uint32_t glyph, std::uint32_t c) {
    if (glyph == 0 || c == 0 || c > 0x10FFFF || is_private_use(c) || c == REPLACEMENT) {
        return;
    }
    auto [it, added] = out.emplace(static_cast<int>(glyph), static_cast<char32_t>(c));
    if (!added && c < it->second) {
        it->second = c;
    }
}

template <class Sink>
void read_format4(const unsigned char* d, std::size_t size, std::size_t at, std::uint64_t& budget,
                  Sink&& sink) {
    bool ok = true;
    const std::uint32_t segs = be16(d, size, at + 6, ok) / 2;
    const std::size_t ends = at + 14;
    const std::size_t starts = ends + 2 * segs + 2;
    const std::size_t deltas = starts + 2 * segs;
    const std::size_t ranges = deltas + 2 * segs;
    for (std::uint32_t s = 0; s < segs && ok; ++s) {
        std::uint32_t end = be16(d, size, ends + 2 * s, ok);
        const std::uint32_t start = be16(d, size, starts + 2 * s, ok);
        const std::uint32_t delta = be16(d, size, deltas + 2 * s, ok);
        const std::uint32_t range = be16(d, size, ranges + 2 * s, ok);
        if (!ok || start > end || start == 0xFFFF || budget == 0) {
            continue;
        }
        end = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, start + budget - 1));
        budget -= end - start + 1;
        for (std::uint32_t c = start; c <= end && ok; ++c) {
            std::uint32_t glyph = 0;
            if (range == 0) {
                glyph = (c + delta) & 0xFFFF;
            } else {
                const std::size_t where = ranges + 2 * s + range + 2 * (c - start);
                glyph = be16(d, size, where, ok);
                if (ok && glyph != 0) {
                    glyph = (glyph + delta) & 0xFFFF;
                }
            }
            if (ok) {
                sink(glyph, c);
            }
        }
    }
}

// Formats 0 (256 byte glyph ids) and 6 (a trimmed run of 16-bit glyph ids).
template <class Sink>
void read_byte_table(const unsigned char* d, std::size_t size, std::size_t at, Sink&& sink) {
    bool ok = true;
    const std::uint32_t format = be16(d, size, at, ok);
    if (format == 0) {
        for (std::uint32_t c = 0; c < 256 && at + 6 + c < size; ++c) {
            sink(d[at + 6 + c], c);
        }
        return;
    }
    const std::uint32_t first = be16(d, size, at + 6, ok);
    const std::uint32_t count = be16(d, size, at + 8, ok);
    for (std::uint32_t i = 0; i < count && ok && first + i < 256; ++i) {
        const std::uint32_t glyph = be16(d, size, at + 10 + 2 * i, ok);
        if (ok) {
            sink(glyph, first + i);
        }
    }
}

void read_format12(const unsigned char* d, std::size_t size, std::size_t at,
                   std::unordered_map<int, char32_t>& out, std::uint64_t& budget) {
    bool ok = true;
    const std::uint32_t groups = be32(d, size, at + 12, ok);
    for (std::uint32_t g = 0; g < groups && ok; ++g) {
        const std::size_t rec = at + 16 + 12 * static_cast<std::size_t>(g);
        const std::uint32_t first = be32(d, size, rec, ok);
        std::uint32_t last = be32(d, size, rec + 4, ok);
        const std::uint32_t glyph = be32(d, size, rec + 8, ok);
        if (!ok || last < first || first > 0x10FFFF || budget == 0) {
            continue;
        }
        last = static_cast<std::uint32_t>(std::min<std::uint64_t>({last, 0x10FFFF, first + budget - 1}));
        budget -= last - first + 1;
        for (std::uint32_t c = first; c <= last; ++c) {
            keep(out, glyph + (c - first), c);
        }
    }
}

// Calls fn(platform, encoding, offset) for every subtable of the font's cmap.
template <class Fn> void each_cmap_subtable(const unsigned char* d, std::size_t size, Fn&& fn) {
    if (!d) {
        return;
    }
    bool ok = true;
    std::size_t font = 0;
    if (be32(d, size, 0, ok) == 0x74746366) { // "ttcf": the first font of the collection
        font = be32(d, size, 12, ok);
    }
    const std::uint32_t tables = be16(d, size, font + 4, ok);
    std::size_t cmap = 0;
    for (std::uint32_t t = 0; t < tables && ok; ++t) {
        const std::size_t rec = font + 12 + 16 * static_cast<std::size_t>(t);
        if (be32(d, size, rec, ok) == 0x636D6170) { // "cmap"
            cmap = be32(d, size, rec + 8, ok);
            break;
        }
    }
    if (!ok || cmap == 0) {
        return;
    }
    const std::uint32_t subtables = be16(d, size, cmap + 2, ok);
    for (std::uint32_t s = 0; s < subtables && ok; ++s) {
        const std::size_t rec = cmap + 4 + 8 * static_cast<std::size_t>(s);
        const std::uint32_t platform = be16(d, size, rec, ok);
        const std::uint32_t encoding = be16(d, size, rec + 2, ok);
        const std::size_t at = cmap + be32(d, size, rec + 4, ok);
        if (ok) {
            fn(platform, encoding, at);
        }
    }
}

// The glyph maps of one font program.
struct FontGlyphMaps {
    std::unordered_map<int, char32_t> unicode;
    std::unordered_map<int, unsigned char> symbol;
    std::unordered_map<int, char32_t> outlined; // glyphs read from their outline so far (0: none)
};

// Glyphs rendered for their outline in one page read at most (a page may hold
// thousands of distinct unmapped glyphs; each takes a render).
constexpr std::size_t OUTLINE_BUDGET = 2048;

char32_t outlined_char(fz_context* ctx, fz_font* font, int gid, FontGlyphMaps& maps, std::size_t& budget) {
    const auto known = maps.outlined.find(gid);
    if (known != maps.outlined.end()) {
        return known->second;
    }
    if (budget == 0) {
        return 0;
    }
    --budget;
    const auto shape = glyph_shape(ctx, font, gid);
    const char32_t c = shape ? match_glyph_shape(ctx, *shape) : 0;
    maps.outlined.emplace(gid, c);
    return c;
}

void show_items(fz_context* ctx, const fz_text* text, fz_matrix ctm, UnmappedGlyphs& out,
                std::map<const fz_font*, FontGlyphMaps>& maps, std::size_t& budget) {
    for (const fz_text_span* span = text->head; span; span = span->next) {
        FontGlyphMaps* map = nullptr;
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            if (item.ucs != static_cast<int>(REPLACEMENT) || item.gid < 0) {
                continue;
            }
            if (!map) {
                auto found = maps.find(span->font);
                if (found == maps.end()) {
                    FontGlyphMaps glyphs;
                    const fz_buffer* buffer = span->font ? span->font->buffer : nullptr;
                    if (buffer && buffer->data) {
                        glyphs.unicode = sfnt_glyph_unicode(buffer->data, buffer->len);
                        glyphs.symbol = sfnt_glyph_symbol_codes(buffer->data, buffer->len);
                    }
                    found = maps.emplace(span->font, std::move(glyphs)).first;
                }
                map = &found->second;
            }
            const fz_point p = fz_transform_point(fz_make_point(item.x, item.y), ctm);
            if (const auto c = map->unicode.find(item.gid); c != map->unicode.end()) {
                out.recovered[glyph_origin_key(p.x, p.y)] = c->second;
            } else if (const char32_t o = outlined_char(ctx, span->font, item.gid, *map, budget); o != 0) {
                out.outlined[glyph_origin_key(p.x, p.y)] = o;
            }
            if (const auto c = map->symbol.find(item.gid); c != map->symbol.end()) {
                out.symbol_codes[glyph_origin_key(p.x, p.y)] = c->second;
            }
        }
    }
}

struct VisitorDevice {
    fz_device super;
    const TextVisitor* visit;
    std::exception_ptr* error;
};

void visit(fz_device* dev, const fz_text* text, fz_matrix ctm) {
    auto* d = reinterpret_cast<VisitorDevice*>(dev);
    if (*d->error) {
        return;
    }
    try {
        (*d->visit)(text, ctm);
    } catch (...) {
        *d->error = std::current_exception();
    }
}

void fill_text_cb(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
                  const float*, float, fz_color_params) {
    visit(dev, text, ctm);
}

void stroke_text_cb(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                    fz_colorspace*, const float*, float, fz_color_params) {
    visit(dev, text, ctm);
}

void clip_text_cb(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    visit(dev, text, ctm);
}

void clip_stroke_text_cb(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                         fz_matrix ctm, fz_rect) {
    visit(dev, text, ctm);
}

void ignore_text_cb(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    visit(dev, text, ctm);
}

} // namespace

std::unordered_map<int, char32_t> sfnt_glyph_unicode(const unsigned char* d, std::size_t size) {
    std::unordered_map<int, char32_t> out;
    std::uint64_t budget = CODE_BUDGET;
    const auto sink = [&](std::uint32_t glyph, std::uint32_t c) { keep(out, glyph, c); };
    each_cmap_subtable(d, size, [&](std::uint32_t platform, std::uint32_t encoding, std::size_t at) {
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        bool ok = true;
        const std::uint32_t format = be16(d, size, at, ok);
        if (!ok || !unicode) {
            return;
        }
        if (format == 4) {
            read_format4(d, size, at, budget, sink);
        } else if (format == 12) {
            read_format12(d, size, at, out, budget);
        }
    });
    return out;
}

std::unordered_map<int, unsigned char> sfnt_glyph_symbol_codes(const unsigned char* d, std::size_t size) {
    std::unordered_map<int, unsigned char> out;
    std::uint64_t budget = CODE_BUDGET;
    const auto sink = [&](std::uint32_t glyph, std::uint32_t c) {
        const std::uint32_t code = c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c;
        if (glyph != 0 && code >= 0x20 && code <= 0xFF) {
            out.emplace(static_cast<int>(glyph), static_cast<unsigned char>(code));
        }
    };
    each_cmap_subtable(d, size, [&](std::uint32_t platform, std::uint32_t encoding, std::size_t at) {
        bool ok = true;
        const std::uint32_t format = be16(d, size, at, ok);
        if (ok && platform == 3 && encoding == 0 && format == 4) {
            read_format4(d, size, at, budget, sink);
        } else if (ok && platform == 1 && encoding == 0 && (format == 0 || format == 6)) {
            read_byte_table(d, size, at, sink);
        }
    });
    return out;
}

GlyphOrigin glyph_origin_key(double x, double y) {
    return {std::llround(x * 64.0), std::llround(y * 64.0)};
}

void visit_text_items(fz_context* ctx, const std::function<void(fz_device*)>& draw, const TextVisitor& fn) {
    std::exception_ptr error;
    std::exception_ptr* state = &error;
    const TextVisitor* visitor = &fn;
    fz_device* dev = nullptr;
    guarded(
        ctx, "cannot read the page text",
        [&] {
            auto* d = fz_new_derived_device(ctx, VisitorDevice);
            d->visit = visitor;
            d->error = state;
            d->super.fill_text = fill_text_cb;
            d->super.stroke_text = stroke_text_cb;
            d->super.clip_text = clip_text_cb;
            d->super.clip_stroke_text = clip_stroke_text_cb;
            d->super.ignore_text = ignore_text_cb;
            dev = &d->super;
            draw(dev);
            fz_close_device(ctx, dev);
        },
        [&] { fz_drop_device(ctx, dev); });
    if (error) {
        std::rethrow_exception(error);
    }
}

UnmappedGlyphs recover_unmapped_glyphs(fz_context* ctx, const std::function<void(fz_device*)>& draw) {
    UnmappedGlyphs found;
    std::map<const fz_font*, FontGlyphMaps> maps;
    std::size_t budget = OUTLINE_BUDGET;
    visit_text_items(ctx, draw, [&](const fz_text* text, fz_matrix ctm) {
        show_items(ctx, text, ctm, found, maps, budget);
    });
    return found;
}

} // namespace kestrona::pdf
