// Reading the characters of a grey image with Tesseract 5: the image route of boxes
// that have ink but no text layer.
//
// Space: pixels of the image given (origin top-left, y down).
// Thread safety: every thread that reads keeps its own Tesseract instance (made on
// its first read, kept for the thread's life, run on that thread alone: no OpenMP
// team of its own); nothing is shared between threads.
// Availability: built without Tesseract (KESTRONA_HAVE_TESSERACT unset, as in a
// build that does not find it) or without the English language data, nothing is
// read: ocr_available() is false and read_image_text gives no words. Missing data
// is no error. A Chinese reading uses chi_sim.traineddata of the same folder, its
// engine made on a thread's first Chinese reading (a box without ideographs never
// loads it); without that file it is read in English. Nothing here throws.
#pragma once

#include <string>
#include <vector>

#include "core/pdf/clip_render.h"

namespace kestrona::ocr {

inline constexpr const char* OCR_DATA_MISSING = "未安装文字识别数据，无文字层的图纸无法读取";

// A box in pixels, x1 and y1 exclusive.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// One other character the reader weighed for a glyph, and how likely it found it.
struct OcrChoice {
    std::string text;         // UTF-8
    float probability = 0.0F; // 0–1
};

// One recognised character of a word and its pixel box.
struct OcrChar : PixelBox {
    std::string text;        // UTF-8
    float confidence = 0.0F; // 0–100
    // With OcrRequest::choices: the characters weighed for the glyph, likeliest
    // first (the one read among them); empty otherwise.
    std::vector<OcrChoice> choices;
};

// One recognised word, with its line of the image (0, 1, … top-down).
struct OcrWord : PixelBox {
    std::string text;        // UTF-8
    float confidence = 0.0F; // 0–100
    int line = 0;
    std::vector<OcrChar> chars;
};

enum class OcrLayout {
    SingleLine, // one line of text
    Block,      // a few lines (stacked deviations, two-line callouts)
    SingleChar, // one glyph
    Sparse,     // scattered labels (a margin band)
};

// The language data a reading uses: English, or Simplified Chinese for lettering of
// CJK ideographs (read as English when its data is missing).
enum class OcrScript {
    Latin,
    Chinese,
};

struct OcrRequest {
    OcrLayout layout = OcrLayout::Block;
    OcrScript script = OcrScript::Latin;
    // Characters allowed; empty: any (a Chinese reading also keeps every ideograph). Tesseract's confidences
    // are lost with a whitelist, so it is applied to what was read: other characters are dropped.
    std::string whitelist;
    // Signs told by their shape (core/ocr/sign_shapes.h): what was read over a plus
    // over a bar or a degree ring is that sign; a reading that missed one is made
    // again with the signs whitened and gets them put back; a crossing x read as ±
    // is x or X by its height.
    bool sign_shapes = false;
    // The height of the lettering round what is read, in the image's pixels (0:
    // measured from the image): an x is told from an X by it.
    double letter_px = 0.0;
    // Each character's alternatives kept (OcrChar::choices).
    bool choices = false;
    // The letters whose two cases have one shape (c o s v w x z) set in the case
    // their height against the line's digits and capitals gives (core/ocr/letter_forms.h).
    bool letter_case = false;
    // With sign_shapes: the image as drawn, before its strokes were made `grown`
    // pixels bolder. Bold strokes can join a ± to the digit beside it; its signs are
    // then found in the image as drawn.
    const pdf::GrayImage* drawn = nullptr;
    int grown = 0;
};

struct OcrResult {
    std::vector<OcrWord> words;
    double mean_confidence = 0.0; // 0–100; 0 without words
};

// The folder of the language data: "tessdata" beside the program when it holds
// eng.traineddata, else the system's folder; empty when none has it.
std::string ocr_data_dir();
bool ocr_available();
// True when the folder of ocr_data_dir() also holds chi_sim.traineddata.
bool chinese_available();

// The words of `image` (dark text on light ground). Nothing without OCR.
OcrResult read_image_text(const pdf::GrayImage& image, const OcrRequest& request) noexcept;

// OCR_DATA_MISSING the first time it is asked in this process while OCR is not
// available; empty otherwise (the user is told once, then reading goes on as before).
std::string take_ocr_missing_notice();

} // namespace kestrona::ocr
