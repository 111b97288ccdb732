// Tesseract behind read_image_text: one instance per thread, the language data found
// in the first of ocr_data_folders() that has it.
#include "core/ocr/text_reader.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/common/program_folders.h"
#include "core/common/thread_objects.h"
#include "core/ocr/data_folders.h"
#include "core/ocr/drawn_signs.h"
#include "core/ocr/ideographs.h"
#include "core/ocr/letter_forms.h"
#include "core/ocr/sign_shapes.h"
#include "core/ocr/library_threads.h"

#if KESTRONA_HAVE_TESSERACT
#include <tesseract/baseapi.h>
#endif

namespace kestrona::ocr {
namespace {

bool has_english(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / "eng.traineddata", ec);
}

std::string find_data_dir() {
    for (const auto& dir : ocr_data_folders()) {
        if (has_english(dir)) {
            return path_to_utf8(dir);
        }
    }
    return {};
}

std::atomic<bool> notice_given{false};

#if KESTRONA_HAVE_TESSERACT
struct ThreadEngine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool failed = false;
};

// The Chinese reader of a thread: its own instance, made on the first Chinese read.
struct ChineseEngine : ThreadEngine {};

template <typename Engine> tesseract::TessBaseAPI* thread_engine(const char* language) {
    Engine& engine = thread_object<Engine>();
    if (!engine.api && !engine.failed) {
        const std::string dir = ocr_data_dir();
        if (dir.empty()) {
            engine.failed = true;
            return nullptr;
        }
        switch_off_library_threads();
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(dir.c_str(), language, tesseract::OEM_LSTM_ONLY) != 0) {
            engine.failed = true;
            return nullptr;
        }
        api->SetVariable("debug_file", "/dev/null");
        api->SetVariable("user_defined_dpi", "300");
        engine.api = std::move(api);
    }
    return engine.api.get();
}

// The characters of the word the iterator stands at (the iterator is left there).
std::vector<OcrChar> word_chars(const tesseract::ResultIterator& word, bool choices) {
    std::vector<OcrChar> chars;
    std::unique_ptr<tesseract::ResultIterator> it(new tesseract::ResultIterator(word));
    do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (text && text[0] != '\0') {
            OcrChar c;
            c.text = text.get();
            it->BoundingBox(tesseract::RIL_SYMBOL, &c.x0, &c.y0, &c.x1, &c.y1);
            c.confidence = it->Confidence(tesseract::RIL_SYMBOL);
            if (choices) {
                tesseract::ChoiceIterator choice(*it);
                do {
                    const char* t = choice.GetUTF8Text();
                    if (t != nullptr && t[0] != '\0') {
                        c.choices.push_back({t, choice.Confidence()});
                    }
                } while (choice.Next());
            }
            chars.push_back(std::move(c));
        }
    } while (it->Next(tesseract::RIL_SYMBOL) && !it->IsAtBeginningOf(tesseract::RIL_WORD));
    return chars;
}

// The word's characters that the whitelist allows, dropped ones removed from `chars`.
std::string kept_text(std::vector<OcrChar>& chars, const std::string& whitelist, bool ideographs) {
    std::string text;
    std::vector<OcrChar> kept;
    for (OcrChar& c : chars) {
        if (whitelist.empty() || whitelist.find(c.text) != std::string::npos ||
            (ideographs && count_ideographs(c.text) == 1)) {
            text += c.text;
            kept.push_back(std::move(c));
        }
    }
    chars = std::move(kept);
    return text;
}

// The word's box made the hull of its kept characters, so that a dropped character
// (a sign the reader did not know) leaves its place to what the vectors show there.
void fit_box_to_chars(OcrWord& word) {
    if (word.chars.empty()) {
        return;
    }
    word.x0 = word.chars.front().x0;
    word.y0 = word.chars.front().y0;
    word.x1 = word.chars.front().x1;
    word.y1 = word.chars.front().y1;
    for (const OcrChar& c : word.chars) {
        word.x0 = std::min(word.x0, c.x0);
        word.y0 = std::min(word.y0, c.y0);
        word.x1 = std::max(word.x1, c.x1);
        word.y1 = std::max(word.y1, c.y1);
    }
}

// The words of `image` as read, each corrected by correct_drawn_signs (and what was
// read over one of the plus-minus `signs` or degree `rings` made that sign) and cut
// to the whitelist; `blobs` are the image's ink.
OcrResult recognize(tesseract::TessBaseAPI& api, const pdf::GrayImage& image,
                    const std::vector<InkBlob>& blobs, const OcrRequest& request,
                    const std::vector<InkBlob>& signs, const std::vector<InkBlob>& rings) {
    api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    OcrResult result;
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return result;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    int line = -1;
    double confidence_sum = 0.0;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                ++line;
            }
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text || text[0] == '\0') {
                continue;
            }
            OcrWord word;
            word.text = text.get();
            it->BoundingBox(tesseract::RIL_WORD, &word.x0, &word.y0, &word.x1, &word.y1);
            word.confidence = it->Confidence(tesseract::RIL_WORD);
            word.line = std::max(line, 0);
            word.chars = word_chars(*it, request.choices);
            correct_drawn_signs(word, image, blobs, !request.sign_shapes);
            mark_signs(word, signs, "±", blobs);
            mark_signs(word, rings, "°", blobs);
            word.text = kept_text(word.chars, request.whitelist, request.script == OcrScript::Chinese);
            if (word.text.empty()) {
                continue;
            }
            fit_box_to_chars(word);
            confidence_sum += word.confidence;
            result.words.push_back(std::move(word));
        } while (it->Next(tesseract::RIL_WORD));
    }
    if (!result.words.empty()) {
        result.mean_confidence = confidence_sum / static_cast<double>(result.words.size());
    }
    api.Clear();
    return result;
}

