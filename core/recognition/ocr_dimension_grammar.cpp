// Repairs of an image reading by the grammar of dimensions.
#include "core/recognition/ocr_dimension_grammar.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string_view>

#include "core/text/callout_words.h"

namespace kestrona {
namespace {

constexpr float MIN_DIGIT_CHOICE = 1.0F; // an alternative digit at least this likely is taken
constexpr double LINE_MARK_BASE = 0.15;  // of the letter height: a mark this near the baseline
constexpr double SPECK_CONFIDENCE = 75.0;
constexpr std::size_t LEAD_SPECK_GLYPHS = 2;   // a leading speck has at most this many glyphs
constexpr double LEAD_SPECK_CONFIDENCE = 50.0; // is read less surely than this
constexpr double SURE_WORD =
    80.0; // before a number read at least this surely      // a trailing speck is read less surely than this
constexpr double STRAY_CONFIDENCE = 60.0;      // a stray run is read less surely than this
constexpr double STRAY_CAPS_CONFIDENCE = 45.0; // and, in capitals alone (a datum letter), than this
constexpr double LOOK_MARGIN = 15.0;           // a better-formed look may be this much less sure
constexpr double LOOK_FLOOR = 50.0;            // and no less sure than this

// Extra hole and feature words an image reading meets besides the shared callout
// vocabulary.
constexpr std::string_view HOLE_WORDS[] = {"PTH", "NPTH", "THROUGH", "CBORE", "CSK", "DP", "SQ", "EQ"};
// Words of notes that stand after a number, one letter away from a callout word:
// never repaired into it.
constexpr std::string_view NOTE_WORDS[] = {"DIA", "DIM", "PCS", "TOP", "THK", "QTY",
                                           "MAT", "REQ", "REV", "MIL", "SEE", "ALL"};

bool listed(std::string_view upper, const std::string_view* begin, const std::string_view* end) {
    return std::find(begin, end, upper) != end;
}

bool is_word(std::string_view upper) {
    return is_callout_word(upper) || listed(upper, std::begin(HOLE_WORDS), std::end(HOLE_WORDS)) ||
           listed(upper, std::begin(NOTE_WORDS), std::end(NOTE_WORDS));
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Letters that are never a speck: a word, or the times sign of a count or a size.
bool is_kept_letters(const std::string& text) {
    const std::string up = upper(text);
    return is_word(up) || up == "X";
}

bool is_digit(const std::string& t) {
    return t.size() == 1 && std::isdigit(static_cast<unsigned char>(t[0])) != 0;
}

bool is_separator(const std::string& t) {
    return t == "." || t == ",";
}

bool is_letter(const std::string& t) {
    return t.size() == 1 && std::isalpha(static_cast<unsigned char>(t[0])) != 0;
}

// The digit a glyph looks like; 0 when none.
char look_alike_digit(const std::string& t) {
    static const std::pair<std::string_view, char> MAP[] = {
        {"O", '0'}, {"o", '0'}, {"Q", '0'}, {"D", '0'}, {"I", '1'}, {"l", '1'}, {"|", '1'},
        {"i", '1'}, {"Z", '2'}, {"z", '2'}, {"A", '4'}, {"S", '5'}, {"s", '5'}, {"G", '6'},
        {"b", '6'}, {"T", '7'}, {"B", '8'}, {"g", '9'}, {"q", '9'}};
    for (const auto& [glyph, digit] : MAP) {
        if (t == glyph) {
            return digit;
        }
    }
    return 0;
}

// Letters that no fit uses (ISO 286 leaves out I, L, O, Q and W), and marks: between
// two digits they can only be a digit misread.
bool no_fit_letter(const std::string& t) {
    return t == "I" || t == "l" || t == "O" || t == "o" || t == "Q" || t == "|" || t == "i";
}

// The likeliest digit among the reader's alternatives for `c` (a leading one, as a
// thread's size, is never 0); 0 when none.
char choice_digit(const ocr::OcrChar& c, bool leading = false) {
    const ocr::OcrChoice* best = nullptr;
    for (const ocr::OcrChoice& choice : c.choices) {
        if (is_digit(choice.text) && !(leading && choice.text == "0") &&
            choice.probability >= MIN_DIGIT_CHOICE &&
            (best == nullptr || choice.probability > best->probability)) {
            best = &choice;
        }
    }
    return best == nullptr ? 0 : best->text[0];
}

struct CharAt {
    std::size_t word;
    std::size_t index;
};

void rebuild_text(ocr::OcrWord& w) {
    w.text.clear();
    for (const ocr::OcrChar& c : w.chars) {
        w.text += c.text;
    }
}

// True when what follows a word's first glyph continues a number: nothing, digits
// and separators, or a callout word ("SMAX" after "20.", not "TYP").
bool number_rest(const ocr::OcrWord& w) {
    std::string rest;
    for (std::size_t i = 1; i < w.chars.size(); ++i) {
        rest += w.chars[i].text;
    }
    const bool digits = std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ',';
    });
    return digits || is_word(upper(rest));
}

} // namespace

