// PdfWriter: new PDF documents from content streams, fonts, info and saving.
#include "core/pdf/pdf_writer.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/common/program_folders.h"
#include "core/pdf/mupdf_context.h"

namespace kestrona::pdf {

// Holds what the writer keeps for one added font. A font's id is its index in WriterState::fonts,
// so entries are appended and not removed, which keeps ids already handed out valid. The two gb_
// containers fill up while encode_text runs and are written into the font dictionary by save
// through finish_gb_font; for the other two kinds they stay empty.
struct WriterFontEntry {
    WriterFont wanted;
    fz_font* font = nullptr;
    pdf_obj* ref = nullptr;          // the font dictionary (indirect)
    std::map<int, int> gb_widths;    // BuiltinGb: CID -> width in 1/1000 em, for /W
    std::set<int> gb_codes;          // BuiltinGb: UTF-16 code units used, for /ToUnicode
};

// Owns every MuPDF handle of the writer. The destructor body runs before the members are
// destroyed, so `context` still keeps the fz_context alive while fonts, CMap and document are
// dropped. Handles that were never set are null, which MuPDF's drop functions accept.
struct WriterState {
    ContextRef context;
    pdf_document* doc = nullptr;
    pdf_cmap* gb_cmap = nullptr; // UniGB-UTF16-H, loaded with the first Chinese font
    std::vector<WriterFontEntry> fonts;

