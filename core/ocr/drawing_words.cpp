// A Chinese reading corrected to the words that drawings use.
#include "core/ocr/drawing_words.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/text/utf8.h"

namespace kestrona::ocr {
namespace {

// The words of hole callouts, thread notes and technical requirements as CAD
// programs write them in Chinese and the drawing standards (GB/T 4458, GB/T 16675,
// GB/T 1804) name them: holes and their depth, threads, chamfers and edges, notes
// that a feature repeats, and the headings of the notes. The words of one ideograph
// are never corrected; they tell a run made of words (对侧 孔) from a long word cut
// short.
constexpr std::u32string_view WORDS[] = {
    // words of one ideograph
    U"孔",
    U"深",
    U"通",
    U"厚",
    U"处",
    U"各",
    U"共",
    U"个",
    // holes
    U"完全贯穿",
    U"贯穿",
    U"通孔",
    U"盲孔",
    U"光孔",
    U"沉孔",
    U"沉头",
    U"沉头孔",
    U"埋头孔",
    U"锪平",
    U"锪孔",
    U"锥孔",
    U"销孔",
    U"钻孔",
    U"铰孔",
    U"扩孔",
    U"孔深",
    U"深度",
    U"孔口倒角",
    U"近端",
    U"远端",
    U"配作",
    U"配钻",
    U"配铰",
    U"同钻",
    U"同铰",
    // threads
    U"螺纹",
    U"螺纹孔",
    U"螺纹深度",
    U"有效螺纹",
    U"螺纹底孔",
    U"大径",
    U"小径",
    U"中径",
    U"左旋",
    U"右旋",
    U"粗牙",
    U"细牙",
    U"攻丝",
    U"底孔",
    // repeats and placement
    U"均布",
    U"等分",
    U"沿周均布",
    U"对侧",
    U"同理",
    U"对侧同理",
    U"两侧同理",
    U"两端同理",
    U"两侧",
    U"两端",
    U"对称",
    U"两侧对称",
    U"全周",
    U"其余",
    U"余同",
    // edges and chamfers
    U"倒角",
    U"圆角",
    U"未注",
    U"未注倒角",
    U"未注圆角",
    U"锐边",
    U"锐边倒钝",
    U"锐角倒钝",
    U"倒钝",
    U"去毛刺",
    U"去除毛刺",
    U"锐边去毛刺",
    // notes
    U"技术要求",
    U"未注公差",
    U"未注尺寸公差",
    U"未注形位公差",
    U"表面粗糙度",
    U"热处理",
    U"调质处理",
    U"表面处理",
    U"淬火",
    U"发黑",
    U"材料",
    U"数量",
};

bool is_ideograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

// The ideographs of `word` that differ from `text` from `at` on (over the word's
// length or `length` of it).
std::size_t differences(std::u32string_view text, std::size_t at, std::u32string_view word,
                        std::size_t length) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < length; ++k) {
        n += text[at + k] != word[k] ? 1 : 0;
    }
    return n;
}

// The longest word that `text` holds exactly from `at` up to `end`; 0 when none.
std::size_t exact_word_at(std::u32string_view text, std::size_t at, std::size_t end) {
    std::size_t best = 0;
    for (std::u32string_view w : WORDS) {
        if (w.size() > best && at + w.size() <= end && text.substr(at, w.size()) == w) {
            best = w.size();
        }
    }
    return best;
}

// True when [from, to) of `text` is made of words exactly, one after another.
bool made_of_words(std::u32string_view text, std::size_t from, std::size_t to) {
    while (from < to) {
        const std::size_t n = exact_word_at(text, from, to);
        if (n == 0) {
            return false;
        }
        from += n;
    }
    return true;
}