// True when the word is a radius or a diameter whose number has only look-alikes
// and digits round one decimal separator, none of them yet read as a digit where a
// letter stands ("RO,SO"): every glyph after the sign is a digit.
bool prefixed_number(const ocr::OcrWord& word) {
    const auto& chars = word.chars;
    if (chars.size() < 4 ||
        (chars.front().text != "R" && chars.front().text != "Ø" && chars.front().text != "φ")) {
        return false;
    }
    int separators = 0;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        const std::string& t = chars[i].text;
        if (is_separator(t)) {
            ++separators;
            if (i == 1 || i + 1 == chars.size()) {
                return false;
            }
        } else if (!is_digit(t) && look_alike_digit(t) == 0) {
            return false;
        }
    }
    return separators == 1;
}

void repair_number_glyphs(std::vector<ocr::OcrWord>& words) {
    std::vector<CharAt> at;
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::size_t i = 0; i < words[w].chars.size(); ++i) {
            at.push_back({w, i});
        }
    }
    auto text = [&](std::size_t k) -> const std::string& {
        static const std::string none;
        return k < at.size() ? words[at[k].word].chars[at[k].index].text : none;
    };
    auto same_word = [&](std::size_t a, std::size_t b) { return at[a].word == at[b].word; };
    bool changed = false;
    for (std::size_t k = 0; k < at.size(); ++k) {
        ocr::OcrChar& c = words[at[k].word].chars[at[k].index];
        if (is_digit(c.text) || is_separator(c.text) || c.text.empty()) {
            continue;
        }
        const bool digit_before = k > 0 && same_word(k - 1, k) && is_digit(text(k - 1));
        const bool digit_after = k + 1 < at.size() && same_word(k, k + 1) && is_digit(text(k + 1));
        // After a decimal separator that follows a digit (the reader may have split
        // the word there: "20." "SMAX").
        const bool decimal_before =
            k > 1 && is_separator(text(k - 1)) && same_word(k - 2, k - 1) && is_digit(text(k - 2)) &&
            (same_word(k - 1, k) || (at[k].index == 0 && number_rest(words[at[k].word])));
        // Before a separator and a digit, after a digit: "1S.5".
        const bool separator_after =
            k + 2 < at.size() && same_word(k, k + 2) && is_separator(text(k + 1)) && is_digit(text(k + 2));
        const bool decimal_after = digit_before && separator_after;
        const ocr::OcrWord& word = words[at[k].word];
        // The glyph after the M that opens a thread's size ("MA" of "M4↧"), when the
        // word is no callout word (MAX, MIN, MM) and not a word of letters ("MATERIAL").
        bool thread = false;
        if (at[k].index == 1 && word.chars.front().text == "M" && is_letter(c.text) &&
            !is_word(upper(word.text))) {
            const bool letters_only = std::all_of(word.chars.begin(), word.chars.end(),
                                                  [](const ocr::OcrChar& x) { return is_letter(x.text); });
            thread = !(letters_only && word.chars.size() >= 4);
        }
        char digit = 0;
        const bool look_alike = look_alike_digit(c.text) != 0;
        const bool after_sign = at[k].index > 0 && prefixed_number(word);
        if (((digit_before || digit_after || separator_after) && no_fit_letter(c.text)) ||
            (look_alike && (decimal_before || decimal_after || after_sign))) {
            digit = choice_digit(c);
            if (digit == 0) {
                digit = look_alike_digit(c.text);
            }
        } else if (thread) {
            digit = choice_digit(c, true);
        }
        if (digit != 0) {
            c.text = std::string(1, digit);
            changed = true;
        }
    }
    if (changed) {
        for (ocr::OcrWord& w : words) {
            rebuild_text(w);
        }
    }
}

