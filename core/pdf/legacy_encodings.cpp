// Finding a page's legacy 8-bit fonts and reading their glyphs in their code page.
#include "core/pdf/legacy_encodings.h"

#include <cstring>
#include <set>
#include <vector>

#include "core/pdf/mupdf_context.h"

namespace kestrona::pdf {
namespace {

constexpr int MAX_FORM_DEPTH = 8;
constexpr std::size_t MAX_FONTS = 512;
constexpr std::size_t MAX_FORMS = 4096;
constexpr int NAME_SIZE = 256;

// What the font dictionary says, read without loading the font.
struct FontDict {
    int simple = 0;     // Type1, MMType1, TrueType or Type3
    int to_unicode = 0; // has /ToUnicode
    char base_font[NAME_SIZE] = {};
    int cyrillic = 0; // /Differences names of Cyrillic characters
    int greek = 0;    // … of Greek characters
    unsigned char named[256] = {};
};

void read_font_dict(fz_context* ctx, pdf_obj* dict, FontDict& out) {
    pdf_obj* subtype = pdf_dict_get(ctx, dict, PDF_NAME(Subtype));
    out.simple = pdf_name_eq(ctx, subtype, PDF_NAME(Type1)) || pdf_name_eq(ctx, subtype, PDF_NAME(MMType1)) ||
                 pdf_name_eq(ctx, subtype, PDF_NAME(TrueType)) || pdf_name_eq(ctx, subtype, PDF_NAME(Type3));
    out.to_unicode = pdf_dict_get(ctx, dict, PDF_NAME(ToUnicode)) != nullptr;
    const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(BaseFont)));
    if (!*name) {
        name = pdf_to_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Name)));
    }
    fz_strlcpy(out.base_font, name, sizeof out.base_font);
    pdf_obj* encoding = pdf_dict_get(ctx, dict, PDF_NAME(Encoding));
    pdf_obj* diff = pdf_is_dict(ctx, encoding) ? pdf_dict_get(ctx, encoding, PDF_NAME(Differences)) : nullptr;
    const int n = pdf_array_len(ctx, diff);
    int code = 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj* item = pdf_array_get(ctx, diff, i);
        if (pdf_is_int(ctx, item)) {
            code = pdf_to_int(ctx, item);
            continue;
        }
        if (pdf_is_name(ctx, item) && code >= 0 && code < 256) {
            const int c = fz_unicode_from_glyph_name(pdf_to_name(ctx, item));
            if (c > 0 && c != 0xFFFD) {
                out.named[code] = 1;
                out.cyrillic += c >= 0x400 && c <= 0x4FF;
                out.greek += c >= 0x370 && c <= 0x3FF;
            }
        }
        ++code;
    }
}

CodePage chosen_page(const FontDict& dict) {
    if (!dict.simple || dict.to_unicode) {
        return CodePage::None;
    }
    CodePage page = code_page_from_font_name(dict.base_font);
    if (page == CodePage::None && (dict.cyrillic > 0 || dict.greek > 0)) {
        page = dict.cyrillic >= dict.greek ? CodePage::Windows1251 : CodePage::Windows1253;
    }
    return page == CodePage::Windows1252 ? CodePage::None : page;
}

// Loads the font and reads its code tables into `out`; `name` gets MuPDF's font name.
void read_font_codes(fz_context* ctx, pdf_document* doc, pdf_obj* rdb, pdf_obj* dict, LegacyFont& out,
                     char (&name)[NAME_SIZE]) {
    pdf_font_desc* desc = nullptr;
    fz_var(desc);
    LegacyFont* codes = &out;
    guarded(
        ctx, "",
        [&] {
            desc = pdf_load_font(ctx, doc, rdb, dict);
            fz_strlcpy(name, desc->font ? fz_font_name(ctx, desc->font) : "", NAME_SIZE);
            for (int c = 0; c < 256; ++c) {
                codes->ucs[static_cast<std::size_t>(c)] =
                    static_cast<std::size_t>(c) < desc->cid_to_ucs_len ? desc->cid_to_ucs[c] : 0xFFFD;
                codes->gid[static_cast<std::size_t>(c)] = pdf_font_cid_to_gid(ctx, desc, c);
            }
        },
        [&] { pdf_drop_font(ctx, desc); });
}

bool same_codes(const LegacyFont& a, const LegacyFont& b) {
    return a.page == b.page && a.ucs == b.ucs && a.gid == b.gid && a.named == b.named;
}

// The resource dictionaries the page draws with: its own and those of its forms.
struct ResourceWalk {
    fz_context* ctx;
    std::vector<pdf_obj*> resources;
    std::set<int> seen_forms;

