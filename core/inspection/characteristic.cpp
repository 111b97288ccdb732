// The characteristic reader: the text is first brought to one spelling (signs to
// markers, full-width forms to ASCII), then read left to right by a small
// recursive-descent reader: count, feature prefix, value, fit, deviations or
// limits, and the words that may follow a value.
#include "core/inspection/characteristic.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/inspection/iso286.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Markers the normalisation puts in place of the signs (never in a normalised text
// otherwise: control characters are dropped).
constexpr char32_t DIA = 0x01;        // Ø ø ⌀ ∅ φ Φ ϕ
constexpr char32_t PLUS_MINUS = 0x02; // ± and +/-
constexpr char32_t DEG = 0x03;        // ° º ˚
constexpr char32_t SQUARE = 0x04;     // □
constexpr char32_t HOLE_TAIL = 0x05;  // ↧ ↓ ⌴ ⌵: depth, counterbore, countersink
constexpr char32_t CELL = 0x06;       // 丨 | │: a frame's cell divider
constexpr char32_t GDT = 0x07;        // a geometric characteristic symbol
constexpr char32_t MODIFIER = 0x08;   // Ⓜ Ⓛ Ⓟ …: circled modifiers
// The two angle marks stay printable ASCII, unlike the control-code markers, so a typed ' or "
// reads exactly like a typographic prime. The double mark has two meanings: seconds inside an
// angle, inches after a plain number.
constexpr char32_t MINUTE = '\'';
constexpr char32_t SECOND = '"';

// The longest text read; a longer one is no dimension.
constexpr size_t MAX_TEXT = 200;
// Values beyond this (in any unit) are not sizes.
constexpr double MAX_VALUE = 1e6;

// The caller replaces each of these symbols by the single GDT marker, so the later stages know
// that a geometric symbol stood there but not which one.
bool is_gdt_symbol(char32_t c) {
    switch (c) {
    case 0x2316: // ⌖ position
    case 0x25CE: // ◎ concentricity
    case 0x22A5: // ⊥ perpendicularity
    case 0x27C2: // ⟂
    case 0x2225: // ∥ parallelism
    case 0x2AFD: // ⫽
    case 0x2220: // ∠ angularity
    case 0x2312: // ⌒ profile of a line
    case 0x2313: // ⌓ profile of a surface
    case 0x25CB: // ○ roundness
    case 0x25EF: // ◯
    case 0x232D: // ⌭ cylindricity
    case 0x23E5: // ⏥ flatness
    case 0x25B1: // ▱
    case 0x2197: // ↗ circular run-out
    case 0x2330: // ⌰ total run-out
    case 0x232F: // ⌯ symmetry
    case 0x23E4: // ⏤ straightness
        return true;
    default:
        return false;
    }
}

// Turns each code point into at most one output character. Codes below 0x20 are dropped, except
// tab and line breaks, which become spaces; that is what guarantees that a marker value in the
// result came from a sign and not from the input.
std::u32string normalise(std::string_view text) {
    std::u32string out;
    for (char32_t c : utf8_to_u32(text)) {
        // Runs before the switch so that full-width signs also reach its cases. U+FF18 minus
        // 0xFEE0 is 0x38, the digit 8; the full-width bar U+FF5C becomes '|' and then CELL.
        if (c >= 0xFF01 && c <= 0xFF5E) { // full-width ASCII
            c -= 0xFEE0;
        }
        switch (c) {
        case 0xD8:
        case 0xF8:
        case 0x2300:
        case 0x2205:
        case 0x3C6:
        case 0x3A6:
        case 0x3D5:
            out.push_back(DIA);
            continue;
        case 0xB1:
            out.push_back(PLUS_MINUS);
            continue;
        case 0xB0:
        case 0xBA:
        case 0x2DA:
            out.push_back(DEG);
            continue;
        case 0x25A1:
            out.push_back(SQUARE);
            continue;
        case 0x21A7:
        case 0x2193:
        case 0x2334:
        case 0x2335:
            out.push_back(HOLE_TAIL);
            continue;
        case 0x4E28:
        case '|':
        case 0x2502:
            out.push_back(CELL);
            continue;
        case 0x2032:
        case 0x2019:
        case 0xB4:
            out.push_back(MINUTE);
            continue;
        case 0x2033:
        case 0x201D:
            out.push_back(SECOND);
            continue;
        case 0xD7:
            out.push_back('x');
            continue;
        // Typographic minus signs and hyphens become the ASCII '-', the one form that the number
        // reader and the "+-" replacement below recognise.
        case 0x2212:
        case 0x2013:
        case 0x2010:
        case 0x2011:
            out.push_back('-');
            continue;
        case 0xFF5E:
        case 0x301C:
        case 0x223C:
            out.push_back('~');
            continue;
        case 0x3000:
        case 0xA0:
        case '\t':
        case '\n':
        case '\r':
            out.push_back(' ');
            continue;
        case 0x3001:
            out.push_back(',');
            continue;
        default:
            break;
        }
        if (is_gdt_symbol(c)) {
            out.push_back(GDT);
        } else if (c >= 0x24B6 && c <= 0x24E9) {
            out.push_back(MODIFIER);
        } else if (c >= 0x20) {
            out.push_back(c);
        }
    }
    // "+/-" and "+-" are ±.
    for (const std::u32string pm : {U"+/-", U"+-"}) {
        // Works on the finished string, when the full-width plus and the various minus signs are
        // already ASCII, so mixed spellings join too. Searching again from the same place
        // terminates, because the inserted marker cannot start another match.
        for (size_t at = out.find(pm); at != std::u32string::npos; at = out.find(pm, at)) {
            out.replace(at, pm.size(), 1, PLUS_MINUS);
        }
    }
    return out;
}

