// Letter case by glyph height: the capitals and digits of each line measured, the
// letters of one shape in both cases set by their own height against them; bars
// before a unit letter as 1.
#include "core/ocr/letter_forms.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "core/ocr/drawn_signs.h"

namespace kestrona::ocr {
namespace {

constexpr std::string_view ONE_SHAPE = "CcOoSsVvWwXxZz";

bool one_shape(const std::string& t) {
    return t.size() == 1 && ONE_SHAPE.find(t[0]) != std::string_view::npos;
}

// A digit, or a capital whose small form has another shape: its height is the
// capitals' height of the line.
bool measures_capitals(const std::string& t) {
    if (t.size() != 1) {
        return false;
    }
    const auto c = static_cast<unsigned char>(t[0]);
    return std::isdigit(c) != 0 || (std::isupper(c) != 0 && !one_shape(t));
}

// True when a character beside the one at `i` has no ink of its own: the reader's
// boxes are out of step with the glyphs there, and the ink inside this box may be
// its neighbour's.
bool neighbour_without_ink(const OcrWord& w, std::size_t i, const std::vector<InkBlob>& blobs) {
    for (std::size_t j : {i - 1, i + 1}) {
        if (j < w.chars.size() && glyph_ink(blobs, w.chars[j]).pixels == 0) {
            return true;
        }
    }
    return false;
}

// True when a decimal separator stands beside the character at `i`: there it is a
// digit misread (S for 5, O for 0), which the grammar of numbers settles.
bool beside_separator(const OcrWord& w, std::size_t i) {
    for (std::size_t j : {i - 1, i + 1}) {
        if (j < w.chars.size() && (w.chars[j].text == "." || w.chars[j].text == ",")) {
            return true;
        }
    }
    return false;
}

} // namespace

void settle_letter_case(OcrResult& result, const std::vector<InkBlob>& blobs) {
    std::map<int, std::vector<int>> capitals; // line -> ink heights
    for (const OcrWord& w : result.words) {
        for (const OcrChar& c : w.chars) {
            const InkBlob ink = measures_capitals(c.text) ? glyph_ink(blobs, c) : InkBlob{};
            if (ink.pixels > 0) {
                capitals[w.line].push_back(ink.height());
            }
        }
    }
    for (OcrWord& w : result.words) {
        auto found = capitals.find(w.line);
        if (found == capitals.end()) {
            continue;
        }
        std::vector<int>& heights = found->second;
        std::sort(heights.begin(), heights.end());
        const double capital = heights[heights.size() / 2];
        bool changed = false;
        for (std::size_t i = 0; i < w.chars.size(); ++i) {
            OcrChar& c = w.chars[i];
            const InkBlob ink = one_shape(c.text) ? glyph_ink(blobs, c) : InkBlob{};
            if (ink.pixels == 0 || !(capital > 0.0) || neighbour_without_ink(w, i, blobs) ||
                beside_separator(w, i)) {
                continue;
            }
            const double share = ink.height() / capital;
            if (share < CASE_MIN_SHARE) {
                continue;
            }
            const auto letter = static_cast<unsigned char>(c.text[0]);
            const char wanted =
                static_cast<char>(share >= CASE_CAPITAL_SHARE ? std::toupper(letter) : std::tolower(letter));
            changed = changed || wanted != c.text[0];
            c.text.assign(1, wanted);
        }
        if (changed) {
            w.text.clear();
            for (const OcrChar& c : w.chars) {
                w.text += c.text;
            }
        }
    }
}

namespace {

bool is_bar(char c) {
    return c == 'I' || c == 'l' || c == '|';
}

// A word of bars and digits (one bar at least) and then one unit or count letter.
bool bar_number_before_unit(std::string_view word) {
    if (word.size() < 2 || std::string_view("KkXx").find(word.back()) == std::string_view::npos) {
        return false;
    }
    const std::string_view number = word.substr(0, word.size() - 1);
    const bool bars_or_digits = std::all_of(number.begin(), number.end(), [](char c) {
        return is_bar(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    return bars_or_digits && std::any_of(number.begin(), number.end(), is_bar);
}

} // namespace

std::string bars_as_ones(const std::string& text) {
    std::string out = text;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find(' ', start);
        if (end == std::string::npos) {
            end = out.size();
        }
        if (bar_number_before_unit(std::string_view(out).substr(start, end - start))) {
            for (std::size_t i = start; i + 1 < end; ++i) {
                out[i] = is_bar(out[i]) ? '1' : out[i];
            }
        }
        start = end + 1;
    }
    return out;
}

namespace {

constexpr std::string_view DIAMETER_SIGNS[] = {"Ø", "φ", "⌀"};

bool starts_with_diameter(std::string_view text) {
    return std::any_of(std::begin(DIAMETER_SIGNS), std::end(DIAMETER_SIGNS),
                       [&](std::string_view s) { return text.substr(0, s.size()) == s; });
}

} // namespace

std::string countersink_before_diameter(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
        std::size_t v = i;
        while (v < text.size() && v - i < 2 && (text[v] == 'V' || text[v] == 'v')) {
            ++v;
        }
        if (word_start && v > i && starts_with_diameter(std::string_view(text).substr(v))) {
            out += "⌵";
            i = v;
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

void countersinks_before_diameters(std::vector<ReadRun>& runs, double letter_px) {
    for (ReadRun& run : runs) {
        const bool wedge = (run.text.size() == 1 || run.text.size() == 2) &&
                           run.text.find_first_not_of("Vv") == std::string::npos;
        if (!wedge) {
            continue;
        }
        const bool before_sign = std::any_of(runs.begin(), runs.end(), [&](const ReadRun& next) {
            const int gap = next.box.x0 - run.box.x1;
            const int level = std::min(run.box.y1, next.box.y1) - std::max(run.box.y0, next.box.y0);
            return &next != &run && starts_with_diameter(next.text) && gap >= 0 &&
                   gap <= SIGN_GAP_LETTERS * letter_px &&
                   2 * level >= std::min(run.box.height(), next.box.height());
        });
        if (before_sign) {
            run.text = "⌵";
        }
    }
}

} // namespace kestrona::ocr
