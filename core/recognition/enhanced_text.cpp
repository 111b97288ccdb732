// Enhanced text-layer extraction: character-level span reading (trimmed boxes,
// duplicate glyphs, diameter signs, symbol fonts) and character-set runs that keep
// their separators.
#include "core/recognition/enhanced_text.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/reading_geometry.h"
#include "core/text/char_variants.h"
#include "core/text/utf8.h"
#include "core/recognition/pipeline.h"
#include "core/extraction/symbol_font_maps.h"

namespace kestrona {
namespace {

constexpr char32_t DIAMETER = U'\u03C6';
constexpr double DUPLICATE_OVERLAP_RATIO = 0.5;

BBox to_bbox(const Rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

double area(const BBox& b) {
    return std::max(b.x1 - b.x0, 0.0) * std::max(b.y1 - b.y0, 0.0);
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// `lone_unmapped`: the character is the span's only unmapped glyph; a run of
// several cannot be told apart by font name and stays unread.
char32_t read_char(char32_t c, const std::string& font, bool lone_unmapped, EnhancedLevers levers) {
    if ((levers & LEVER_SYMBOL_FONT_MAPS) != 0 && c == U'\uFFFD' && lone_unmapped) {
        if (const auto mapped = symbol_font_char(font)) {
            c = *mapped;
        }
    }
    if ((levers & LEVER_DIAMETER_SIGNS) != 0 && (c == U'\u00D8' || c == U'\u2300' || c == U'\u2205')) {
        c = DIAMETER;
    }
    return c;
}

// The character a glyph stands for before the sign rules: its code page's character
// (8-bit fonts without ToUnicode), the sign a sign font draws on its letter, the
// character its embedded font's cmap names (`fonts`: not for sign fonts, whose cmap
// names the letter codes) or the one its outline matches.
char32_t glyph_char(const pdf::TextChar& ch, const std::string& font, bool fonts, EnhancedLevers levers) {
    if ((levers & LEVER_LEGACY_CODE_PAGES) != 0 && ch.recoded != 0) {
        return ch.recoded;
    }
    if ((levers & LEVER_SIGN_FONT_LETTERS) != 0) {
        const char32_t code = ch.recovered != 0 ? ch.recovered : ch.symbol_code;
        if (const auto sign = sign_font_letter(font, ch.c == U'\uFFFD' ? code : ch.c)) {
            return *sign;
        }
    }
    if (fonts && ch.c == U'\uFFFD' && ch.recovered != 0) {
        return ch.recovered;
    }
    // CAD symbol fonts are read by name (a lone unmapped glyph is their sign).
    if ((levers & LEVER_GLYPH_OUTLINES) != 0 && ch.c == U'\uFFFD' && ch.outlined != 0 &&
        !symbol_font_char(font)) {
        return ch.outlined;
    }
    return ch.c;
}

struct ReadChar {
    char32_t c;
    BBox box;
    bool has_box;
};

// Characters already read in this box, for the duplicate test.
struct SeenGlyphs {
    std::vector<ReadChar> chars;

    bool repeats(const ReadChar& ch) const {
        if (!ch.has_box || is_unicode_white_space(ch.c)) {
            return false;
        }
        const double own = area(ch.box);
        return std::any_of(chars.begin(), chars.end(), [&](const ReadChar& seen) {
            if (seen.c != ch.c) {
                return false;
            }
            const BBox inter{std::max(seen.box.x0, ch.box.x0), std::max(seen.box.y0, ch.box.y0),
                             std::min(seen.box.x1, ch.box.x1), std::min(seen.box.y1, ch.box.y1)};
            const double smaller = std::min(own, area(seen.box));
            return smaller > 0.0 && area(inter) >= smaller * DUPLICATE_OVERLAP_RATIO;
        });
    }
};

std::optional<std::u32string> allowed_chars(const TextExtractionOptions& options, EnhancedLevers levers) {
    if (!options.charset) {
        return std::nullopt;
    }
    std::u32string allowed = utf8_to_u32(*options.charset);
    if (allowed.empty()) {
        return allowed;
    }
    if ((levers & LEVER_DIAMETER_SIGNS) != 0) {
        allowed.push_back(DIAMETER);
    }
    if ((levers & LEVER_ATTACHED_WORDS) != 0) {
        allowed.append(ATTACHED_SYMBOL_CHARS);
    }
    return allowed;
}

bool allowed_char(const std::optional<std::u32string>& allowed, char32_t c, EnhancedLevers levers) {
    if (!allowed) {
        return true;
    }
    if (allowed->find(c) != std::u32string::npos) {
        return true;
    }
    return (levers & LEVER_ATTACHED_WORDS) != 0 && is_attached_word_char(c);
}

// A tilde (or its full-width forms) with a digit on either side, white space
// between allowed.
bool is_range_tilde(const std::u32string& chars, std::size_t i) {
    if (chars[i] != U'~' && chars[i] != U'\uFF5E' && chars[i] != U'\u301C') {
        return false;
    }
    std::size_t before = i;
    while (before > 0 && is_unicode_white_space(chars[before - 1])) {
        --before;
    }
    std::size_t after = i + 1;
    while (after < chars.size() && is_unicode_white_space(chars[after])) {
        ++after;
    }
    return before > 0 && is_digit(chars[before - 1]) && after < chars.size() && is_digit(chars[after]);
}

bool is_diameter_sign(char32_t c) {
    return c == DIAMETER || c == U'\u00D8' || c == U'\u2300' || c == U'\u2205';
}

// A reference mark of a dimension: a run of one to three asterisks written against
// its number, before it (*12.5, 2*Ø5.6, *R3) or after it (12.5*, 30°**). Asterisks
// before a word or standing apart (the notes' *NOTE, * SEE) are not.
bool is_reference_mark(const std::u32string& chars, std::size_t i) {
    if (chars[i] != U'*') {
        return false;
    }
    std::size_t start = i;
    while (start > 0 && chars[start - 1] == U'*') {
        --start;
    }
    std::size_t end = i + 1;
    while (end < chars.size() && chars[end] == U'*') {
        ++end;
    }
    if (end - start > 3) {
        return false;
    }
    const bool number_after =
        end < chars.size() && (is_digit(chars[end]) ||
                               ((is_diameter_sign(chars[end]) || chars[end] == U'R' || chars[end] == U'M') &&
                                end + 1 < chars.size() && is_digit(chars[end + 1])));
    const bool number_before =
        start > 0 && (is_digit(chars[start - 1]) || chars[start - 1] == U'°' || chars[start - 1] == U'"');
    return number_after || number_before;
}

// The characters of a span with the marks of the reference-marks lever made what
// they are read as: a double prime after a number is the inch mark ".
void read_inch_marks(std::u32string& chars) {
    for (std::size_t i = 1; i < chars.size(); ++i) {
        if (chars[i] == U'\u2033' && is_digit(chars[i - 1])) {
            chars[i] = U'"';
        }
    }
}

// Kept from a span: an allowed character, or a mark that belongs to the dimension.
bool kept_char(const std::optional<std::u32string>& allowed, const std::u32string& chars, std::size_t i,
               EnhancedLevers levers) {
    if (allowed_char(allowed, chars[i], levers)) {
        return true;
    }
    const bool inch = chars[i] == U'"' && i > 0 && is_digit(chars[i - 1]);
    return (levers & LEVER_REFERENCE_MARKS) != 0 && (inch || is_reference_mark(chars, i));
}

// The atoms of one span's text with its character-set runs kept apart by one
// separator: one atom from the first run's start to the last run's end.
std::vector<Atom> separated_span_atoms(const Atom& whole, const std::optional<std::u32string>& allowed,
                                       EnhancedLevers levers) {
    std::u32string chars = utf8_to_u32(whole.value);
    if ((levers & LEVER_REFERENCE_MARKS) != 0) {
        read_inch_marks(chars);
    }
    std::vector<bool> keep(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        keep[i] = kept_char(allowed, chars, i, levers);
    }
    std::size_t first = chars.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (keep[i] && !is_unicode_white_space(chars[i])) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    if (first >= last) {
        return {};
    }
    std::u32string text;
    bool gap = false;
    bool joined = false; // white space after a range tilde leaves no separator
    for (std::size_t i = first; i < last; ++i) {
        if (keep[i] && joined && is_unicode_white_space(chars[i])) {
            continue;
        }
        if (keep[i]) {
            if (gap && !text.empty()) {
                text.push_back(U' ');
            }
            gap = false;
            joined = false;
            text.push_back(chars[i]);
            continue;
        }
        // A dropped "x" between two digits is the multiplication sign.
        if ((chars[i] == U'x' || chars[i] == U'X') && i > 0 && i + 1 < chars.size() &&
            is_digit(chars[i - 1]) && is_digit(chars[i + 1]) && allowed_char(allowed, U'×', levers)) {
            text.push_back(U'×');
            gap = false;
            continue;
        }
        // A dropped tilde between two numbers is a range: "1.66 ~1.7" reads 1.66~1.7.
        if ((levers & LEVER_RANGE_TILDE) != 0 && is_range_tilde(chars, i)) {
            while (!text.empty() && is_unicode_white_space(text.back())) {
                text.pop_back();
            }
            text.push_back(U'~');
            gap = false;
            joined = true;
            continue;
        }
        gap = !joined || !is_unicode_white_space(chars[i]);
    }
    if (first == 0 && last == chars.size()) {
        Atom atom = whole;
        atom.value = u32_to_utf8(text);
        return {atom};
    }
    Atom atom = segment_atom(whole, first, last, chars.size());
    atom.value = u32_to_utf8(text);
    return {atom};
}

// One atom per maximal run of allowed characters, as the plain extraction cuts them.
std::vector<Atom> run_span_atoms(const Atom& whole, const std::optional<std::u32string>& allowed,
                                 EnhancedLevers levers) {
    if (!allowed) {
        return {whole};
    }
    std::u32string chars = utf8_to_u32(whole.value);
    if ((levers & LEVER_REFERENCE_MARKS) != 0) {
        read_inch_marks(chars);
    }
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < chars.size();) {
        if (!kept_char(allowed, chars, i, levers)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < chars.size() && kept_char(allowed, chars, i, levers)) {
            ++i;
        }
        runs.emplace_back(start, i);
    }
    const bool marks = (levers & LEVER_REFERENCE_MARKS) != 0;
    if (runs.size() == 1 && runs.front().first == 0 && runs.front().second == chars.size()) {
        Atom atom = whole;
        if (marks) {
            atom.value = u32_to_utf8(chars);
        }
        return {atom};
    }
    std::vector<Atom> out;
    for (const auto& [start, end] : runs) {
        Atom atom = segment_atom(whole, start, end, chars.size());
        if (marks) {
            atom.value = u32_to_utf8(chars.substr(start, end - start));
        }
        out.push_back(std::move(atom));
    }
    return out;
}

using Piece = std::vector<ReadChar>;

std::optional<BBox> piece_box(const Piece& piece, bool trimmed) {
    std::optional<BBox> box;
    for (const ReadChar& ch : piece) {
        if (ch.has_box && (!trimmed || !is_unicode_white_space(ch.c))) {
            box = box ? bbox_union(*box, ch.box) : ch.box;
        }
    }
    return box;
}

// A glyph box may stick out this fraction of its height past the widened box and
// still count as inside: fonts give boxes a little taller or wider than the ink.
constexpr double GLYPH_OVERHANG_RATIO = 0.05;

// Inside with a tolerance of GLYPH_OVERHANG_RATIO of the piece's height on top of
// the usual margin (trimmed pieces only).
bool piece_inside(const BBox& piece, const BBox& bbox, bool trimmed) {
    const double extra = trimmed ? GLYPH_OVERHANG_RATIO * std::max(piece.y1 - piece.y0, 0.0) : 0.0;
    return bbox_fully_inside(piece, bbox, CONTAIN_EPS + extra);
}

// Slanted lettering: the box of a glyph is the hull of its turned em square and
// reaches far past its ink at two corners, so a box drawn tightly around the ink
// cuts it. There a glyph counts as inside when its centre is (every glyph of the
// piece, blanks aside).
bool centres_inside(const Piece& piece, const BBox& bbox) {
    bool any = false;
    for (const ReadChar& ch : piece) {
        if (is_unicode_white_space(ch.c)) {
            continue;
        }
        if (!ch.has_box || !center_inside_bbox(bbox_center(ch.box), bbox)) {
            return false;
        }
        any = true;
    }
    return any;
}

// Lettering further than the angle tolerance from every axis.
bool slanted(double angle) {
    const double off = std::fmod(std::abs(angle), 90.0);
    return std::min(off, 90.0 - off) > ANGLE_TOL_DEG;
}

bool blank_piece(const Piece& piece) {
    return std::all_of(piece.begin(), piece.end(),
                       [](const ReadChar& ch) { return is_unicode_white_space(ch.c); });
}

// What of a span counts as inside the box: the whole span when its box (without its
// edge white space, with the trimmed-inside lever) is inside; with that lever also
// the words of a span that crosses the box edge, each fully inside (a chain of
// dimensions written as one span).
// `by_centres`: slanted lettering measured by its glyph centres (centres_inside).
std::vector<Piece> inside_pieces(const Piece& chars, const BBox& span_box, const BBox& bbox, bool trimmed,
                                 bool partial_clip, bool by_centres) {
    if (chars.empty() || blank_piece(chars)) {
        return {};
    }
    const std::optional<BBox> box =
        trimmed || partial_clip ? piece_box(chars, trimmed) : std::optional(span_box);
    if ((box && piece_inside(*box, bbox, trimmed)) || (by_centres && centres_inside(chars, bbox))) {
        return {chars};
    }
    if (!trimmed || partial_clip) {
        return {};
    }
    std::vector<Piece> words;
    Piece word;
    auto close_word = [&] {
        if (!word.empty()) {
            const auto wb = piece_box(word, true);
            if ((wb && piece_inside(*wb, bbox, true)) || (by_centres && centres_inside(word, bbox))) {
                words.push_back(word);
            }
            word.clear();
        }
    };
    for (const ReadChar& ch : chars) {
        if (is_unicode_white_space(ch.c)) {
            close_word();
        } else {
            word.push_back(ch);
        }
    }
    close_word();
    return words;
}

// The atoms of one inside piece of a span.
void add_piece_atoms(Piece chars, const pdf::TextSpan& span, double angle, int page_index,
                     const TextExtractionOptions& options, const std::optional<std::u32string>& allowed,
                     EnhancedLevers levers, SeenGlyphs& seen, std::vector<Atom>& atoms) {
    const bool trimmed = (levers & LEVER_TRIMMED_INSIDE) != 0;
    const std::size_t read = chars.size();
    if ((levers & LEVER_DUPLICATE_GLYPHS) != 0) {
        Piece kept;
        for (const ReadChar& ch : chars) {
            if (seen.repeats(ch)) {
                continue;
            }
            if (ch.has_box && !is_unicode_white_space(ch.c)) {
                seen.chars.push_back(ch);
            }
            kept.push_back(ch);
        }
        chars = std::move(kept);
    }
    if (chars.empty() || blank_piece(chars)) {
        return;
    }
    // The span's own box unless characters were cut away or trimmed.
    const bool own_box = !trimmed && !options.partial_clip && chars.size() == read;
    const std::optional<BBox> box = own_box ? std::optional(to_bbox(span.box)) : piece_box(chars, trimmed);
    if (!box) {
        return;
    }
    if (!options.exclude_bboxes.empty() &&
        covered_by_exclude_bboxes(*box, options.exclude_bboxes, options.exclude_overlap_percent)) {
        return;
    }
    std::u32string text;
    for (const ReadChar& ch : chars) {
        text.push_back(ch.c);
    }
    const double height = box->y1 - box->y0;
    Atom whole;
    whole.kind = AtomKind::Text;
    whole.value = trimmed ? trim_unicode(u32_to_utf8(text)) : u32_to_utf8(text);
    whole.x = box->x0;
    whole.y = box->y0;
    whole.w = std::max(box->x1 - box->x0, MIN_SPAN_EXTENT);
    whole.h = std::max(height, MIN_SPAN_EXTENT);
    whole.angle = angle;
    whole.page = page_index;
    whole.font_size = span.size != 0.0 ? span.size : std::max(height, MIN_SPAN_EXTENT);
    std::vector<Atom> pieces = (levers & LEVER_NO_MEANING_CHANGE) != 0
                                   ? separated_span_atoms(whole, allowed, levers)
                                   : run_span_atoms(whole, allowed, levers);
    for (auto& a : pieces) {
        atoms.push_back(std::move(a));
    }
}

} // namespace

bool is_attached_word_char(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
           (c >= U'\u00C0' && c <= U'\u00FF' && c != U'\u00D7' && c != U'\u00F7') ||
           (c >= U'\u0391' && c <= U'\u03C9') || (c >= U'\u0400' && c <= U'\u04FF') ||
           (c >= U'\u4E00' && c <= U'\u9FFF');
}

std::vector<Atom> extract_text_atoms_enhanced(const pdf::TextLayer& layer, int page_index, const BBox& bbox,
                                              const TextExtractionOptions& options, EnhancedLevers levers) {
    std::vector<Atom> atoms;
    const std::optional<std::u32string> allowed = allowed_chars(options, levers);
    if (allowed && allowed->empty()) {
        return atoms;
    }
    const bool trimmed = (levers & LEVER_TRIMMED_INSIDE) != 0;
    SeenGlyphs seen;
    for (const auto& block : layer.blocks) {
        for (const auto& line : block.lines) {
            const double angle = direction_angle(line.dir.x, line.dir.y);
            for (const auto& span : line.spans) {
                const BBox span_box = to_bbox(span.box);
                if (!bbox_touches(span_box, bbox)) {
                    continue;
                }
                // The span's characters as this mode reads them.
                std::vector<ReadChar> chars;
                chars.reserve(span.chars.size());
                // CAD sign fonts draw their signs on letter codes ("n" for the diameter):
                // their cmap says nothing about what a glyph means.
                const bool fonts = (levers & LEVER_SYMBOL_FONT_MAPS) != 0 && !is_sign_only_font(span.font);
                const auto base_char = [&](const pdf::TextChar& ch) {
                    return glyph_char(ch, span.font, fonts, levers);
                };
                const bool lone_unmapped =
                    std::count_if(span.chars.begin(), span.chars.end(),
                                  [&](const pdf::TextChar& ch) { return base_char(ch) == U'\uFFFD'; }) == 1;
                for (const auto& ch : span.chars) {
                    const BBox cb = to_bbox(ch.box);
                    chars.push_back({read_char(base_char(ch), span.font, lone_unmapped, levers), cb,
                                     ch.box.x1 > ch.box.x0 || ch.box.y1 > ch.box.y0});
                }
                if ((levers & LEVER_LOOK_ALIKE_CHARS) != 0) {
                    std::u32string text;
                    for (const ReadChar& ch : chars) {
                        text.push_back(ch.c);
                    }
                    text = read_dimension_look_alikes(std::move(text), DIAMETER);
                    for (std::size_t i = 0; i < chars.size(); ++i) {
                        chars[i].c = text[i];
                    }
                }
                if (options.partial_clip) {
                    std::erase_if(chars, [&](const ReadChar& ch) {
                        return !ch.has_box || !center_inside_bbox(bbox_center(ch.box), bbox);
                    });
                }
                const bool by_centres = (levers & LEVER_SLANTED_INSIDE) != 0 && slanted(angle);
                for (auto& piece :
                     inside_pieces(chars, span_box, bbox, trimmed, options.partial_clip, by_centres)) {
                    add_piece_atoms(piece, span, angle, page_index, options, allowed, levers, seen, atoms);
                }
            }
        }
    }
    return atoms;
}

} // namespace kestrona
