// Reading a box without a text layer from its image: scale, line erasing, turning,
// Tesseract, words back onto the page as text atoms.
#include "core/recognition/ocr_fallback.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/ocr/ink_image.h"
#include "core/ocr/text_reader.h"
#include "core/pdf/clip_render.h"
#include "core/recognition/ocr_caps.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double PROBE_SCALE = 4.0; // px per point of the first render (288 dpi)
constexpr double LETTER_PX = 28.0;  // letter height the reading is made at
constexpr double MAX_SCALE = 16.0;  // px per point at most
constexpr double MIN_SCALE = 1.0;
constexpr std::size_t PROBE_PIXELS = std::size_t{4} << 20;
constexpr std::size_t READ_PIXELS = std::size_t{6} << 20;
constexpr double LONG_LINE_LETTERS = 2.5; // a segment longer than this many letter heights is a line
constexpr double SURE_CONFIDENCE = 75.0;  // a first reading this sure is not tried the other way
constexpr double MIN_CONFIDENCE = 40.0;   // a reading less sure than this is no reading
constexpr int TURN_MARGIN = 16;
constexpr double WORD_GAP_LETTERS = 0.4;        // words of a line closer than this are one
constexpr double LINE_THICKNESS_LETTERS = 0.25; // a line is at most this thick
constexpr double STROKE_LETTERS = 0.2;          // strokes are made this many letter heights wide

// Characters that dimensions, tolerances and their notes use.
constexpr const char* DIMENSION_CHARS = "0123456789.,+-±°Ø()/×*\"'~:=%<>"
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

double seg_length(const LineSegment& l) {
    return std::hypot(l.p2.x - l.p1.x, l.p2.y - l.p1.y);
}

// Erases the box's long vector segments from an image of the box.
void erase_segments(pdf::GrayImage& image, const std::vector<LineSegment>& lines, double min_length_pt) {
    const double width = std::max(3.0, image.scale * 0.6);
    for (const LineSegment& l : lines) {
        if (seg_length(l) < min_length_pt) {
            continue;
        }
        ocr::erase_line(image, (l.p1.x - image.box.x0) * image.scale, (l.p1.y - image.box.y0) * image.scale,
                        (l.p2.x - image.box.x0) * image.scale, (l.p2.y - image.box.y0) * image.scale, width);
    }
}

struct Reading {
    ocr::OcrResult result;
    ocr::TurnedImage turned;
    double angle = 0.0; // reading angle on the page
};

// The image turned to read along `reading_angle`, its long straight runs erased and
// its strokes made bold, then read.
Reading read_at(const pdf::GrayImage& image, double reading_angle, double letter_px) {
    Reading r;
    r.angle = reading_angle;
    r.turned = ocr::turn_image(image, -reading_angle, TURN_MARGIN);
    pdf::GrayImage& turned = r.turned.image;
    ocr::erase_long_runs(turned, static_cast<int>(LONG_LINE_LETTERS * letter_px));
    ocr::erase_line_blobs(turned, static_cast<int>(LONG_LINE_LETTERS * letter_px),
                          std::max(2, static_cast<int>(std::lround(LINE_THICKNESS_LETTERS * letter_px))));
    const double stroke = ocr::stroke_width_px(turned);
    ocr::thicken_strokes(turned, static_cast<int>(std::lround(STROKE_LETTERS * letter_px - stroke)));
    ocr::OcrRequest request;
    request.layout = ocr::OcrLayout::Block;
    request.whitelist = DIMENSION_CHARS;
    r.result = ocr::read_image_text(turned, request);
    return r;
}

// Words of one line closer than WORD_GAP_LETTERS letter heights joined: the reader
// splits "0. 24" where a dimension has no space.
std::vector<ocr::OcrWord> joined_words(const std::vector<ocr::OcrWord>& words) {
    std::vector<ocr::OcrWord> out;
    for (const ocr::OcrWord& w : words) {
        if (!out.empty()) {
            ocr::OcrWord& last = out.back();
            const int height = std::max(last.y1 - last.y0, w.y1 - w.y0);
            if (last.line == w.line && w.x0 - last.x1 < WORD_GAP_LETTERS * height) {
                last.text += w.text;
                last.x0 = std::min(last.x0, w.x0);
                last.y0 = std::min(last.y0, w.y0);
                last.x1 = std::max(last.x1, w.x1);
                last.y1 = std::max(last.y1, w.y1);
                last.chars.insert(last.chars.end(), w.chars.begin(), w.chars.end());
                continue;
            }
        }
        out.push_back(w);
    }
    return out;
}

double normal_angle(double a) {
    while (a > 180.0) {
        a -= 360.0;
    }
    while (a <= -180.0) {
        a += 360.0;
    }
    return a;
}

// The two senses of a row direction in [0, 180), the more usual first: left to
// right for rows near the horizontal, bottom to top for rows near the vertical.
std::vector<double> reading_senses(double row_angle) {
    const double first = row_angle >= 70.0 ? row_angle - 180.0 : row_angle;
    return {first, normal_angle(first + 180.0)};
}

