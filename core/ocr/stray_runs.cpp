// Stray runs: the tall letters and the glyphs lying over a longer run, by box.
#include "core/ocr/stray_runs.h"

#include <algorithm>
#include <cctype>

namespace kestrona::ocr {
namespace {

// Characters of the text but spaces (UTF-8 lead bytes).
int char_count(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) {
        n += (c & 0xC0) != 0x80 && c != ' ' ? 1 : 0;
    }
    return n;
}

// True when every character but spaces is an ASCII letter (`letters`) or any
// visible ASCII character.
bool only(const std::string& text, bool letters) {
    return std::all_of(text.begin(), text.end(), [letters](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == ' ' || (c < 0x80 && (letters ? std::isalpha(c) : std::isgraph(c)) != 0);
    });
}

bool tall_letters(const ReadRun& run, double letter_px) {
    return letter_px > 0.0 && only(run.text, true) && run.box.height() >= TALL_RUN_LETTERS * letter_px;
}

bool lies_over(const ReadRun& run, const ReadRun& other) {
    const int along = std::min(run.box.x1, other.box.x1) - std::max(run.box.x0, other.box.x0);
    const int across = std::min(run.box.y1, other.box.y1) - std::max(run.box.y0, other.box.y0);
    // A digit read surely is the lettering's own, where a slanted row's boxes overlap.
    const bool barely = run.confidence < BARELY_READ;
    if (!barely && run.text.find_first_of("0123456789") != std::string::npos) {
        return false;
    }
    const double share = barely ? OVER_RUN_ALONG : OVER_RUN_WHOLE;
    return run.box.width() > 0 && run.box.height() > 0 && along >= share * run.box.width() &&
           across >= OVER_RUN_ACROSS * run.box.height();
}

} // namespace

std::vector<char> stray_runs(const std::vector<ReadRun>& runs, double letter_px) {
    std::vector<char> out(runs.size(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ReadRun& run = runs[i];
        const int chars = char_count(run.text);
        if (chars == 0 || chars > STRAY_RUN_CHARS) {
            continue;
        }
        if (tall_letters(run, letter_px)) {
            out[i] = 1;
            continue;
        }
        if (!only(run.text, false)) {
            continue; // a sign the image was read for (↧, °, Ø …) stands where it was found
        }
        for (std::size_t j = 0; j < runs.size() && out[i] == 0; ++j) {
            out[i] = j != i && char_count(runs[j].text) > chars && lies_over(run, runs[j]) ? 1 : 0;
        }
    }
    return out;
}

} // namespace kestrona::ocr