void drop_line_marks(std::vector<ocr::OcrWord>& words) {
    int base = -1;
    int top = 1 << 30;
    for (const ocr::OcrWord& w : words) {
        for (const ocr::OcrChar& c : w.chars) {
            if (is_digit(c.text) || is_letter(c.text)) {
                base = std::max(base, c.y1);
                top = std::min(top, c.y0);
            }
        }
    }
    if (base <= top) {
        return;
    }
    const double low = base - LINE_MARK_BASE * (base - top);
    for (ocr::OcrWord& w : words) {
        const auto end = std::remove_if(w.chars.begin(), w.chars.end(), [&](const ocr::OcrChar& c) {
            const bool mark =
                c.text == "=" || c.text == "~" || c.text == "_" || c.text == "-" || c.text == "—";
            return mark && (c.y0 + c.y1) / 2.0 >= low;
        });
        if (end != w.chars.end()) {
            w.chars.erase(end, w.chars.end());
            rebuild_text(w);
        }
    }
    words.erase(
        std::remove_if(words.begin(), words.end(), [](const ocr::OcrWord& w) { return w.text.empty(); }),
        words.end());
}

void drop_trailing_specks(std::vector<ocr::OcrWord>& words) {
    if (words.size() < 2) {
        return;
    }
    const ocr::OcrWord& last = words.back();
    const std::string& before = words[words.size() - 2].text;
    const bool after_number = !before.empty() && std::isdigit(static_cast<unsigned char>(before.back())) != 0;
    const bool letters = !last.chars.empty() && last.chars.size() <= 3 &&
                         std::all_of(last.chars.begin(), last.chars.end(),
                                     [](const ocr::OcrChar& c) { return is_letter(c.text); });
    if (after_number && letters && last.confidence < SPECK_CONFIDENCE && !is_kept_letters(last.text)) {
        words.pop_back();
    }
}