    fz_context* ctx() const { return context->get(); }
    ~WriterState() {
        fz_context* c = ctx();
        for (auto& f : fonts) {
            pdf_drop_obj(c, f.ref);
            fz_drop_font(c, f.font);
        }
        pdf_drop_cmap(c, gb_cmap);
        pdf_drop_document(c, doc);
    }
};

namespace {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::vector<int> code_points(std::string_view s) {
    std::vector<int> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead. A sequence that would run past the end of the input is handled the same
        // way, so the loop below never reads beyond `s`.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte; each continuation byte then adds six. For C3
        // A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, which is "é".
        int cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Advances by one byte and not by `len`, so a valid character that starts inside the
            // broken sequence is still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

// Splits a code point into UTF-16 code units: one below U+10000, otherwise a surrogate pair.
// U+1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 +
// 0x200 = 0xDE00.
std::vector<int> utf16_units(int cp) {
    if (cp < 0x10000) {
        return {cp};
    }
    const int v = cp - 0x10000;
    return {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)};
}

// Appends exactly `digits` hex digits, highest first and zero-padded: 0x41 with 4 digits gives
// "0041". The fixed width matters because a PDF hex string has no separators between codes. Bits
// above the requested digits are cut off.
void append_hex(std::string& out, unsigned value, int digits) {
    static const char* HEX = "0123456789ABCDEF";
    for (int k = digits - 1; k >= 0; --k) {
        out.push_back(HEX[(value >> (4 * k)) & 0xF]);
    }
}

// Bounds-checked access to a font by id. The reference points into a vector, so it must not be
// held across add_font, which can reallocate that vector.
const WriterFontEntry& entry_of(const WriterState& st, int font) {
    if (font < 0 || font >= static_cast<int>(st.fonts.size())) {
        throw std::invalid_argument("unknown font id " + std::to_string(font));
    }
    return st.fonts[static_cast<size_t>(font)];
}

// Compares all four fields, including those the font's kind does not use. Two Embedded requests
// with the same file but different `name` values therefore count as different fonts.
bool same_font(const WriterFont& a, const WriterFont& b) {
    return a.kind == b.kind && a.name == b.name && a.file == b.file && a.index == b.index;
}

// Base-14 fonts draw WinAnsi bytes; characters outside it are shown as '?'.
int winansi_byte(int cp) {
    const int b = fz_windows_1252_from_unicode(cp);
    return b < 0 ? '?' : b;
}

// The Unicode value a WinAnsi byte stands for (inverse of winansi_byte).
int unicode_of_winansi(int byte) {
    // Outside 0x80-0x9F, Windows-1252 and Unicode agree, so the byte is the code point. Inside
    // that range the loop searches for the character that encodes to this byte: 0x80 is found at
    // U+20AC, the euro sign. The search limit of 0x2200 covers the highest such character, U+2122.
    if (byte < 0x80 || byte >= 0xA0) {
        return byte;
    }
    for (int cp = 0x100; cp < 0x2200; ++cp) {
        if (fz_windows_1252_from_unicode(cp) == byte) {
            return cp;
        }
    }
    return '?';
}

// Writes /W and /ToUnicode of a built-in Chinese font from the codes used so far.
void finish_gb_font(fz_context* ctx, pdf_document* doc, const WriterFontEntry& f) {
    // Copies the sorted containers into plain arrays and builds the CMap text before entering
    // guarded. MuPDF reports errors with longjmp, which does not run C++ destructors, so objects
    // that own memory are kept outside the callback.
    const std::vector<std::pair<int, int>> widths(f.gb_widths.begin(), f.gb_widths.end());
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    const std::vector<int> codes(f.gb_codes.begin(), f.gb_codes.end());
    // A bfchar section may hold at most 100 entries, so the codes are split: 250 codes give
    // sections of 100, 100 and 50.
    for (size_t start = 0; start < codes.size(); start += 100) {
        const size_t n = std::min<size_t>(100, codes.size() - start);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (size_t k = 0; k < n; ++k) {
            std::string code;
            append_hex(code, static_cast<unsigned>(codes[start + k]), 4);
            // Code and target are the same number because this font's text is already written as
            // UTF-16 code units: <4E2D> maps to <4E2D>.
            cmap += "<" + code + "> <" + code + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    const auto* cdata = reinterpret_cast<const unsigned char*>(cmap.data());
    const size_t clen = cmap.size();
    const auto* w = widths.data();
    const size_t nw = widths.size();
    pdf_obj* fontobj = f.ref;
    fz_buffer* buf = nullptr;
    pdf_obj* arr = nullptr;
    pdf_obj* stream = nullptr;
    // fz_var keeps these locals out of registers, so the cleanup callback sees their current
    // values after a longjmp.
    fz_var(buf);
    fz_var(arr);
    fz_var(stream);
    guarded(
        ctx, "cannot finish Chinese font",
        [&] {
            pdf_obj* desc = pdf_array_get(ctx, pdf_dict_get(ctx, fontobj, PDF_NAME(DescendantFonts)), 0);
            arr = pdf_new_array(ctx, doc, static_cast<int>(2 * nw));
            // Builds /W in the form "cid [width]", one pair of array elements per CID, hence the
            // initial capacity of 2 * nw. A CID of 34 with width 500 becomes 34 [500].
            for (size_t i = 0; i < nw; ++i) {
                pdf_array_push_int(ctx, arr, w[i].first);
                pdf_obj* inner = pdf_array_push_array(ctx, arr, 1);
                pdf_array_push_int(ctx, inner, w[i].second);
            }
            if (desc) {
                pdf_dict_put(ctx, desc, PDF_NAME(W), arr);
            }
            buf = fz_new_buffer_from_copied_data(ctx, cdata, clen);
            stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
            // pdf_dict_put replaces an existing entry and takes its own reference, so a repeated
            // save installs the fuller tables and the local references can be dropped below.
            pdf_dict_put(ctx, fontobj, PDF_NAME(ToUnicode), stream);
        },
        [&] {
            fz_drop_buffer(ctx, buf);
            pdf_drop_obj(ctx, arr);
            pdf_drop_obj(ctx, stream);
        });
}

} // namespace

// The name is both the key add_page puts into the page's /Font resources and the operand content
// streams must use with Tf: id 0 is selected as "/F0 12 Tf".
std::string font_resource_name(int font) { return "F" + std::to_string(font); }

PdfWriter::PdfWriter() : state_(std::make_unique<WriterState>()) {
    state_->context = thread_context();
    fz_context* ctx = state_->ctx();
    pdf_document* doc = nullptr;
    // Created into a local first; if this throws, state_->doc is still null and the state's
    // destructor has no document to release.
    guarded(ctx, "cannot create PDF", [&] { doc = pdf_create_document(ctx); });
    state_->doc = doc;
}

// Defined here because WriterState is an incomplete type in the header, and unique_ptr needs the
// complete type to delete it.
PdfWriter::~PdfWriter() = default;

// Returns the id of an equal font if there is one; otherwise loads the font, adds its dictionary
// to the document and appends an entry. Nothing is appended on failure, so the ids in use do not
// change.
int PdfWriter::add_font(const WriterFont& font) {
    WriterState& st = *state_;
    for (size_t i = 0; i < st.fonts.size(); ++i) {
        if (same_font(st.fonts[i].wanted, font)) {
            return static_cast<int>(i);
        }
    }
    fz_context* ctx = st.ctx();
    pdf_document* doc = st.doc;
    const std::string file = path_to_utf8(font.file);
    const char* cfile = file.c_str();
    const char* cname = font.name.c_str();
    const int index = font.index;
    const WriterFontKind kind = font.kind;
    // All BuiltinGb entries share one CMap, so it is loaded only while the state has none.
    const bool need_cmap = kind == WriterFontKind::BuiltinGb && !st.gb_cmap;
    fz_font* loaded = nullptr;
    pdf_obj* ref = nullptr;
    pdf_cmap* cmap = nullptr;
    fz_var(loaded);
    fz_var(ref);
    fz_var(cmap);
    const std::string what = "cannot load font " + (kind == WriterFontKind::Embedded ? file : font.name);
    try {
        guarded(ctx, what.c_str(), [&] {
            switch (kind) {
            case WriterFontKind::Base14:
                loaded = fz_new_base14_font(ctx, cname);
                ref = pdf_add_simple_font(ctx, doc, loaded, PDF_SIMPLE_ENCODING_LATIN);
                break;
            case WriterFontKind::Embedded:
                loaded = fz_new_font_from_file(ctx, nullptr, cfile, index, 0);
                ref = pdf_add_cid_font(ctx, doc, loaded);
                break;
            case WriterFontKind::BuiltinGb:
                loaded = fz_new_cjk_font(ctx, FZ_ADOBE_GB);
                // The two zeros select horizontal writing and the non-serif style.
                ref = pdf_add_cjk_font(ctx, doc, loaded, FZ_ADOBE_GB, 0, 0);
                if (need_cmap) {
                    cmap = pdf_load_system_cmap(ctx, "UniGB-UTF16-H");
                }
                break;
            }
        });
    } catch (...) {
        // A step may fail after earlier ones succeeded, for instance when the font loads but its
        // dictionary cannot be added. No entry owns these handles yet, so whatever was obtained is
        // released here.
        pdf_drop_obj(ctx, ref);
        fz_drop_font(ctx, loaded);
        pdf_drop_cmap(ctx, cmap);
        throw;
    }
    // From here on the state owns the CMap and the new entry owns the font and its dictionary
    // reference; ~WriterState drops them.
    if (cmap) {
        st.gb_cmap = cmap;
    }
    WriterFontEntry entry;
    entry.wanted = font;
    entry.font = loaded;
    entry.ref = ref;
    st.fonts.push_back(std::move(entry));
    return static_cast<int>(st.fonts.size() - 1);
}

// Besides building the operand, this records widths and codes for a BuiltinGb font, although the
// method is const. Text for such a font has to be encoded before save, or its characters will be
// absent from /W and /ToUnicode. Empty input gives "<>"; "A" gives "<41>" in a base-14 font and
// "<0041>" in the Chinese one.
std::string PdfWriter::encode_text(int font, std::string_view utf8) const {
    WriterState& st = *state_;
    auto& f = const_cast<WriterFontEntry&>(entry_of(st, font));
    fz_context* ctx = st.ctx();
    std::string out = "<";
    for (int cp : code_points(utf8)) {
        switch (f.wanted.kind) {
        case WriterFontKind::Base14:
            append_hex(out, static_cast<unsigned>(winansi_byte(cp)), 2);
            break;
        case WriterFontKind::Embedded: {
            int gid = 0;
            fz_font* fnt = f.font;
            // With Identity-H the two-byte code is the glyph id itself. A character the font lacks
            // gets id 0, the missing glyph.
            guarded(ctx, "", [&] { gid = fz_encode_character(ctx, fnt, cp); });
            append_hex(out, static_cast<unsigned>(gid), 4);
            break;
        }
        case WriterFontKind::BuiltinGb:
            for (int unit : utf16_units(cp)) {
                append_hex(out, static_cast<unsigned>(unit), 4);
                if (unit >= 0xD800 && unit < 0xE000) {
                    continue; // surrogates: no CID of their own in this CMap
                }
                // /W is indexed by CID while the font program is measured by glyph id, so both
                // numbers are looked up for the same code unit.
                const int cid = pdf_lookup_cmap(st.gb_cmap, static_cast<unsigned>(unit));
                int gid = 0;
                float adv = 0.0f;
                fz_font* fnt = f.font;
                guarded(ctx, "", [&] {
                    gid = fz_encode_character(ctx, fnt, unit);
                    adv = fz_advance_glyph(ctx, fnt, gid, 0);
                });
                if (cid > 0) {
                    // Converts em to the 1/1000 em units of /W, rounding to nearest: an advance of
                    // 0.5 becomes 500. A CID met again overwrites its entry, and CIDs of 0 or
                    // below are not recorded.
                    f.gb_widths[cid] = static_cast<int>(adv * 1000.0f + 0.5f);
                }
                f.gb_codes.insert(unit);
            }
            break;
        }
    }
    out += ">";
    return out;
}

// The result is in em, so multiply it by the font size to get points. Unlike encode_text it
// records nothing, so measuring text does not add to the Chinese font's tables.
double PdfWriter::text_advance(int font, std::string_view utf8) const {
    const WriterState& st = *state_;
    const auto& f = entry_of(st, font);
    fz_context* ctx = st.ctx();
    fz_font* fnt = f.font;
    double total = 0.0;
    for (int cp : code_points(utf8)) {
        int ch = cp;
        if (f.wanted.kind == WriterFontKind::Base14) {
            // Measures the character that encode_text will really write: a Chinese character in a
            // base-14 font is measured as '?'.
            ch = unicode_of_winansi(winansi_byte(cp));
        }
        float adv = 0.0f;
        guarded(ctx, "", [&] { adv = fz_advance_glyph(ctx, fnt, fz_encode_character(ctx, fnt, ch), 0); });
        total += adv;
    }
    return total;
}

double PdfWriter::ascender(int font) const {
    const auto& f = entry_of(*state_, font);
    return fz_font_ascender(state_->ctx(), f.font);
}

double PdfWriter::descender(int font) const {
    const auto& f = entry_of(*state_, font);
    return fz_font_descender(state_->ctx(), f.font);
}

// Resolves all font ids before the document is touched, so an unknown id throws
// std::invalid_argument without adding anything. The content bytes are copied, and an id listed
// twice just sets the same resource key again.
void PdfWriter::add_page(Rect mediabox, int rotate, const std::string& content, const std::vector<int>& fonts) {
    WriterState& st = *state_;
    std::vector<std::pair<std::string, pdf_obj*>> font_refs;
    for (int id : fonts) {
        font_refs.emplace_back(font_resource_name(id), entry_of(st, id).ref);
    }
    fz_context* ctx = st.ctx();
    pdf_document* doc = st.doc;
    const fz_rect mb{static_cast<float>(mediabox.x0), static_cast<float>(mediabox.y0),
                     static_cast<float>(mediabox.x1), static_cast<float>(mediabox.y1)};
    const auto* data = reinterpret_cast<const unsigned char*>(content.data());
    const size_t len = content.size();
    const auto* refs = font_refs.data();
    const size_t nrefs = font_refs.size();
    fz_buffer* buf = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_var(buf);
    fz_var(resources);
    fz_var(page);
    guarded(
        ctx, "cannot add page",
        [&] {
            buf = fz_new_buffer_from_copied_data(ctx, data, len);
            resources = pdf_new_dict(ctx, doc, 2);
            pdf_obj* font_dict = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), static_cast<int>(nrefs) + 1);
            for (size_t i = 0; i < nrefs; ++i) {
                pdf_dict_puts(ctx, font_dict, refs[i].first.c_str(), refs[i].second);
            }
            page = pdf_add_page(ctx, doc, mb, rotate, resources, buf);
            // Position -1 appends the page at the end, so pages appear in the order of the calls.
            pdf_insert_page(ctx, doc, -1, page);
        },
        [&] {
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, buf);
        });
}