OcrResult read_shapes(tesseract::TessBaseAPI& api, const pdf::GrayImage& image, const OcrRequest& request) {
    api.SetPageSegMode(request.layout == OcrLayout::SingleLine   ? tesseract::PSM_SINGLE_LINE
                       : request.layout == OcrLayout::SingleChar ? tesseract::PSM_SINGLE_CHAR
                       : request.layout == OcrLayout::Sparse     ? tesseract::PSM_SPARSE_TEXT
                                                                 : tesseract::PSM_SINGLE_BLOCK);
    // Mode 2: the likeliest characters of each glyph kept for the choice iterator.
    api.SetVariable("lstm_choice_mode", request.choices ? "2" : "0");
    const std::vector<InkBlob> blobs = ink_blobs(image);
    // The letters round the image (as the caller knows them) tell x from X; a sign
    // is sized against them or against the image's own letters, the taller.
    const double own_px = request.sign_shapes ? letter_height_px(letter_blobs(blobs, image)) : 0.0;
    const double letter_px = request.letter_px > 0.0 ? request.letter_px : own_px;
    auto allowed = [&](const char* sign) {
        return request.sign_shapes &&
               (request.whitelist.empty() || request.whitelist.find(sign) != std::string::npos);
    };
    const double size_px = std::max(letter_px, own_px);
    std::vector<InkBlob> signs =
        allowed("±") ? plus_minus_signs(image, blobs, size_px) : std::vector<InkBlob>{};
    if (allowed("±") && request.drawn != nullptr && request.drawn->width == image.width &&
        request.drawn->height == image.height) {
        // More signs as drawn: bold strokes joined some to their neighbours. Each
        // whitened as large as its strokes were made.
        std::vector<InkBlob> drawn = plus_minus_signs(*request.drawn, ink_blobs(*request.drawn), size_px);
        if (drawn.size() > signs.size()) {
            const int g = std::max(0, request.grown);
            for (InkBlob& b : drawn) {
                b = {std::max(0, b.x0 - g / 2), std::max(0, b.y0 - g / 2),
                     std::min(image.width, b.x1 + g - g / 2), std::min(image.height, b.y1 + g - g / 2),
                     b.pixels};
            }
            signs = std::move(drawn);
        }
    }
    const std::vector<InkBlob> rings =
        allowed("°") ? degree_rings(image, blobs, size_px) : std::vector<InkBlob>{};
    OcrResult result = recognize(api, image, blobs, request, signs, rings);
    if (!request.sign_shapes) {
        return result;
    }
    if (signs_read(result, signs, "±") && signs_read(result, rings, "°")) {
        settle_sign_shapes(result, image, blobs, {}, letter_px);
        return result;
    }
    // The reader missed a plus-minus or degree sign or took it for something else:
    // the image is read again without them, and they are put back in their places.
    std::vector<InkBlob> whitened = signs;
    whitened.insert(whitened.end(), rings.begin(), rings.end());
    const pdf::GrayImage cleared = without_signs(image, whitened);
    const std::vector<InkBlob> cleared_blobs = ink_blobs(cleared);
    OcrResult again = recognize(api, cleared, cleared_blobs, request, {}, {});
    settle_sign_shapes(again, cleared, cleared_blobs, whitened, letter_px);
    if (again.words.empty() && !letter_blobs(cleared_blobs, cleared).empty()) {
        // Nothing read of the letters left beside the signs: the first reading stays.
        settle_sign_shapes(result, image, blobs, {}, letter_px);
        return result;
    }
    result = std::move(again);
    put_back_signs(result, signs, "±", cleared_blobs);
    put_back_signs(result, rings, "°", cleared_blobs);
    return result;
}

// The image read (read_shapes), the case of its letters of one shape in both cases
// told by their height when asked.
OcrResult read_with(tesseract::TessBaseAPI& api, const pdf::GrayImage& image, const OcrRequest& request) {
    OcrResult r = read_shapes(api, image, request);
    if (request.letter_case && request.script == OcrScript::Latin && !r.words.empty()) {
        settle_letter_case(r, ink_blobs(image));
    }
    return r;
}
#endif

} // namespace

std::string ocr_data_dir() {
    // Never destroyed: a background reading may still ask for it as the program ends.
    static const auto* dir = new std::string(find_data_dir());
    return *dir;
}

bool chinese_available() {
#if KESTRONA_HAVE_TESSERACT
    static const bool present = [] {
        const std::string dir = ocr_data_dir();
        std::error_code ec;
        return !dir.empty() &&
               std::filesystem::is_regular_file(path_from_utf8(dir) / "chi_sim.traineddata", ec);
    }();
    return present;
#else
    return false;
#endif
}

bool ocr_available() {
#if KESTRONA_HAVE_TESSERACT
    return !ocr_data_dir().empty();
#else
    return false;
#endif
}

OcrResult read_image_text(const pdf::GrayImage& image, const OcrRequest& request) noexcept {
#if KESTRONA_HAVE_TESSERACT
    try {
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() <
                static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
            return {};
        }
        tesseract::TessBaseAPI* api = request.script == OcrScript::Chinese && chinese_available()
                                          ? thread_engine<ChineseEngine>("chi_sim")
                                          : thread_engine<ThreadEngine>("eng");
        return api ? read_with(*api, image, request) : OcrResult{};
    } catch (...) {
        return {};
    }
#else
    (void)image;
    (void)request;
    return {};
#endif
}

std::string take_ocr_missing_notice() {
    if (ocr_available() || notice_given.exchange(true)) {
        return {};
    }
    return OCR_DATA_MISSING;
}

} // namespace kestrona::ocr