std::string repair_dimension_text(const std::string& text) {
    // A separator doubled between digits.
    static const std::regex doubled("([0-9])[.,]([.,])+([0-9])");
    std::string out = std::regex_replace(text, doubled, "$1$2$3");
    // The N of a thread's size and pitch at a word's start.
    static const std::regex thread("(^|[ x×X])N([0-9]+([.,][0-9]+)?[xX×][0-9])");
    out = std::regex_replace(out, thread, "$1M$2");
    // The tolerance class after a thread's pitch with its dash and digit read as T
    // ("M22X1.5TH").
    static const std::regex thread_class(
        "(M[0-9]+([.,][0-9]+)?[xX×][0-9]+([.,][0-9]+)?)T([HhGg])(?=$| |[YyVv]($| |[0-9]))");
    out = std::regex_replace(out, thread_class, "$1-7$4");
    // The depth sign after a thread read as the letter it looks like ("M4Y10"; after
    // a tolerance class also where no depth follows), and a 1 or 0 after it read as
    // a letter ("M3 vi0").
    static const std::regex depth("(^|[ x×X])(M[0-9]+([.,][0-9]+)?([xX×][0-9]+([.,][0-9]+)?)?) ?[YyVv]"
                                  "(?= ?[0-9]| ?[Iil|Oo][0-9])");
    out = std::regex_replace(out, depth, "$1$2↧");
    static const std::regex class_depth(
        "(M[0-9]+([.,][0-9]+)?[xX×][0-9]+([.,][0-9]+)?-[0-9][HhGg]) ?[YyVv](?= |$)");
    out = std::regex_replace(out, class_depth, "$1↧");
    static const std::regex depth_one("↧[Iil|](?=[0-9])");
    out = std::regex_replace(out, depth_one, "↧1");
    static const std::regex depth_zero("↧[Oo](?=[0-9])");
    out = std::regex_replace(out, depth_zero, "↧0");
    // The first digit after a diameter sign read as the letter it looks like, a
    // decimal separator and a digit after it ("ØA.40"), or a ± and its tolerance
    // ("ØA±0.2"): a number follows the sign.
    static const std::regex after_sign("(Ø|φ|⌀)([A-Za-z])(?=[.,][0-9]|±[0-9])");
    std::string signed_numbers;
    auto from = out.cbegin();
    for (std::sregex_iterator it(out.begin(), out.end(), after_sign), end; it != end; ++it) {
        const std::smatch& m = *it;
        const char digit = look_alike_digit(m.str(2));
        signed_numbers.append(from, m[0].first);
        signed_numbers += m.str(1);
        signed_numbers += digit != 0 ? std::string(1, digit) : m.str(2);
        from = m[0].second;
    }
    signed_numbers.append(from, out.cend());
    out = std::move(signed_numbers);
    // Callout words after a number, missed by one letter or followed by specks.
    std::string result;
    std::size_t start = 0;
    bool number_before = false;
    while (start <= out.size()) {
        std::size_t end = out.find(' ', start);
        if (end == std::string::npos) {
            end = out.size();
        }
        std::string token = out.substr(start, end - start);
        std::size_t letters = 0;
        while (letters < token.size() && std::isalpha(static_cast<unsigned char>(token[letters])) != 0) {
            ++letters;
        }
        if (number_before && letters == token.size() && letters >= 3 && !is_word(upper(token))) {
            const std::string up = upper(token);
            std::string found;
            int matches = 0;
            for (std::string_view w : callout_words()) {
                // One letter missed.
                if (w.size() == up.size() && w.size() >= 3) {
                    int diff = 0;
                    for (std::size_t i = 0; i < w.size(); ++i) {
                        diff += w[i] != up[i] ? 1 : 0;
                    }
                    if (diff == 1 && std::isupper(static_cast<unsigned char>(token[0])) != 0) {
                        found = w;
                        ++matches;
                    }
                }
                // Followed by one or two lower-case letters.
                if (w.size() >= 3 && token.size() > w.size() && token.size() <= w.size() + 2 &&
                    token.compare(0, w.size(), w) == 0 &&
                    std::all_of(token.begin() + static_cast<std::ptrdiff_t>(w.size()), token.end(),
                                [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; })) {
                    found = w;
                    ++matches;
                }
            }
            if (matches == 1) {
                token = found;
            }
        }
        number_before = std::any_of(token.begin(), token.end(),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        if (!result.empty() || start > 0) {
            result += ' ';
        }
        result += token;
        start = end + 1;
    }
    return result;
}

namespace {

// The callout words as alternatives of a pattern: written against the number
// ("20.5MAX").
std::string glued_words() {
    std::string out;
    for (std::string_view w : callout_words()) {
        out += (out.empty() ? "" : "|") + std::string(w);
    }
    for (std::string_view w : HOLE_WORDS) {
        out += "|" + std::string(w);
    }
    return out;
}

} // namespace

bool parses_as_dimension(const std::string& text) {
    // The signs as one ASCII stand-in each: @ diameter, & hole and shape signs,
    // # plus-minus, ^ degree.
    std::string s = text;
    static const std::pair<std::string_view, std::string_view> SIGNS[] = {
        {"Ø", "@"}, {"φ", "@"}, {"⌀", "@"}, {"□", "&"}, {"↧", "&"},
        {"⌴", "&"}, {"⌵", "&"}, {"±", "#"}, {"°", "^"}, {"×", "x"}};
    for (const auto& [sign, stand_in] : SIGNS) {
        for (std::size_t p = s.find(sign); p != std::string::npos; p = s.find(sign, p)) {
            s.replace(p, sign.size(), stand_in);
        }
    }
    // A sign between two numbers holds them together, as aggregation joins them.
    static const std::regex joined_sign(" *([#+/-]) *");
    s = std::regex_replace(s, joined_sign, "$1");
    static const std::string NUM = "(?:[0-9]+(?:[.,][0-9]+)?|[.,][0-9]+)";
    static const std::regex part("(?:[0-9]+[xX])?"                    // count
                                 "(?:[@&(#+-]|SR|S@|R|M|C|[DGQ%])*" + // prefix signs, a diameter sign misread
                                 NUM +                                // nominal
                                 "(?:[xX]" +
                                 NUM +
                                 ")?\\^?"                               // pitch or second size
                                 "(?:-?[0-9]?[A-Za-z]{1,2}[0-9]{0,2})?" // fit or thread class
                                 "(?:[#+-]" +
                                 NUM + "\\^?|\\([^)]*\\)|/" + NUM + "|mm|\\^|%|&" + NUM + "|" +
                                 glued_words() + ")*\\)?");
    static const std::regex count("[0-9]+[xX]|[xX]|[@&#]");
    if (text.empty()) {
        return false;
    }
    static const std::regex fit_letters("[A-Za-z]{1,2}[0-9]{0,2}");
    bool number_before = false;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(' ', start);
        if (end == std::string::npos) {
            end = s.size();
        }
        const std::string token = s.substr(start, end - start);
        start = end + 1;
        if (token.empty()) {
            continue;
        }
        std::string bare = token;
        if (bare.size() > 2 && bare.front() == '(' && bare.back() == ')') {
            bare = bare.substr(1, bare.size() - 2);
        }
        // A fit or a thread's class apart from its number ("M8x1.25-6 g", "10 H7").
        const bool fit = number_before && std::regex_match(token, fit_letters);
        number_before = !token.empty() && std::isdigit(static_cast<unsigned char>(token.back())) != 0;
        if (fit || is_word(bare) || std::regex_match(token, count) || std::regex_match(token, part)) {
            continue;
        }
        return false;
    }
    return true;
}