// The one long word that [at, at + length) of `text` lies closest to, at most one
// ideograph off (its first `length` ideographs, of words `length + cut` long); none
// when no word or more than one lies that close.
std::optional<std::u32string_view> one_off(std::u32string_view text, std::size_t at, std::size_t length,
                                           std::size_t cut) {
    std::optional<std::u32string_view> found;
    std::size_t fewest = 2;
    bool tie = false;
    for (std::u32string_view w : WORDS) {
        if (w.size() < MIN_CORRECTED_WORD || w.size() != length + cut) {
            continue;
        }
        const std::size_t d = differences(text, at, w, length);
        if (d < fewest) {
            fewest = d;
            found = w;
            tie = false;
        } else if (d == fewest) {
            tie = true;
        }
    }
    return tie ? std::nullopt : found;
}

// True when what follows a run's end is nothing, or one or two small Latin letters
// (what is left of a glyph cut off).
bool ends_text(std::u32string_view text, std::size_t end) {
    const std::size_t rest = text.size() - end;
    return rest <= 2 && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(),
                                    [](char32_t c) { return c >= U'a' && c <= U'z'; });
}

// A run of ideographs of a text with the spaces between them left out: the image
// route reads the glyphs of a word apart at times, a space between them.
struct IdeographRun {
    std::u32string chars;
    std::vector<char> space_before; // a space stood before chars[k]
    std::vector<char> in_word;      // chars[k] was made part of a word with chars[k - 1]
};

void mark_word(IdeographRun& run, std::size_t at, std::size_t length) {
    std::fill(run.in_word.begin() + static_cast<std::ptrdiff_t>(at + 1),
              run.in_word.begin() + static_cast<std::ptrdiff_t>(at + length), 1);
}

// The run corrected; true when it was completed as a word cut short at the text's
// end (`at_end`).
bool correct_run(IdeographRun& run, bool at_end) {
    const std::u32string text = run.chars;
    const std::size_t to = text.size();
    std::size_t i = 0;
    std::size_t corrected = 0; // up to here the run was corrected
    while (i < to) {
        bool took = false;
        for (std::size_t length = to - i; length >= MIN_CORRECTED_WORD && !took; --length) {
            const auto word = one_off(text, i, length, 0);
            if (word && !made_of_words(text, i, i + length)) {
                std::copy(word->begin(), word->end(), run.chars.begin() + static_cast<std::ptrdiff_t>(i));
                mark_word(run, i, length);
                i += length;
                corrected = i;
                took = true;
            }
        }
        if (!took) {
            i += std::max<std::size_t>(exact_word_at(text, i, to), 1); // a word read right, or no word
        }
    }
    if (at_end) {
        for (std::size_t length = MIN_CORRECTED_WORD - 1; length <= to - corrected; ++length) {
            const std::size_t at = to - length;
            const auto word = one_off(text, at, length, 1);
            if (word && !made_of_words(text, at, to)) {
                run.chars.resize(at);
                run.chars += *word;
                run.space_before.resize(run.chars.size(), 0);
                run.in_word.resize(run.chars.size(), 0);
                mark_word(run, at, word->size());
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::span<const std::u32string_view> drawing_words() {
    return WORDS;
}

std::string with_drawing_words(std::string_view text) {
    const std::u32string chars = utf8_to_u32(text);
    std::u32string out;
    for (std::size_t i = 0; i < chars.size();) {
        if (!is_ideograph(chars[i])) {
            out += chars[i++];
            continue;
        }
        IdeographRun run;
        std::size_t end = i;
        for (bool space = false; end < chars.size(); ++end) {
            if (chars[end] == U' ' && !space) {
                space = true;
                continue;
            }
            if (!is_ideograph(chars[end])) {
                break;
            }
            run.chars += chars[end];
            run.space_before.push_back(space ? 1 : 0);
            run.in_word.push_back(0);
            space = false;
        }
        // A space after the run's last ideograph is no part of it.
        end -= end > i && chars[end - 1] == U' ' ? 1 : 0;
        const bool completed = correct_run(run, ends_text(chars, end));
        for (std::size_t k = 0; k < run.chars.size(); ++k) {
            if (run.space_before[k] != 0 && run.in_word[k] == 0) {
                out += U' ';
            }
            out += run.chars[k];
        }
        if (completed) {
            return u32_to_utf8(out); // the rest was what is left of the cut glyph
        }
        i = end;
    }
    return u32_to_utf8(out);
}

} // namespace kestrona::ocr