// Sets one key and leaves the others alone; setting the same key again replaces its value. The
// /Info dictionary is created by the first call that finds none.
void PdfWriter::set_info(const std::string& key, const std::string& value) {
    fz_context* ctx = state_->ctx();
    pdf_document* doc = state_->doc;
    const char* k = key.c_str();
    const char* v = value.c_str();
    guarded(ctx, "cannot set document information", [&] {
        pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
        if (!pdf_is_dict(ctx, info)) {
            // Make the object first: adding it may give the trailer a new copy.
            info = pdf_add_new_dict(ctx, doc, 4);
            pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), info);
        }
        pdf_dict_puts_drop(ctx, info, k, pdf_new_text_string(ctx, v));
    });
}

// Completes the Chinese fonts, then writes the file. The tables are rebuilt from everything
// encoded so far, so pages may be added and saved again after an earlier save.
void PdfWriter::save(const std::filesystem::path& path, const WriterSaveOptions& options) {
    WriterState& st = *state_;
    fz_context* ctx = st.ctx();
    pdf_document* doc = st.doc;
    for (const auto& f : st.fonts) {
        if (f.wanted.kind == WriterFontKind::BuiltinGb) {
            finish_gb_font(ctx, doc, f);
        }
    }
    const std::string name = path_to_utf8(path);
    const char* cname = name.c_str();
    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = options.compress ? 1 : 0;
    opts.do_compress_fonts = options.compress ? 1 : 0;
    const bool with_info = options.with_info;
    // The temporary message string lives until the end of this full expression, so the pointer
    // passed to guarded stays valid during the call.
    guarded(ctx, ("cannot save " + name).c_str(), [&] {
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
        if (!with_info && info) {
            // This changes the document in memory, not just the file: a later save with with_info
            // true has no /Info either, unless set_info is called again.
            pdf_dict_del(ctx, trailer, PDF_NAME(Info));
        }
        pdf_save_document(ctx, doc, cname, &opts);
    });
}

} // namespace kestrona::pdf