Atom word_atom(const ocr::OcrWord& word, const Reading& r, const pdf::GrayImage& image, int page_index) {
    double xs[4], ys[4];
    const double cx[4] = {double(word.x0), double(word.x1), double(word.x1), double(word.x0)};
    const double cy[4] = {double(word.y0), double(word.y0), double(word.y1), double(word.y1)};
    for (int i = 0; i < 4; ++i) {
        double sx = 0.0, sy = 0.0;
        r.turned.source_point(cx[i], cy[i], sx, sy);
        xs[i] = image.box.x0 + sx / image.scale;
        ys[i] = image.box.y0 + sy / image.scale;
    }
    Atom a;
    a.kind = AtomKind::Text;
    a.value = word.text;
    a.x = *std::min_element(xs, xs + 4);
    a.y = *std::min_element(ys, ys + 4);
    a.w = *std::max_element(xs, xs + 4) - a.x;
    a.h = *std::max_element(ys, ys + 4) - a.y;
    a.angle = std::round(r.angle * 100.0) / 100.0;
    a.page = page_index;
    // Digits fill about 0.72 of the type size.
    a.font_size = (word.y1 - word.y0) / image.scale / 0.72;
    return a;
}

bool is_alnum(const std::string& t) {
    return t.size() == 1 && std::isalnum(static_cast<unsigned char>(t[0])) != 0;
}

// The word without what is not its own: dashes on or under the baseline of its letters and digits (the rest
// of an underline or a leader; a minus stands at mid-height), trailing separators (a number never ends in its
// dot or comma). Its text and box are rebuilt from what is left.
void clean_word(ocr::OcrWord& w) {
    int base = -1;
    int top = 1 << 30;
    for (const ocr::OcrChar& c : w.chars) {
        if (is_alnum(c.text)) {
            base = std::max(base, c.y1);
            top = std::min(top, c.y0);
        }
    }
    std::vector<ocr::OcrChar> kept;
    for (const ocr::OcrChar& c : w.chars) {
        const bool dash = c.text == "-" || c.text == "_" || c.text == "—";
        const bool low = base > top && (c.y0 + c.y1) / 2.0 >= base - 0.15 * (base - top);
        if (!(dash && low)) {
            kept.push_back(c);
        }
    }
    while (!kept.empty() && (kept.back().text == "." || kept.back().text == ",")) {
        kept.pop_back();
    }
    if (kept.size() == w.chars.size() && !w.chars.empty()) {
        return;
    }
    w.chars = std::move(kept);
    w.text.clear();
    if (w.chars.empty()) {
        return;
    }
    ocr::PixelBox box = w.chars.front();
    for (const ocr::OcrChar& c : w.chars) {
        w.text += c.text;
        box = {std::min(box.x0, c.x0), std::min(box.y0, c.y0), std::max(box.x1, c.x1),
               std::max(box.y1, c.y1)};
    }
    static_cast<ocr::PixelBox&>(w) = box;
}

} // namespace

OcrAtoms ocr_text_atoms(const pdf::Document& document, int page_index, const BBox& bbox,
                        const std::vector<LineSegment>& lines) {
    OcrAtoms out;
    if (!ocr::ocr_available()) {
        out.notice = ocr::take_ocr_missing_notice();
        return out;
    }
    pdf::GrayImage probe = pdf::render_box_gray(document, page_index, bbox, PROBE_SCALE, PROBE_PIXELS);
    if (probe.pixels.empty()) {
        return out;
    }
    ocr::stretch_contrast(probe);
    std::vector<ocr::InkBlob> letters = ocr::letter_blobs(ocr::ink_blobs(probe), probe);
    if (auto overload = ocr_overload_notice(probe, letters.size())) {
        return {{}, std::move(*overload)};
    }
    double letter_px = ocr::letter_height_px(letters);
    if (!(letter_px > 0.0)) {
        return out; // no ink that looks like letters
    }
    // Long lines joined to the letters make their blobs too tall: erase and measure again.
    erase_segments(probe, lines, LONG_LINE_LETTERS * letter_px / probe.scale);
    ocr::erase_long_runs(probe, static_cast<int>(LONG_LINE_LETTERS * letter_px));
    letters = ocr::letter_blobs(ocr::ink_blobs(probe), probe);
    letter_px = ocr::letter_height_px(letters);
    if (!(letter_px > 0.0)) {
        return out;
    }
    const double row_angle = ocr::letter_row_angle(letters);
    const double letter_pt = letter_px / probe.scale;
    const double scale = std::clamp(LETTER_PX / letter_pt, MIN_SCALE, MAX_SCALE);

    pdf::GrayImage image = pdf::render_box_gray(document, page_index, bbox, scale, READ_PIXELS);
    if (image.pixels.empty()) {
        return out;
    }
    ocr::stretch_contrast(image);
    erase_segments(image, lines, LONG_LINE_LETTERS * letter_pt);
    const double letter_read_px = letter_pt * image.scale;

    // A row within a few degrees of an axis is read along the axis.
    double row = row_angle;
    for (double axis : {0.0, 90.0, 180.0}) {
        if (std::abs(row - axis) < 8.0) {
            row = axis;
        }
    }
    const std::vector<double> senses = reading_senses(row);
    Reading best = read_at(image, senses[0], letter_read_px);
    if (best.result.mean_confidence < SURE_CONFIDENCE) {
        Reading other = read_at(image, senses[1], letter_read_px);
        if (other.result.mean_confidence > best.result.mean_confidence) {
            best = std::move(other);
        }
    }
    if (best.result.mean_confidence < MIN_CONFIDENCE) {
        return out;
    }
    for (ocr::OcrWord& w : joined_words(best.result.words)) {
        clean_word(w);
        // A word of dashes, dots and ticks alone is what is left of a line.
        if (w.text.find_first_not_of("-_.,'`~") != std::string::npos) {
            out.atoms.push_back(word_atom(w, best, image, page_index));
        }
    }
    return out;
}

} // namespace kestrona
