// Unmapped sign glyphs read from the room they take on their line.
#include "core/recognition/glyph_reading.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/extraction/symbol_font_maps.h"
#include "core/ocr/drawn_signs.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/pdf/clip_render.h"
#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

constexpr double LETTER_PX = 28.0;
constexpr double MIN_ROOM_HEIGHTS = 0.3; // room narrower than this many glyph heights holds no sign
constexpr double MAX_ROOM_HEIGHTS = 2.0;
constexpr int FRAME_PX = 16;

bool symbol_font_name(const std::string& font) {
    return ascii_upper(font).find("SYMBOL") != std::string::npos;
}

bool plain_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'.' ||
           c == U',' || c == U'+' || c == U'-' || c == U'(' || c == U')' || c == U'/' || c == U'±' ||
           c == U'°' || c == U'×' || c == U'Ø' || c == U'φ' || c == U'⌀';
}

bool unmapped(const pdf::TextChar& ch, const pdf::TextSpan& span, bool outlines_read) {
    if (ch.c == U'\uFFFD') {
        // CAD symbol fonts are read by name.
        return ch.recovered == 0 && !(outlines_read && ch.outlined != 0) && !symbol_font_char(span.font);
    }
    return symbol_font_name(span.font) && !plain_char(ch.c) && !is_unicode_white_space(ch.c);
}

bool centre_inside(const Rect& r, const BBox& box) {
    const double cx = (r.x0 + r.x1) / 2.0;
    const double cy = (r.y0 + r.y1) / 2.0;
    return cx >= box.x0 && cx <= box.x1 && cy >= box.y0 && cy <= box.y1;
}

bool horizontal(const pdf::TextLine& line) {
    return std::abs(line.dir.y) < 0.05 && line.dir.x > 0.0;
}

// Calls fn(char, span) for every character of a horizontal line in the box.
template <class Fn> void each_char(const pdf::TextLayer& layer, const BBox& box, Fn&& fn) {
    for (const auto& block : layer.blocks) {
        for (const auto& line : block.lines) {
            if (!horizontal(line)) {
                continue;
            }
            for (const auto& span : line.spans) {
                for (const auto& ch : span.chars) {
                    if (ch.box.x1 > ch.box.x0 && centre_inside(ch.box, box)) {
                        fn(ch, span);
                    }
                }
            }
        }
    }
}

// The room between the mapped visible characters left and right of `glyph` on its
// line (characters of every span whose boxes share its height band).
BBox room_of(const pdf::TextLayer& layer, const BBox& box, const Rect& glyph, bool outlines_read) {
    double left = glyph.x0 - MAX_ROOM_HEIGHTS * glyph.height();
    double right = glyph.x1 + MAX_ROOM_HEIGHTS * glyph.height();
    each_char(layer, box, [&](const pdf::TextChar& ch, const pdf::TextSpan& span) {
        if (unmapped(ch, span, outlines_read) || is_unicode_white_space(ch.c)) {
            return;
        }
        const double overlap = std::min(ch.box.y1, glyph.y1) - std::max(ch.box.y0, glyph.y0);
        if (overlap < 0.5 * std::min(ch.box.height(), glyph.height())) {
            return;
        }
        if (ch.box.x1 <= glyph.x0 + 0.5 * glyph.width()) {
            left = std::max(left, ch.box.x1);
        } else {
            right = std::min(right, ch.box.x0);
        }
    });
    return BBox{std::max(left, box.x0), glyph.y0, std::min(right, box.x1), glyph.y1};
}

// The one sign the framed room shows: told from its ink (a plus over a bar, a
// slashed ring), else the reader's ° or × (read with strokes made `stroke_px`
// wide); empty for anything else. Ink touching the room's sides belongs to its
// neighbours and is left out.
std::string sign_in(const pdf::GrayImage& framed, int room_width, double stroke_px) {
    std::vector<ocr::InkBlob> own;
    for (const ocr::InkBlob& b : ocr::ink_blobs(framed)) {
        if (b.x0 > FRAME_PX && b.x1 < FRAME_PX + room_width) {
            own.push_back(b);
        }
    }
    if (own.empty()) {
        return {};
    }
    const ocr::InkBlob all = ocr::blob_hull(own);
    if (ocr::is_plus_minus(framed, own, all)) {
        return "±";
    }
    if (ocr::is_slashed_ring(framed, all)) {
        return "Ø";
    }
    pdf::GrayImage bold = framed;
    ocr::thicken_strokes(bold, static_cast<int>(std::lround(stroke_px - ocr::stroke_width_px(bold))));
    ocr::OcrRequest request;
    request.layout = ocr::OcrLayout::SingleChar;
    std::string sign;
    int signs = 0;
    for (const ocr::OcrWord& w : ocr::read_image_text(bold, request).words) {
        for (const ocr::OcrChar& c : w.chars) {
            if (c.text == "°" || c.text == "×" || c.text == "±" || c.text == "Ø") {
                sign = c.text;
                ++signs;
            }
        }
    }
    return signs == 1 ? sign : std::string();
}

std::string sign_in_room(const pdf::Document& document, int page_index, const BBox& room, double letter) {
    const double scale = std::clamp(LETTER_PX / letter, 1.0, 20.0);
    pdf::GrayImage image = pdf::render_box_gray(document, page_index, room, scale, std::size_t{1} << 20);
    if (image.pixels.empty()) {
        return {};
    }
    ocr::stretch_contrast(image);
    const ocr::TurnedImage framed = ocr::turn_image(image, 0.0, FRAME_PX);
    return sign_in(framed.image, image.width, 0.2 * letter * scale);
}

} // namespace

bool has_unmapped_signs(const pdf::TextLayer& layer, const BBox& box, bool outlines_read) {
    bool found = false;
    each_char(layer, box, [&](const pdf::TextChar& ch, const pdf::TextSpan& span) {
        found = found || unmapped(ch, span, outlines_read);
    });
    return found;
}

std::vector<Atom> read_unmapped_signs(const pdf::Document& document, int page_index,
                                      const pdf::TextLayer& layer, const BBox& box, bool outlines_read) {
    std::vector<Atom> atoms;
    if (!ocr::ocr_available()) {
        return atoms;
    }
    std::vector<std::pair<BBox, double>> rooms;
    each_char(layer, box, [&](const pdf::TextChar& ch, const pdf::TextSpan& span) {
        if (!unmapped(ch, span, outlines_read)) {
            return;
        }
        const BBox room = room_of(layer, box, ch.box, outlines_read);
        const bool seen =
            std::any_of(rooms.begin(), rooms.end(), [&](const auto& r) { return r.first == room; });
        if (!seen && room.width() >= MIN_ROOM_HEIGHTS * ch.box.height() && room.height() > 0.0) {
            rooms.emplace_back(room, span.size);
        }
    });
    for (const auto& [room, size] : rooms) {
        // The letter height from the type size, else (a font that gives its glyph
        // boxes from ascender to descender) from the glyph box.
        std::string sign;
        for (const double letter : {0.7 * size, 0.7 * room.height()}) {
            if (sign.empty() && letter > 0.0) {
                sign = sign_in_room(document, page_index, room, letter);
            }
        }
        if (sign.empty()) {
            continue;
        }
        Atom a;
        a.kind = AtomKind::Text;
        a.value = sign;
        a.x = room.x0;
        a.y = room.y0;
        a.w = room.width();
        a.h = room.height();
        a.page = page_index;
        a.font_size = size;
        atoms.push_back(a);
    }
    return atoms;
}

} // namespace kestrona