// ASCII only, and defined for each char32_t value, which std::isdigit is not. Full-width digits
// have become ASCII in normalise(). Callers rely on this range when they narrow a character to
// char.
bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char32_t upper(char32_t c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Rounds to nine decimals to remove binary noise from sums: 0.1 + 0.2 gives 0.30000000000000004
// and comes out as 0.3. Values read are at most 1e6, so the scaled value stays near 1e15, where a
// double still holds whole numbers exactly.
double tidy(double v) {
    const double r = std::round(v * 1e9) / 1e9;
    return r == 0.0 ? 0.0 : r; // no "-0"
}

// The flags keep what the double cannot show: how the number was written. leading_point decides
// the inch unit, and negative keeps the sign of "-0", which an angle such as -0°30' needs.
struct Number {
    double value = 0.0;
    bool leading_point = false; // ".250": an inch value
    bool comma = false;         // written with a decimal comma
    bool signed_ = false;       // an explicit + or -
    bool negative = false;      // a minus sign, also before zero
};

// Reads characters of a normalised text; every reader restores the position when
// it does not match.
class Reader {
  public:
    explicit Reader(std::u32string text) : s_(std::move(text)) {}

    bool done() const { return pos_ >= s_.size(); }
    // Returns 0 past the end, so callers may look ahead without checking the length. The 0 cannot
    // be mistaken for text, because normalise() lets no such character through.
    char32_t peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : 0; }
    size_t pos() const { return pos_; }
    // Not checked against the length. Callers pass a position saved from pos() or one computed
    // from characters they have already looked at, and the subtraction in take_word() depends on
    // the position not passing the end.
    void seek(size_t p) { pos_ = p; }
    void skip_spaces() {
        while (peek() == ' ') {
            ++pos_;
        }
    }
    // Must not be called with 0: at the end of the text peek() returns 0 as well, the comparison
    // would succeed and the position would move past the end.
    bool take(char32_t c) {
        if (peek() == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // A word, ASCII case ignored, not followed by another letter.
    bool take_word(std::u32string_view word) {
        if (s_.size() - pos_ < word.size()) {
            return false;
        }
        for (size_t i = 0; i < word.size(); ++i) {
            if (upper(s_[pos_ + i]) != upper(word[i])) {
                return false;
            }
        }
        // Only an ASCII letter blocks the match. "in" is therefore not found at the start of
        // "inch", while "Ra" is found in "Ra1.6" and a word directly before a Chinese character
        // still counts.
        if (is_letter(peek(word.size()))) {
            return false;
        }
        pos_ += word.size();
        return true;
    }
    // The view points into this reader's own string and is valid only as long as the reader lives.
    // The clamp matters because substr() throws when its start lies beyond the end.
    std::u32string_view rest() const { return std::u32string_view(s_).substr(std::min(pos_, s_.size())); }

    // [+-]? (digits ([.,] digits)? | [.,] digits). With `comma_ok` false a comma
    // ends the number.
    std::optional<Number> number(bool allow_sign, bool comma_ok = true) {
        const size_t start = pos_;
        Number n;
        bool negative = false;
        if (allow_sign && (peek() == '+' || peek() == '-')) {
            negative = peek() == '-';
            n.signed_ = true;
            n.negative = negative;
            ++pos_;
        }
        std::string ascii;
        while (is_digit(peek())) {
            ascii.push_back(static_cast<char>(peek()));
            ++pos_;
        }
        const bool has_int = !ascii.empty();
        // A separator belongs to the number only when a digit follows. In "0,-0.1" the number ends
        // at 0 and the comma is left for the caller, which is how two deviations can be told from
        // one decimal comma.
        if ((peek() == '.' || (comma_ok && peek() == ',')) && is_digit(peek(1))) {
            n.comma = peek() == ',';
            n.leading_point = !has_int && peek() == '.';
            if (!has_int) {
                ascii.push_back('0');
            }
            ascii.push_back('.');
            ++pos_;
            while (is_digit(peek())) {
                ascii.push_back(static_cast<char>(peek()));
                ++pos_;
            }
        }
        // A lone sign or separator ends here with no digits. The cap of 24 characters also keeps
        // the text far below the range at which std::stod would throw.
        if (ascii.empty() || ascii.size() > 24) {
            pos_ = start;
            return std::nullopt;
        }
        n.value = std::stod(ascii) * (negative ? -1.0 : 1.0);
        if (!std::isfinite(n.value) || std::abs(n.value) > MAX_VALUE) {
            pos_ = start;
            return std::nullopt;
        }
        return n;
    }

  private:
    std::u32string s_;
    size_t pos_ = 0;
};

// inch stays outside the Characteristic because it only steers the reading: it picks the default
// unit and keeps complete_limits() from adding table or general limits to an inch value.
struct Parsed {
    Characteristic c;
    bool inch = false;
};

// ---- Pieces ----------------------------------------------------------------------

// "4X", "4 x", "4×", "4*", "2-" (before a letter or sign), "4个".
std::optional<int> leading_count(Reader& r) {
    const size_t start = r.pos();
    const auto n = r.number(false, false);
    if (!n || n->value != std::floor(n->value) || n->value < 1 || n->value > 9999 || n->leading_point) {
        r.seek(start);
        return std::nullopt;
    }
    r.skip_spaces();
    const char32_t c = r.peek();
    if (c == 'x' || c == 'X' || c == '*') {
        r.take(c);
        // "1x45°" is a chamfer, not one place of 45°.
        const size_t after = r.pos();
        r.skip_spaces();
        // Looks past the x for a number followed directly by a degree sign. With "1x45°" it finds
        // 45 and DEG, refuses the count and leaves the text for read_chamfer(). With "4x Ø5" no
        // number follows, and the count 4 stands.
        if (auto m = r.number(false); m && r.peek() == DEG) {
            r.seek(start);
            return std::nullopt;
        }
        r.seek(after);
        r.skip_spaces();
        // "4X" with nothing after it has no feature to count, so it is not taken as a count.
        if (r.done()) {
            r.seek(start);
            return std::nullopt;
        }
        return static_cast<int>(n->value);
    }
    // The dash counts only before a letter or a diameter sign: "4-M8" is four M8 threads, while
    // "4-40 UNC" has a digit after the dash and remains whole for read_unified_thread().
    if (c == '-' && (is_letter(r.peek(1)) || r.peek(1) == DIA)) {
        r.take('-');
        return static_cast<int>(n->value);
    }
    if (r.take(U'个') || r.take(U'处')) {
        r.skip_spaces();
        return static_cast<int>(n->value);
    }
    r.seek(start);
    return std::nullopt;
}

// A trailing count: "3X", "2 X", "4 PLCS", "4 PL", "4 places", "4个", "4处".
std::optional<int> trailing_count(std::u32string& text) {
    static const std::u32string_view WORDS[] = {U"PLCS", U"PLACES", U"PL", U"X", U"个", U"处", U"*"};
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    for (const auto word : WORDS) {
        if (end < word.size() + 1) {
            continue;
        }
        size_t at = end - word.size();
        bool same = true;
        for (size_t i = 0; i < word.size(); ++i) {
            same = same && upper(text[at + i]) == word[i];
        }
        // A letter word must not be the tail of a longer one: the X of "BOX" has a letter before
        // it and is no count word. The Chinese words and '*' are exempt, as they are not ASCII
        // letters.
        if (!same || (at > 0 && is_letter(text[at - 1]) && is_letter(word[0]))) {
            continue;
        }
        size_t digits_end = at;
        while (digits_end > 0 && text[digits_end - 1] == ' ') {
            --digits_end;
        }
        size_t digits_start = digits_end;
        while (digits_start > 0 && is_digit(text[digits_start - 1])) {
            --digits_start;
        }
        // At most four digits, the same upper bound of 9999 as a leading count, which also keeps
        // std::stoi from overflowing.
        if (digits_start == digits_end || digits_end - digits_start > 4) {
            continue;
        }
        // The count stands apart from the value: "13.5 3X", not "13.53X".
        if (digits_start > 0 && text[digits_start - 1] != ' ') {
            continue;
        }
        if (digits_start == 0) {
            continue; // nothing before it: a leading count, read elsewhere
        }
        const int n = std::stoi(u32_to_utf8(text.substr(digits_start, digits_end - digits_start)));
        if (n < 1) {
            continue;
        }
        text.erase(digits_start);
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return n;
    }
    return std::nullopt;
}

// Degrees, minutes, seconds: 30°, 0°30', 30.5°; the value in degrees.
std::optional<double> angle_value(Reader& r, bool allow_sign, bool& had_degree) {
    const size_t start = r.pos();
    const auto deg = r.number(allow_sign, true);
    if (!deg) {
        return std::nullopt;
    }
    // The sum is built from the magnitude and gets its sign at the end. Otherwise the minutes of
    // -10°30' would be added towards zero and give -9.5 instead of -10.5.
    double value = std::abs(deg->value);
    had_degree = false;
    if (r.take(DEG)) {
        had_degree = true;
        const size_t after_deg = r.pos();
        if (auto min = r.number(false); min && r.take(MINUTE)) {
            value += min->value / 60.0;
            if (auto sec = r.number(false); sec && r.take(SECOND)) {
                value += sec->value / 3600.0;
            }
        } else {
            // A number after the degree sign without a minute mark is not part of this angle, so
            // it is handed back for whatever follows, such as a tolerance.
            r.seek(after_deg);
        }
    } else if (r.take(MINUTE)) { // 30' alone
        value /= 60.0;
        had_degree = true;
    } else {
        r.seek(start);
        return std::nullopt;
    }
    // Uses the sign flag and not the value: in -0°30' the degrees compare equal to zero, and only
    // the flag still makes the result -0.5.
    return deg->negative ? -value : value;
}

// A deviation: a signed number, or an unsigned zero; for angles with its units.
std::optional<double> deviation(Reader& r, bool angle) {
    if (angle) {
        const size_t start = r.pos();
        bool had = false;
        if (auto a = angle_value(r, true, had)) {
            return a;
        }
        r.seek(start);
    }
    if (auto n = r.number(true, true)) {
        return n->value;
    }
    return std::nullopt;
}

// "(a,b)", "(a b)", "(a)" with a decimal comma or point. A comma may separate the
// two or be a decimal comma: every split is tried and the one that reads as two
// numbers with the upper first wins.
std::optional<std::pair<double, std::optional<double>>> parenthesised_deviations(Reader& r, bool angle) {
    const size_t start = r.pos();
    if (!r.take('(')) {
        return std::nullopt;
    }
    const std::u32string_view rest = r.rest();
    const size_t close = rest.find(')');
    if (close == std::u32string_view::npos) {
        r.seek(start);
        return std::nullopt;
    }
    std::u32string inside(rest.substr(0, close));
    inside.erase(std::remove(inside.begin(), inside.end(), U' '), inside.end());
    // A piece counts only when it is used up completely. This is what makes trying every separator
    // work: a split in the wrong place leaves characters over on one side and is rejected.
    const auto read_all = [angle](const std::u32string& piece) -> std::optional<double> {
        Reader pr(piece);
        auto v = deviation(pr, angle);
        if (!v || !pr.done()) {
            return std::nullopt;
        }
        // "027" is no number of a deviation (leading zero before digits).
        if (piece.size() > 1 && (piece[0] == '0' || ((piece[0] == '+' || piece[0] == '-') &&
                                                     piece.size() > 2 && piece[1] == '0'))) {
            const size_t digit_at = piece[0] == '0' ? 0 : 1;
            if (digit_at + 1 < piece.size() && is_digit(piece[digit_at + 1])) {
                return std::nullopt;
            }
        }
        return v;
    };
    std::optional<std::pair<double, std::optional<double>>> found;
    // The undivided reading goes first, so "(0,1)" is the single deviation 0.1 and not the pair 0
    // and 1.
    if (auto one = read_all(inside)) {
        found = std::make_pair(*one, std::nullopt);
    }
    if (!found) {
        // Example "0,1,-0,2": splitting at the first comma leaves "1,-0,2", which is not one
        // number. Splitting at the second gives 0.1 and -0.2, with the upper first, and the search
        // ends there.
        for (size_t i = 0; i < inside.size(); ++i) {
            if (inside[i] != ',' && inside[i] != ';' && inside[i] != '/') {
                continue;
            }
            const auto a = read_all(inside.substr(0, i));
            const auto b = read_all(inside.substr(i + 1));
            if (a && b && *a >= *b) {
                found = std::make_pair(*a, std::optional<double>(*b));
                break;
            }
        }
    }
    if (!found) {
        r.seek(start);
        return std::nullopt;
    }
    // close counts from the character after the opening bracket, where the reader still stands, so
    // adding one moves just past the closing bracket.
    r.seek(r.pos() + close + 1);
    return found;
}

// Words that may follow a value without changing it, and the hole callout tails.
bool skip_tail_words(Reader& r, Parsed& p) {
    static const std::u32string_view IGNORED[] = {U"TYP.",  U"TYP", U"TYPICAL", U"EQS",
                                                  U"EQ SP", U"mm",  U"MM"};
    static const std::u32string_view HOLE_WORDS[] = {
        U"THRU",        U"THROUGH", U"DEEP", U"DP",       U"CBORE", U"CSK", U"COUNTERBORE",
        U"COUNTERSINK", U"通孔",    U"贯穿", U"完全贯穿", U"深",    U"沉孔"};
    for (;;) {
        r.skip_spaces();
        if (r.done()) {
            return true;
        }
        bool moved = false;
        for (const auto w : IGNORED) {
            if (r.take_word(w)) {
                moved = true;
                break;
            }
        }
        if (r.take_word(U"REF") || r.take_word(U"REF.")) {
            // Has the same effect as brackets around the whole text: read_whole() removes any
            // limits and complete_limits() adds none.
            p.c.reference = true;
            moved = true;
        }
        if (moved) {
            continue;
        }
        // A depth, counterbore or countersink sign, or a hole word: the rest is the
        // callout's further features.
        if (r.peek() == HOLE_TAIL) {
            // Hole callouts are limited like plain sizes in complete_limits(), so this change of
            // kind does not cost a linear or diameter value its general tolerance. A thread keeps
            // its kind, which exempts it from those limits.
            p.c.kind = p.c.kind == CharacteristicKind::Thread ? CharacteristicKind::Thread
                                                              : CharacteristicKind::HoleCallout;
            r.seek(r.pos() + r.rest().size());
            return true;
        }
        const size_t before = r.pos();
        // "Ø6,00 -30,00 DEEP", "Ø10.5 x 6 mm counterbore"
        if (!r.take('-') && !r.take('x')) {
            r.take('X');
        }
        r.skip_spaces();
        // Separator, number and unit are all optional, so "THRU" alone and "-30,00 DEEP" take the
        // same path. What was consumed counts only if a hole word follows; otherwise the position
        // is restored below.
        r.number(false);
        r.skip_spaces();
        r.take_word(U"mm");
        r.skip_spaces();
        for (const auto w : HOLE_WORDS) {
            if (r.take_word(w)) {
                if (p.c.kind == CharacteristicKind::Diameter || p.c.kind == CharacteristicKind::Linear) {
                    p.c.kind = CharacteristicKind::HoleCallout;
                }
                r.seek(r.pos() + r.rest().size());
                return true;
            }
        }
        r.seek(before);
        // A note in parentheses with letters: "(PTH)", "(Tapping Area)".
        if (r.peek() == '(') {
            const auto rest = r.rest();
            const size_t close = rest.find(')');
            // The note needs an ASCII letter or a character above U+2E80, where the East Asian
            // scripts lie. A bracket holding only digits, such as "(5)", is not skipped and makes
            // the reading fail, because it could be a value.
            if (close != std::u32string_view::npos &&
                std::any_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(close),
                            [](char32_t c) { return is_letter(c) || c > 0x2E80; })) {
                r.seek(r.pos() + close + 1);
                continue;
            }
        }
        return false;
    }
}

// ---- Values -------------------------------------------------------------------

// Fit letters and grade right after a value: "H7", "g6", "H7/g6", "JS9".
std::string read_fit(Reader& r) {
    const size_t start = r.pos();
    r.skip_spaces();
    const auto one = [&r]() -> std::string {
        std::string letters;
        while (is_letter(r.peek()) && letters.size() < 3) {
            letters.push_back(static_cast<char>(r.peek()));
            r.seek(r.pos() + 1);
        }
        std::string grade;
        while (is_digit(r.peek()) && grade.size() < 3) {
            grade.push_back(static_cast<char>(r.peek()));
            r.seek(r.pos() + 1);
        }
        // The closing checks keep part of a longer token from passing as a fit: after the grade
        // there may be no letter, no further digit and no decimal point, so "H7.5" is refused.
        if (letters.empty() || grade.empty() || !is_fit_position(letters) || is_letter(r.peek()) ||
            is_digit(r.peek()) || r.peek() == '.') {
            return {};
        }
        return letters + grade;
    };
    const std::string hole = one();
    if (hole.empty()) {
        r.seek(start);
        return {};
    }
    const size_t after_hole = r.pos();
    if (r.take('/')) {
        const std::string shaft = one();
        // In a pair the hole comes first with a capital and the shaft second in lower case, as in
        // "H7/g6". When the second part does not fit this, the slash stays unread for the caller.
        if (!shaft.empty() && std::isupper(static_cast<unsigned char>(hole[0])) &&
            std::islower(static_cast<unsigned char>(shaft[0]))) {
            return hole + "/" + shaft;
        }
    }
    r.seek(after_hole);
    return hole;
}

// Each limit is computed from the unrounded deviation and then tidied: 6 with 0 and -0.1 gives 6
// and 5.9. Without a nominal only the deviations are stored, so the nominal must be set before the
// call.
void set_deviations(Characteristic& c, double upper_dev, double lower_dev, const char* source) {
    c.upper_deviation = tidy(upper_dev);
    c.lower_deviation = tidy(lower_dev);
    if (c.nominal) {
        c.upper = tidy(*c.nominal + upper_dev);
        c.lower = tidy(*c.nominal + lower_dev);
    }
    c.limits_source = source;
}

// After the nominal: deviations, a fit, MAX/MIN, a range or the limit form.
bool read_after_value(Reader& r, Parsed& p, bool angle) {
    Characteristic& c = p.c;
    r.skip_spaces();
    if (!angle) {
        // The fit does not end the search: in "Ø10 H7 (+0.015,0)" the written numbers are read
        // next. They then take precedence, because complete_limits() leaves existing limits alone.
        c.fit = read_fit(r);
        r.skip_spaces();
    }
    // ±t
    if (r.take(PLUS_MINUS)) {
        r.skip_spaces();
        const auto t = deviation(r, angle);
        if (!t || *t < 0) {
            return false;
        }
        set_deviations(c, *t, -*t, "explicit");
        return true;
    }
    // (upper,lower) or (single)
    if (auto dev = parenthesised_deviations(r, angle)) {
        if (dev->second) {
            set_deviations(c, dev->first, *dev->second, "explicit");
        } else if (dev->first >= 0) {
            set_deviations(c, dev->first, 0.0, "explicit"); // one-sided: the other is zero
        } else {
            set_deviations(c, 0.0, dev->first, "explicit");
        }
        return true;
    }
    // "+0.021 0", "+0.280/0", "-0.1 -0.2": two deviations without brackets.
    {
        const size_t start = r.pos();
        if (r.peek() == '+' || r.peek() == '-') {
            const auto a = deviation(r, angle);
            r.skip_spaces();
            r.take('/');
            r.skip_spaces();
            const auto b = deviation(r, angle);
            // The upper deviation must come first. "-0.1 -0.2" passes, while "-0.2 -0.1" does not
            // and is left unread after the position is restored below.
            if (a && b && *a >= *b) {
                set_deviations(c, *a, *b, "explicit");
                return true;
            }
            if (a && !b) {
                // A lone signed value is a one-sided deviation only at the end:
                // "Ø6 -30 DEEP" is a depth.
                r.seek(start);
                const auto only = deviation(r, angle);
                const size_t after = r.pos();
                r.skip_spaces();
                if (r.done()) {
                    set_deviations(c, *only >= 0 ? *only : 0.0, *only >= 0 ? 0.0 : *only, "explicit");
                    return true;
                }
                r.seek(after);
            }
        }
        // Puts the sign back for the tail. In "Ø6 -30 DEEP" the -30 is followed by more text, so
        // it is no deviation; skip_tail_words() then reads dash, number and DEEP, and the diameter
        // becomes a hole callout.
        r.seek(start);
    }
    // MAX / MIN after the value.
    if (r.take_word(U"MAX.") || r.take_word(U"MAX")) {
        // Only one side is set, and no deviations: "3.0MAX" has the upper limit 3.0 and no lower
        // one.
        c.upper = c.nominal;
        c.limits_source = "explicit";
        return true;
    }
    if (r.take_word(U"MIN.") || r.take_word(U"MIN")) {
        c.lower = c.nominal;
        c.limits_source = "explicit";
        return true;
    }
    // A range "1.29~1.34" or the limit form "10.02/9.98".
    const size_t before = r.pos();
    const bool range = r.take('~');
    const bool slash = !range && r.take('/');
    if (range || slash) {
        r.skip_spaces();
        bool had = false;
        std::optional<double> other;
        if (angle) {
            other = angle_value(r, false, had);
        } else if (auto n = r.number(false)) {
            other = n->value;
            r.skip_spaces();
            r.take(SECOND);
        }
        if (other && c.nominal) {
            const double a = *c.nominal;
            const double hi = std::max(a, *other);
            const double lo = std::min(a, *other);
            // The limit form names two sizes close to each other: "26/0.24" is not one.
            const bool close = hi > 0 && (hi - lo) <= 0.2 * hi;
            // A range may stand in either order; the slash form needs the larger size first and at
            // most 20 percent between the two. "10.02/9.98" differs by 0.04 against an allowed
            // 2.004 and passes; "26/0.24" differs by 25.76 against 5.2 and does not.
            if ((range && lo <= hi) || (slash && a > *other && close)) {
                c.upper = tidy(hi);
                c.lower = tidy(lo);
                // Two limits name no nominal size. Leaving it empty also stops complete_limits()
                // from deriving anything from the first number.
                c.nominal.reset();
                c.limits_source = "explicit";
                return true;
            }
        }
        r.seek(before);
        return false;
    }
    return true;
}

// A value with its unit marks: "25", ".250", "1.5\"", "30°", "0°30'".
bool read_value(Reader& r, Parsed& p) {
    Characteristic& c = p.c;
    const size_t start = r.pos();
    bool had_degree = false;
    // The angle has to be tried first: a plain number reader would accept the 30 of "30°" and
    // leave the degree sign unread.
    if (auto a = angle_value(r, false, had_degree)) {
        c.nominal = tidy(*a);
        c.unit = "deg";
        // Only the default kind changes. A kind already set by a prefix stays, though the unit is
        // degrees.
        if (c.kind == CharacteristicKind::Linear) {
            c.kind = CharacteristicKind::Angle;
        }
        return read_after_value(r, p, true);
    }
    r.seek(start);
    const auto n = r.number(false);
    if (!n) {
        return false;
    }
    c.nominal = tidy(n->value);
    // A double mark here can only mean inches, since seconds are read solely after degrees and
    // minutes. A number without a digit before its point, such as ".250", counts as inches as
    // well.
    if (r.take(SECOND) || n->leading_point) {
        p.inch = true;
    }
    r.skip_spaces();
    if (r.take_word(U"in") || r.take_word(U"inch")) {
        p.inch = true;
    }
    return read_after_value(r, p, false);
}

// ---- Whole forms ----------------------------------------------------------------

// ⌖丨Ø0.05Ⓜ丨A丨B: the tolerance zone of a feature control frame.
bool read_frame(Reader& r, Parsed& p) {
    if (r.peek() != GDT) {
        return false;
    }
    r.take(GDT);
    r.skip_spaces();
    r.take(CELL);
    r.skip_spaces();
    r.take('S');
    r.take(DIA);
    r.skip_spaces();
    const auto t = r.number(false);
    if (!t || t->value <= 0) {
        return false;
    }
    p.c.kind = CharacteristicKind::GeometricTolerance;
    p.c.nominal = 0.0;
    set_deviations(p.c, t->value, 0.0, "explicit");
    p.c.unit = "mm";
    r.seek(r.pos() + r.rest().size()); // modifiers and datums
    return true;
}

// A basic (boxed) value: "[25]", "丨25丨".
bool read_basic(Reader& r, Parsed& p) {
    const char32_t open = r.peek();
    const char32_t close = open == '[' ? ']' : open == CELL ? CELL : 0;
    if (close == 0) {
        return false;
    }
    const size_t start = r.pos();
    r.take(open);
    r.skip_spaces();
    if (r.take(DIA)) {
        p.c.kind = CharacteristicKind::Diameter;
    }
    // Reads into a copy, so that a value without its closing mark leaves no nominal or unit behind
    // for the readers that try next.
    Parsed inner = p;
    if (!read_value(r, inner) || inner.c.has_limits()) {
        r.seek(start);
        return false;
    }
    r.skip_spaces();
    if (!r.take(close)) {
        r.seek(start);
        return false;
    }
    p = inner;
    p.c.basic = true;
    return true;
}

// M8, M8x1.25, M8x1.25-6H, M22X1.5-7H.
bool read_metric_thread(Reader& r, Parsed& p) {
    const size_t start = r.pos();
    if (!(r.peek() == 'M' || r.peek() == 'm') || !is_digit(r.peek(1))) {
        return false;
    }
    r.take(r.peek());
    const auto d = r.number(false);
    if (!d) {
        r.seek(start);
        return false;
    }
    p.c.kind = CharacteristicKind::Thread;
    p.c.nominal = tidy(d->value);
    p.c.unit = "mm";
    const size_t after_d = r.pos();
    r.skip_spaces();
    if (r.take('x') || r.take('X') || r.take('*')) {
        r.skip_spaces();
        if (!r.number(false)) {
            r.seek(after_d);
        }
    } else {
        r.seek(after_d);
    }
    const size_t before_class = r.pos();
    r.skip_spaces();
    if (r.take('-')) {
        r.skip_spaces();
        std::string cls;
        while ((is_digit(r.peek()) || is_letter(r.peek())) && cls.size() < 6) {
            cls.push_back(static_cast<char>(r.peek()));
            r.seek(r.pos() + 1);
        }
        // 6H, 6g, 5H6H, 4h6h.
        const bool ok = cls.size() >= 2 && is_digit(static_cast<char32_t>(cls[0])) &&
                        is_letter(static_cast<char32_t>(cls[1]));
        // A digit followed by a letter makes a class. In "M8 -30 DEEP" the text after the dash is
        // "30", which is none, so the dash is handed back and skip_tail_words() reads the depth.
        if (ok) {
            p.c.fit = cls;
        } else {
            r.seek(before_class);
        }
    } else {
        r.seek(before_class);
    }
    return true;
}

// 4-40 UNC-2B, 1/4-20 UNC-2A: a unified thread.
bool read_unified_thread(Reader& r, Parsed& p) {
    const size_t start = r.pos();
    const auto rest = r.rest();
    const size_t un = rest.find(U"UN");
    if (un == std::u32string_view::npos || un > 12) {
        return false;
    }
    for (size_t i = 0; i < un; ++i) {
        const char32_t c = rest[i];
        if (!(is_digit(c) || c == '-' || c == '/' || c == ' ' || c == '#' || c == '.')) {
            return false;
        }
    }
    r.seek(start + un + 2);
    while (is_letter(r.peek())) {
        r.seek(r.pos() + 1);
    }
    p.c.kind = CharacteristicKind::Thread;
    p.c.unit = "in";
    r.skip_spaces();
    if (r.take('-')) {
        r.skip_spaces();
        std::string cls;
        while ((is_digit(r.peek()) || is_letter(r.peek())) && cls.size() < 3) {
            cls.push_back(static_cast<char>(r.peek()));
            r.seek(r.pos() + 1);
        }
        p.c.fit = cls;
    }
    return true;
}

// C1, 1x45°, 0,5 x 45°, CHAMFER 0,2.
bool read_chamfer(Reader& r, Parsed& p) {
    const size_t start = r.pos();
    if (r.take_word(U"CHAMFER") ||
        ((r.peek() == 'C' || r.peek() == 'c') && (is_digit(r.peek(1)) || r.peek(1) == '.'))) {
        if (r.peek() == 'C' || r.peek() == 'c') {
            r.take(r.peek());
        }
        r.skip_spaces();
        const auto n = r.number(false);
        if (!n) {
            r.seek(start);
            return false;
        }
        p.c.kind = CharacteristicKind::Chamfer;
        p.c.nominal = tidy(n->value);
        p.c.unit = "mm";
        return read_after_value(r, p, false);
    }
    const auto size = r.number(false);
    if (!size) {
        return false;
    }
    r.skip_spaces();
    if (!(r.take('x') || r.take('X') || r.take('*'))) {
        r.seek(start);
        return false;
    }
    r.skip_spaces();
    bool had = false;
    if (!angle_value(r, false, had) || !had) {
        r.seek(start);
        return false;
    }
    p.c.kind = CharacteristicKind::Chamfer;
    p.c.nominal = tidy(size->value);
    p.c.unit = "mm";
    return true;
}

// Ra 1.6, Rz 6.3: the roughness value is a maximum.
bool read_surface_finish(Reader& r, Parsed& p) {
    const size_t start = r.pos();
    r.take(U'√');
    r.skip_spaces();
    if (!(r.take_word(U"Ra") || r.take_word(U"Rz") || r.take_word(U"Rq") || r.take_word(U"Rmax"))) {
        r.seek(start);
        return false;
    }
    r.skip_spaces();
    const auto n = r.number(false);
    if (!n || n->value <= 0) {
        r.seek(start);
        return false;
    }
    r.skip_spaces();
    if (r.take(U'μ') || r.take(U'µ') || r.take('u')) {
        r.take('m');
    }
    p.c.kind = CharacteristicKind::SurfaceFinish;
    p.c.nominal = tidy(n->value);
    p.c.upper = p.c.nominal;
    p.c.unit = "µm";
    p.c.limits_source = "explicit";
    return true;
}

// Feature prefixes: Ø, SØ, R, SR, □, circled modifiers; "MAX 0.5" and "MIN 2".
bool read_feature(Reader& r, Parsed& p) {
    Characteristic& c = p.c;
    while (r.take(MODIFIER)) {
        r.skip_spaces();
    }
    // The special forms come before the plain value because they start with the same characters:
    // "1x45°" would otherwise be read as the length 1 with an unreadable remainder.
    if (read_metric_thread(r, p) || read_unified_thread(r, p) || read_chamfer(r, p) ||
        read_surface_finish(r, p) || read_basic(r, p)) {
        return true;
    }
    bool max_first = false;
    bool min_first = false;
    if (r.take_word(U"MAX.") || r.take_word(U"MAX")) {
        max_first = true;
    } else if (r.take_word(U"MIN.") || r.take_word(U"MIN")) {
        min_first = true;
    }
    r.skip_spaces();
    if (r.take('S') && r.peek() == DIA) {
        r.take(DIA);
        c.kind = CharacteristicKind::Diameter;
    } else if (r.take(DIA)) {
        c.kind = CharacteristicKind::Diameter;
    } else if ((r.peek() == 'S' || r.peek() == 's') && (r.peek(1) == 'R' || r.peek(1) == 'r') &&
               (is_digit(r.peek(2)) || r.peek(2) == ' ' || r.peek(2) == '.')) {
        r.seek(r.pos() + 2);
        c.kind = CharacteristicKind::Radius;
    } else if ((r.peek() == 'R' || r.peek() == 'r') &&
               (is_digit(r.peek(1)) || r.peek(1) == ' ' || r.peek(1) == '.')) {
        r.take(r.peek());
        c.kind = CharacteristicKind::Radius;
    } else if (r.take(SQUARE)) {
        c.kind = CharacteristicKind::Linear;
    }
    r.skip_spaces();
    if (!read_value(r, p)) {
        return false;
    }
    // A leading MAX or MIN turns a bare value into one limit. If the value brought limits of its
    // own, as in "MAX 10±0.1", the two contradict each other and the text is refused.
    if (max_first || min_first) {
        if (c.has_limits() || !c.nominal) {
            return false;
        }
        (max_first ? c.upper : c.lower) = c.nominal;
        c.limits_source = "explicit";
    }
    return true;
}

// Limits from the fit tables or the general tolerance where the text gives none.
void complete_limits(Parsed& p, const GeneralTolerance& general) {
    Characteristic& c = p.c;
    // Limits already read from the text are kept. Reference, basic and inch values leave here
    // unlimited, as do values without a nominal, which both lookups below need.
    if (c.has_limits() || !c.nominal || c.reference || c.basic || p.inch) {
        return;
    }
    if (c.kind == CharacteristicKind::Thread) {
        return; // thread classes (6H, 6g) have no table here
    }
    if (!c.fit.empty()) {
        // Of a pair only the part before the slash is looked up: "H7/g6" gives "H7". Without a
        // slash find() returns npos and substr() takes the whole fit.
        const std::string hole = c.fit.substr(0, c.fit.find('/'));
        if (auto d = tolerance_class_deviations(hole, *c.nominal)) {
            set_deviations(c, d->upper, d->lower, "iso286");
        }
        // Returns even when the table had no entry. An unknown fit thus never falls back to the
        // general tolerance, and read_whole() can recognise it by its missing limits.
        return;
    }
    if (!general.applies()) {
        return;
    }
    std::optional<double> t;
    switch (c.kind) {
    case CharacteristicKind::Linear:
    case CharacteristicKind::Diameter:
    case CharacteristicKind::HoleCallout:
        t = general_linear_deviation(general.linear_class, *c.nominal);
        break;
    case CharacteristicKind::Radius:
    case CharacteristicKind::Chamfer:
        t = general_edge_deviation(general.linear_class, *c.nominal);
        break;
    case CharacteristicKind::Angle:
        // The angular tolerance is looked up by the length of the leg, not by the angle, so
        // without a given leg an angle gets no limits.
        if (general.angle_leg_mm) {
            t = general_angle_deviation(general.linear_class, *general.angle_leg_mm);
        }
        break;
    default:
        break;
    }
    if (t) {
        set_deviations(c, *t, -*t, "general");
    }
}

// The order of steps matters: outer brackets, trailing count, frame, label, leading count,
// feature, tail. Each removes what the next must not see, and limits from tables come last, after
// the checks that ask what the text itself states.
std::optional<Parsed> read_whole(std::u32string text, const GeneralTolerance& general) {
    Parsed p;
    p.c.kind = CharacteristicKind::Linear;
    // A value in parentheses is a reference value.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    // Exactly one opening bracket is required, so that a text with a bracketed deviation inside is
    // not stripped of brackets that do not belong together.
    if (text.size() > 2 && text.front() == '(' && text.back() == ')' &&
        std::count(text.begin(), text.end(), U'(') == 1) {
        text = text.substr(1, text.size() - 2);
        p.c.reference = true;
    }
    // Has to run before the reader is built, because it shortens the text and the reader works on
    // its own copy.
    const auto trailing = trailing_count(text);
    Reader r(text);
    r.skip_spaces();
    if (read_frame(r, p)) {
        return p;
    }
    // A labelled value "Da=φ6(0,-0.1)", "T=3.0MAX" is read when the value says what
    // it is (a sign or limits); "Z=10" or "M=0.5" (teeth, module) stay text.
    bool labelled = false;
    {
        size_t letters = 0;
        while (is_letter(r.peek(letters)) && letters < 3) {
            ++letters;
        }
        if (letters > 0 && r.peek(letters) == '=') {
            r.seek(r.pos() + letters + 1);
            r.skip_spaces();
            labelled = true;
        }
    }
    const auto leading = leading_count(r);
    // A count at both ends is ambiguous, so the text is refused rather than one of them picked.
    // With neither, the count is 1.
    if (leading && trailing) {
        return std::nullopt;
    }
    p.c.count = leading.value_or(trailing.value_or(1));
    r.skip_spaces();
    // The whole text must be explained. A correct value followed by something unknown is no
    // reading, so a sentence that merely begins with a number is not turned into a dimension.
    if (!read_feature(r, p) || !skip_tail_words(r, p) || !r.done()) {
        return std::nullopt;
    }
    // Has to stand before complete_limits(): a general tolerance would otherwise give "Z=10"
    // limits and let it pass.
    if (labelled && !p.c.has_limits() && p.c.kind != CharacteristicKind::Diameter) {
        return std::nullopt;
    }
    if (p.c.kind != CharacteristicKind::Angle && p.c.unit.empty()) {
        p.c.unit = p.inch ? "in" : "mm";
    }
    // Limits written with a reference value are removed too: "(25±0.1)" keeps just the nominal 25.
    if (p.c.reference) {
        p.c.upper.reset();
        p.c.lower.reset();
        p.c.upper_deviation.reset();
        p.c.lower_deviation.reset();
        p.c.limits_source.clear();
    }
    complete_limits(p, general);
    // A fit the tables do not know, or a size out of their range, is no reading.
    if (!p.c.fit.empty() && p.c.kind != CharacteristicKind::Thread && !p.c.has_limits() && !p.c.reference &&
        !p.inch) {
        return std::nullopt;
    }
    return p;
}

} // namespace