bool is_stray_run(const std::string& text, double confidence) {
    if (text.empty() || text.size() > 3) {
        return false;
    }
    bool lower = false;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)) == 0) {
            return false; // a digit, a sign or a space
        }
        lower = lower || std::islower(static_cast<unsigned char>(c)) != 0;
    }
    if (is_kept_letters(text)) {
        return false;
    }
    return confidence < (lower ? STRAY_CONFIDENCE : STRAY_CAPS_CONFIDENCE);
}

bool better_look(const LookVerdict& look, const LookVerdict& chosen) {
    if (look.confidence < LOOK_FLOOR || look.confidence < chosen.confidence - LOOK_MARGIN) {
        return false;
    }
    if (look.unread != chosen.unread) {
        return look.unread < chosen.unread && (look.parses || !chosen.parses);
    }
    // A reading without digits (a fit letter, a datum) is not made a number for its
    // form alone; a sign may take its place (Ø for a D).
    return look.parses && !chosen.parses && (chosen.digits || !look.digits);
}

void drop_leading_specks(std::vector<ocr::OcrWord>& words) {
    if (words.size() < 2) {
        return;
    }
    const ocr::OcrWord& first = words[0];
    const ocr::OcrWord& next = words[1];
    const bool number_next =
        !next.text.empty() && std::isdigit(static_cast<unsigned char>(next.text[0])) != 0;
    if (first.chars.size() <= LEAD_SPECK_GLYPHS && first.confidence < LEAD_SPECK_CONFIDENCE &&
        next.confidence >= SURE_WORD && number_next && !is_kept_letters(first.text)) {
        words.erase(words.begin());
    }
}

void repair_line_words(std::vector<ocr::OcrWord>& words) {
    drop_line_marks(words);
    drop_leading_specks(words);
    repair_number_glyphs(words);
    drop_trailing_specks(words);
}

int unread_letters(const std::vector<ocr::OcrWord>& words, const std::vector<ocr::PixelBox>& letters) {
    int unread = 0;
    for (const ocr::PixelBox& b : letters) {
        const double mid = (b.x0 + b.x1) / 2.0;
        bool covered = false;
        for (const ocr::OcrWord& w : words) {
            for (const ocr::OcrChar& c : w.chars) {
                covered = covered || (mid >= c.x0 && mid <= c.x1);
            }
        }
        unread += covered ? 0 : 1;
    }
    return unread;
}

} // namespace kestrona