    void add(pdf_obj* res, int depth) {
        if (!res || resources.size() >= MAX_FORMS) {
            return;
        }
        resources.push_back(res);
        if (depth >= MAX_FORM_DEPTH) {
            return;
        }
        int n = 0;
        pdf_obj* xobjects = nullptr;
        guarded(ctx, "", [&] {
            xobjects = pdf_dict_get(ctx, res, PDF_NAME(XObject));
            n = pdf_dict_len(ctx, xobjects);
        });
        for (int i = 0; i < n; ++i) {
            pdf_obj* inner = nullptr;
            int num = 0;
            guarded(ctx, "", [&] {
                pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form))) {
                    num = pdf_to_num(ctx, x);
                    inner = pdf_dict_get(ctx, x, PDF_NAME(Resources));
                }
            });
            if (inner && (num == 0 || seen_forms.insert(num).second)) {
                add(inner, depth + 1);
            }
        }
    }
};

} // namespace

LegacyFonts legacy_fonts_of_page(fz_context* ctx, pdf_document* doc, pdf_obj* page) noexcept {
    LegacyFonts fonts;
    try {
        ResourceWalk walk{ctx, {}, {}};
        pdf_obj* res = nullptr;
        guarded(ctx, "", [&] { res = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)); });
        walk.add(res, 0);
        std::set<int> seen_fonts;
        std::set<std::string> other_fonts; // names of the page's fonts that are not recoded
        for (pdf_obj* rdb : walk.resources) {
            int n = 0;
            pdf_obj* dict = nullptr;
            guarded(ctx, "", [&] {
                dict = pdf_dict_get(ctx, rdb, PDF_NAME(Font));
                n = pdf_dict_len(ctx, dict);
            });
            for (int i = 0; i < n && seen_fonts.size() < MAX_FONTS; ++i) {
                pdf_obj* font = nullptr;
                int num = 0;
                FontDict info;
                FontDict* out = &info;
                try {
                    guarded(ctx, "", [&] {
                        font = pdf_dict_get_val(ctx, dict, i);
                        num = pdf_to_num(ctx, font);
                        read_font_dict(ctx, font, *out);
                    });
                    if (num != 0 && !seen_fonts.insert(num).second) {
                        continue;
                    }
                    if (chosen_page(info) == CodePage::None) {
                        other_fonts.insert(info.base_font);
                        continue;
                    }
                    LegacyFont codes;
                    char name[NAME_SIZE] = {};
                    read_font_codes(ctx, doc, rdb, font, codes, name);
                    codes.page = chosen_page(info);
                    for (std::size_t c = 0; c < 256; ++c) {
                        codes.named[c] = info.named[c] != 0;
                    }
                    // Two fonts of one name that read their codes differently cannot be
                    // told apart by name: neither is recoded.
                    if (*name) {
                        const auto [at, added] = fonts.emplace(name, codes);
                        if (!added && !same_codes(at->second, codes)) {
                            other_fonts.insert(name);
                        }
                    }
                } catch (const PdfError&) {
                    // A font MuPDF cannot load shows nothing to recode.
                }
            }
        }
        for (const std::string& name : other_fonts) {
            fonts.erase(name);
        }
    } catch (...) {
        // The fonts found so far.
    }
    return fonts;
}

char32_t recode_legacy_glyph(const LegacyFont& font, int ucs, int gid) {
    int code = -1;
    int same_char = 0;
    int same_glyph = 0;
    for (int c = 0; c < 256; ++c) {
        const auto at = static_cast<std::size_t>(c);
        if (font.ucs[at] != ucs) {
            continue;
        }
        ++same_char;
        if (font.gid[at] == gid) {
            ++same_glyph;
            code = same_glyph == 1 ? c : code;
        } else if (same_char == 1) {
            code = c;
        }
    }
    // Several codes read as this character: the glyph must tell them apart.
    if (code < 0 || (same_char > 1 && same_glyph != 1) || code < 0x80 ||
        font.named[static_cast<std::size_t>(code)]) {
        return 0;
    }
    const char32_t c = decode_code_page(font.page, static_cast<unsigned>(code));
    return c == static_cast<char32_t>(ucs) ? 0 : c;
}

std::map<GlyphOrigin, char32_t> recode_legacy_glyphs(fz_context* ctx, const LegacyFonts& fonts,
                                                     const std::function<void(fz_device*)>& draw) {
    std::map<GlyphOrigin, char32_t> found;
    if (fonts.empty()) {
        return found;
    }
    visit_text_items(ctx, draw, [&](const fz_text* text, fz_matrix ctm) {
        for (const fz_text_span* span = text->head; span; span = span->next) {
            const auto font = fonts.find(span->font ? fz_font_name(ctx, span->font) : "");
            if (font == fonts.end()) {
                continue;
            }
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item& item = span->items[i];
                const char32_t c = recode_legacy_glyph(font->second, item.ucs, item.gid);
                if (c != 0) {
                    const fz_point p = fz_transform_point(fz_make_point(item.x, item.y), ctm);
                    found[glyph_origin_key(p.x, p.y)] = c;
                }
            }
        }
    });
    return found;
}

} // namespace kestrona::pdf