// The views refer to string literals and stay valid for the whole run. The switch has no default
// label, so compilers can warn when a new kind is not handled; the last return covers values
// outside the enumeration.
std::string_view characteristic_kind_name(CharacteristicKind kind) {
    switch (kind) {
    case CharacteristicKind::TextOnly:
        return "text-only";
    case CharacteristicKind::Linear:
        return "linear";
    case CharacteristicKind::Diameter:
        return "diameter";
    case CharacteristicKind::Radius:
        return "radius";
    case CharacteristicKind::Angle:
        return "angle";
    case CharacteristicKind::Chamfer:
        return "chamfer";
    case CharacteristicKind::Thread:
        return "thread";
    case CharacteristicKind::HoleCallout:
        return "hole-callout";
    case CharacteristicKind::SurfaceFinish:
        return "surface-finish";
    case CharacteristicKind::GeometricTolerance:
        return "gdt-frame";
    }
    return "text-only";
}

Characteristic parse_characteristic(std::string_view text, const GeneralTolerance& general) {
    // A cheap bound before decoding: a UTF-8 character takes at most four bytes, so more than 800
    // bytes cannot be 200 characters or fewer. The exact check follows on the normalised text,
    // where "+/-" has shrunk to one character.
    if (text.size() > MAX_TEXT * 4) {
        return {};
    }
    std::u32string normalised = normalise(text);
    if (normalised.size() > MAX_TEXT) {
        return {};
    }
    const auto parsed = read_whole(std::move(normalised), general);
    // Failure is reported by a default-constructed Characteristic, without an error or a partly
    // filled result.
    if (!parsed) {
        return {};
    }
    return parsed->c;
}

} // namespace kestrona
