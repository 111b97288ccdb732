// Reading a box without a text layer from its image: scale, line erasing, turning,
// Tesseract, words back onto the page as text atoms.
#include "core/recognition/ocr_fallback.h"

#include <algorithm>
#include <array>
#include <span>
#include <tuple>
#include <utility>
#include <cctype>
#include <cmath>
#include <optional>

#include "core/ocr/arrowheads.h"
#include "core/ocr/box_signs.h"
#include "core/ocr/cut_glyphs.h"
#include "core/ocr/depth_glyphs.h"
#include "core/ocr/diameter_glyphs.h"
#include "core/ocr/drawn_signs.h"
#include "core/ocr/ideographs.h"
#include "core/ocr/image_frames.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/leader_lines.h"
#include "core/ocr/letter_forms.h"
#include "core/ocr/letter_row.h"
#include "core/ocr/sign_shapes.h"
#include "core/ocr/short_numbers.h"
#include "core/ocr/text_reader.h"
#include "core/ocr/stack_runs.h"
#include "core/ocr/stray_runs.h"
#include "core/ocr/touching_strokes.h"
#include "core/ocr/text_runs.h"
#include "core/pdf/clip_render.h"
#include "core/recognition/ocr_caps.h"
#include "core/recognition/ocr_frames.h"
#include "core/recognition/ocr_dimension_grammar.h"
#include "core/recognition/stacked_deviations.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double AXIS_SNAP_DEG = 8.0; // a row this close to an axis is read along it
constexpr double PROBE_SCALE = 4.0;   // px per point of the first render (288 dpi)
constexpr double LETTER_PX = 28.0;    // letter height the reading is made at
constexpr double MAX_SCALE = 16.0;    // px per point at most
constexpr double MIN_SCALE = 1.0;
constexpr std::size_t PROBE_PIXELS = std::size_t{4} << 20;
constexpr std::size_t READ_PIXELS = std::size_t{6} << 20;
constexpr double LONG_LINE_LETTERS = 2.5; // a segment longer than this many letter heights is a line
constexpr double LOOSE_RING_REACH = 1.0 / 20.0;
constexpr double CUT_GLYPH_LETTERS =
    1.5;                           // ink at the edge up to this many letters tall and wide is a cut glyph
constexpr double SIGN_COVER = 0.6; // a text this much under a drawn sign is the sign misread
constexpr double SURE_CONFIDENCE = 75.0; // a first reading this sure is not tried the other way
constexpr double MIN_CONFIDENCE = 40.0;  // a reading less sure than this is no reading
constexpr int TURN_MARGIN = 16;
constexpr double WORD_GAP_LETTERS = 0.4;        // words of a line closer than this are one
constexpr double DECIMAL_GAP_LETTERS = 1.0;     // after a decimal separator between digits
constexpr double SPACE_GAP_LETTERS = 0.15;      // unless both sides are letters or digits
constexpr double LINE_THICKNESS_LETTERS = 0.25; // a line is at most this thick
constexpr double STROKE_LETTERS = 0.2;          // strokes are made this many letter heights wide
constexpr double IMAGE_LINE_LETTERS = 0.25;     // a frame's line in the image erased this wide
constexpr double LEADER_BAND_STROKES = 1.5;     // a leader's ink fills a band this many strokes thick
constexpr double MIN_LEADER_BAND = 3.0;
constexpr int MAX_LEADERS = 3;
constexpr std::size_t LEADER_PROBE_PIXELS = std::size_t{1}
                                            << 19; // leaders sought in probes this large at most
constexpr std::size_t MERGED_LETTERS = 3;          // fewer letter blobs than this: letters and line are one
constexpr double LEADER_LETTER_PT = 7.0; // letters of this height (2.5 mm) at most set a leader's length
constexpr double LEADER_ROW_DEG = 1.0;   // a leader this close to the row's direction runs along it
constexpr double LEADER_GLYPHS = 2.0;    // a leader is this many times longer than any glyph
constexpr double NEAR_AXIS_DEG = 13.0;   // a leader this close to an axis must run free of the letters
constexpr double NEAR_AXIS_GLYPHS = 3.0; // or be this many times longer than any glyph
constexpr double BEYOND_LETTERS = 1.0;   // ink looked for this far past the box's ends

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

// The directions of the box's long lines, in [0, 180): its vector segments longer
// than `min_px` probe pixels and the thin straight blobs as long in its image.
std::vector<double> line_directions(const pdf::GrayImage& probe, const std::vector<LineSegment>& lines,
                                    double min_px) {
    std::vector<double> out = ocr::line_directions(
        probe, static_cast<int>(min_px), std::max(2.0, LINE_THICKNESS_LETTERS * min_px / LONG_LINE_LETTERS));
    for (const LineSegment& l : lines) {
        if (seg_length(l) * probe.scale >= min_px) {
            const double a = std::atan2(l.p2.y - l.p1.y, l.p2.x - l.p1.x) * 180.0 / PI;
            out.push_back(a < 0.0 ? a + 180.0 : a >= 180.0 ? a - 180.0 : a);
        }
    }
    return out;
}

// The longest stretch of `line` outside every one of `glyphs`' boxes: a leader
// runs on beyond its lettering or under it; the ink of a column of bold letters,
// which also reads as a line, lies inside them but for the gaps between letters.
double free_stretch(const ocr::InkLine& line, const std::vector<ocr::InkBlob>& glyphs) {
    const double length = line.length();
    double best = 0.0;
    double run = 0.0;
    for (double t = 0.0; t <= length; t += 1.0) {
        const double x = line.x0 + (line.x1 - line.x0) * t / std::max(length, 1.0);
        const double y = line.y0 + (line.y1 - line.y0) * t / std::max(length, 1.0);
        const bool inside = std::any_of(glyphs.begin(), glyphs.end(), [&](const ocr::InkBlob& b) {
            return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
        });
        run = inside ? 0.0 : run + 1.0;
        best = std::max(best, run);
    }
    return best;
}

// The straight thin lines of the probe off the page's axes (those along them the
// runs erase), longer than LONG_LINE_LETTERS letters and about as thick as its
// strokes: the leaders and dimension lines that slanted lettering stands on.
std::vector<ocr::InkLine> slanted_leaders(const pdf::GrayImage& probe, double letter_px,
                                          std::size_t letters) {
    const double stroke = ocr::stroke_width_px(probe);
    const double band = std::clamp(LEADER_BAND_STROKES * stroke + 1.0, MIN_LEADER_BAND,
                                   std::max(MIN_LEADER_BAND, LINE_THICKNESS_LETTERS * letter_px));
    std::vector<ocr::InkLine> out;
    if (probe.pixels.size() > LEADER_PROBE_PIXELS) {
        return out; // a note or a view, not a callout on its leader: the search would be slow
    }
    const std::vector<ocr::InkBlob> glyphs = ocr::letter_blobs(ocr::ink_blobs(probe), probe);
    // Letters that all touch the line are one blob with it (or two), as tall as
    // the row's hull: the length a leader needs is then that of letters of a common
    // size.
    const double min_length =
        LONG_LINE_LETTERS *
        (letters < MERGED_LETTERS ? std::min(letter_px, LEADER_LETTER_PT * probe.scale) : letter_px);
    for (const ocr::InkLine& l : ocr::ink_lines(probe, min_length, band, MAX_LEADERS)) {
        bool along_axis = false;
        for (double axis : {0.0, 90.0, 180.0}) {
            along_axis = along_axis || std::abs(l.angle - axis) < AXIS_SNAP_DEG;
        }
        // A leader is longer than any glyph beside it by far: a glyph's own stroke
        // (the diagonal of a 2, the slash of a Ø) is not.
        const double mx = (l.x0 + l.x1) / 2.0, my = (l.y0 + l.y1) / 2.0;
        int glyph = 0;
        for (const ocr::InkBlob& b : glyphs) {
            const bool own = mx >= b.x0 - 1 && mx <= b.x1 + 1 && my >= b.y0 - 1 && my <= b.y1 + 1;
            glyph = own ? glyph : std::max({glyph, b.width(), b.height()});
        }
        // Near an axis a column or row of bold letters reads as a line too, as long
        // as the lettering: such a leader must run on free of the letters for a
        // letter height, or be far longer than any of them.
        bool near_axis = false;
        for (double axis : {0.0, 90.0, 180.0}) {
            near_axis = near_axis || std::abs(l.angle - axis) < NEAR_AXIS_DEG;
        }
        if (!along_axis && l.length() >= LEADER_GLYPHS * glyph &&
            (!near_axis || l.length() >= NEAR_AXIS_GLYPHS * glyph || free_stretch(l, glyphs) >= letter_px)) {
            out.push_back(l);
        }
    }
    return out;
}

// The sense in which lettering reads upright when a leader runs along its row
// (`row`, within a degree): the letters stand on the leader, so the sense in which
// they lie above it; none without such a leader under the letters' middle.
std::optional<double> leader_sense(const std::vector<ocr::InkLine>& leaders,
                                   const std::vector<ocr::InkBlob>& letters, double row) {
    if (letters.empty()) {
        return std::nullopt;
    }
    double cx = 0.0, cy = 0.0;
    for (const ocr::InkBlob& b : letters) {
        cx += b.cx() / static_cast<double>(letters.size());
        cy += b.cy() / static_cast<double>(letters.size());
    }
    const double a = row * PI / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    for (const ocr::InkLine& l : leaders) {
        const double diff = std::fmod(std::abs(l.angle - row), 180.0);
        const double t0 = l.x0 * dx + l.y0 * dy, t1 = l.x1 * dx + l.y1 * dy;
        const double t = cx * dx + cy * dy;
        if (std::min(diff, 180.0 - diff) > LEADER_ROW_DEG || t < std::min(t0, t1) || t > std::max(t0, t1)) {
            continue;
        }
        // Across the row: +n points down the image turned to read along `row`.
        const double side = (cx - l.x0) * -dy + (cy - l.y0) * dx;
        return side < 0.0 ? row : row + 180.0;
    }
    return std::nullopt;
}

// `line` of the probe erased from `image`, a render of the same box at another scale.
void erase_probe_line(pdf::GrayImage& image, const pdf::GrayImage& probe, ocr::InkLine line) {
    const double f = image.scale / probe.scale;
    auto x = [&](double px) { return (probe.box.x0 + px / probe.scale - image.box.x0) * image.scale; };
    auto y = [&](double py) { return (probe.box.y0 + py / probe.scale - image.box.y0) * image.scale; };
    line.x0 = x(line.x0);
    line.x1 = x(line.x1);
    line.y0 = y(line.y0);
    line.y1 = y(line.y1);
    line.thickness *= f;
    ocr::erase_ink_line(image, line, std::max(1.5, 1.5 * f));
}

// The letters' longer typical extent: their height, or their width when that is
// more (the letters of a turned row are as long down the page as they are wide).
double letter_extent_px(std::vector<ocr::InkBlob> letters) {
    const double height = ocr::letter_height_px(letters);
    for (ocr::InkBlob& b : letters) {
        std::swap(b.x0, b.y0);
        std::swap(b.x1, b.y1);
    }
    return std::max(height, ocr::letter_height_px(letters));
}

// Whether the straight piece a-b (page points) runs through lettering in the probe:
// at three places or more along it, apart from each other, ink lies on both sides of
// it a third to two thirds of a letter height away (the strokes that cross it).
// An underline or a leader beside the letters has ink on one side only.
bool runs_through_letters(const pdf::GrayImage& probe, double letter_px, Point a, Point b) noexcept {
    const double ax = (a.x - probe.box.x0) * probe.scale;
    const double ay = (a.y - probe.box.y0) * probe.scale;
    const double bx = (b.x - probe.box.x0) * probe.scale;
    const double by = (b.y - probe.box.y0) * probe.scale;
    const double length = std::hypot(bx - ax, by - ay);
    if (!(length > 0.0) || !(letter_px > 0.0)) {
        return false;
    }
    const double ux = (bx - ax) / length;
    const double uy = (by - ay) / length;
    const auto inked = [&](double x, double y) {
        const int ix = static_cast<int>(std::floor(x));
        const int iy = static_cast<int>(std::floor(y));
        return ix >= 0 && iy >= 0 && ix < probe.width && iy < probe.height && probe.at(ix, iy) < 192;
    };
    // Ink on one side: anywhere in the strip a third to two thirds of a letter height
    // off the line, a quarter of a letter height along it either way (a slanted
    // stroke has moved along by then).
    const double along = letter_px / 4.0;
    const auto side = [&](double x, double y, double sense) {
        for (double d = letter_px / 3.0; d <= 2.0 * letter_px / 3.0; d += 1.0) {
            for (double s = -along; s <= along; s += 1.0) {
                if (inked(x + ux * s - uy * d * sense, y + uy * s + ux * d * sense)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The part of the piece inside the probe (most of a page's lines are not).
    double t0 = 0.0;
    double t1 = length;
    const double p[4] = {-ux, ux, -uy, uy};
    const double q[4] = {ax, probe.width - ax, ay, probe.height - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
        } else if (p[i] < 0.0) {
            t0 = std::max(t0, q[i] / p[i]);
        } else {
            t1 = std::min(t1, q[i] / p[i]);
        }
    }
    int crossings = 0;
    int since = 1 << 20; // steps since the last crossing place
    for (double t = t0; t <= t1; t += 1.0) {
        const double x = ax + ux * t;
        const double y = ay + uy * t;
        if (side(x, y, 1.0) && side(x, y, -1.0)) {
            if (since > 2) {
                ++crossings;
            }
            since = 0;
        } else {
            ++since;
        }
    }
    return crossings >= 3;
}

struct Reading {
    ocr::OcrResult result;
    ocr::TurnedImage turned;
    double angle = 0.0; // reading angle on the page
};

// The image turned to read along `reading_angle`, its long straight runs and thin
// line blobs erased (a letter joined to such a line kept, `keep_joined_letters`).
ocr::TurnedImage turned_clean(const pdf::GrayImage& image, double reading_angle, double letter_px,
                              bool keep_joined_letters = false) {
    ocr::TurnedImage t = ocr::turn_image(image, -reading_angle, TURN_MARGIN);
    ocr::erase_long_runs(t.image, static_cast<int>(LONG_LINE_LETTERS * letter_px));
    ocr::erase_line_blobs(t.image, static_cast<int>(LONG_LINE_LETTERS * letter_px),
                          std::max(2, static_cast<int>(std::lround(LINE_THICKNESS_LETTERS * letter_px))),
                          keep_joined_letters);
    return t;
}

// The image turned and cleaned (turned_clean), its strokes made bold, then read.
Reading read_at(const pdf::GrayImage& image, double reading_angle, double letter_px, bool shapes) {
    Reading r;
    r.angle = reading_angle;
    r.turned = turned_clean(image, reading_angle, letter_px);
    pdf::GrayImage& turned = r.turned.image;
    const double stroke = ocr::stroke_width_px(turned);
    ocr::thicken_strokes(turned, static_cast<int>(std::lround(STROKE_LETTERS * letter_px - stroke)));
    ocr::OcrRequest request;
    request.layout = ocr::OcrLayout::Block;
    request.whitelist = DIMENSION_CHARS;
    request.sign_shapes = shapes;
    request.letter_px = letter_px;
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

// A text atom on the page over the turned image's box [x0, x1) × [y0, y1), at the
// reading angle.
Atom turned_box_atom(const std::string& text, double x0, double y0, double x1, double y1,
                     const ocr::TurnedImage& turned, double angle, const pdf::GrayImage& image,
                     int page_index) {
    double xs[4], ys[4];
    const double cx[4] = {x0, x1, x1, x0};
    const double cy[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        double sx = 0.0, sy = 0.0;
        turned.source_point(cx[i], cy[i], sx, sy);
        xs[i] = image.box.x0 + sx / image.scale;
        ys[i] = image.box.y0 + sy / image.scale;
    }
    Atom a;
    a.kind = AtomKind::Text;
    a.value = text;
    a.x = *std::min_element(xs, xs + 4);
    a.y = *std::min_element(ys, ys + 4);
    a.w = *std::max_element(xs, xs + 4) - a.x;
    a.h = *std::max_element(ys, ys + 4) - a.y;
    a.angle = std::round(angle * 100.0) / 100.0;
    a.page = page_index;
    return a;
}

Atom word_atom(const ocr::OcrWord& word, const Reading& r, const pdf::GrayImage& image, int page_index) {
    Atom a =
        turned_box_atom(word.text, word.x0, word.y0, word.x1, word.y1, r.turned, r.angle, image, page_index);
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

// ---- Reading run by run ----

constexpr double RUN_MARGIN_LETTERS = 0.35; // white kept round a run's crop
constexpr std::size_t MAX_RUNS = 24;        // runs read at most per orientation
constexpr int RUN_BORDER = 12;              // and a border of pixels beyond it
constexpr double RUN_SURE = 82.0;           // a first orientation this sure is kept
constexpr double ACROSS_BELOW = 60.0;       // orientations across the row are tried below this
constexpr double OTHER_SENSE_HANDICAP = 5.0;
constexpr double ACROSS_HANDICAP = 10.0;
constexpr double UPSIDE_DOWN_HANDICAP = 30.0;
constexpr double SHORT_READING_PENALTY = 40.0; // confidence lost by a reading with none of its characters
constexpr double EM_PER_LETTER = 1.0 / 0.72;   // type size per digit height
constexpr double BOX_PAD_EM = 0.2;             // an atom's box reaches this far past its ink
constexpr double RING_SIGN_CONFIDENCE = 90.0;  // two concentric rings in a frame cell are ◎ this surely
constexpr double DEPTH_SIGN_CONFIDENCE = 90.0; // a stem with an arrowhead down is ↧ this surely
constexpr double SIGN_GAP_LETTERS = 0.4;       // the word space left where a depth sign was taken out
constexpr double UNREAD_LEAD = 0.5;            // letter heights of ink before the first character read

struct RunLook {
    double stroke;  // strokes made this many letter heights wide
    double upscale; // the crop enlarged this much
};
constexpr RunLook RUN_LOOKS[] = {{0.2, 1.0}, {0.12, 1.0}, {0.15, 1.35}};
constexpr double LOOK_SURE = 90.0; // a look this sure ends the looking
// Ideographs are many strokes close together: read thin, at about the height the
// Chinese reader knows best (here the crop is scaled to make its glyphs `upscale`
// pixels tall).
constexpr std::array<RunLook, 3> IDEOGRAPH_LOOKS{{{0.08, 30.0}, {0.1, 24.0}, {0.08, 36.0}}};

struct RunText {
    std::string text;
    double confidence = 0.0;
    int chars = 0;
    ocr::InkBlob box; // in the turned image
    double letter_px = 0.0;
    ocr::OcrChar first;               // its first character, box in the turned image
    std::vector<ocr::OcrChar> glyphs; // its characters but spaces, boxes in the turned image
};

struct RunsReading {
    std::vector<RunText> runs;
    ocr::TurnedImage turned;
    double angle = 0.0;
    double score = -1.0;
    int baseline_marks = 0; // decimal marks on the baseline less those on the top line
    int depth_signs = 0;    // depth signs found (their arrows point down in this sense)
};

pdf::GrayImage crop(const pdf::GrayImage& image, int x0, int y0, int x1, int y1, int border) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(image.width, x1);
    y1 = std::min(image.height, y1);
    pdf::GrayImage out;
    out.scale = image.scale;
    out.box = image.box;
    out.width = std::max(0, x1 - x0) + 2 * border;
    out.height = std::max(0, y1 - y0) + 2 * border;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 255);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            out.at(x - x0 + border, y - y0 + border) = image.at(x, y);
        }
    }
    return out;
}

bool alnum_byte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The words of one line joined, with the first character's box and every character
// kept (in the text's order): no space where the reader split a number at its
// separator ("0. 24"), one between two words that end and begin with a letter or
// digit ("13.5 3X").
std::string line_text(const std::vector<ocr::OcrWord>& words, ocr::OcrChar& first,
                      std::vector<ocr::OcrChar>& kept) {
    std::vector<ocr::OcrWord> joined;
    for (const ocr::OcrWord& w : words) {
        if (!joined.empty() && !w.text.empty() && !joined.back().text.empty()) {
            ocr::OcrWord& last = joined.back();
            const int height = std::max(last.y1 - last.y0, w.y1 - w.y0);
            const bool apart = alnum_byte(last.text.back()) && alnum_byte(w.text.front());
            // A decimal separator between digits holds its number together however
            // wide the reader saw the gap after it.
            const char end = last.text.back();
            const bool decimal =
                (end == '.' || end == ',') && last.text.size() > 1 &&
                std::isdigit(static_cast<unsigned char>(last.text[last.text.size() - 2])) != 0 &&
                std::isdigit(static_cast<unsigned char>(w.text.front())) != 0;
            const double limit = decimal ? DECIMAL_GAP_LETTERS : apart ? SPACE_GAP_LETTERS : WORD_GAP_LETTERS;
            if (w.x0 - last.x1 < limit * height) {
                last.text += w.text;
                static_cast<ocr::PixelBox&>(last) = {std::min(last.x0, w.x0), std::min(last.y0, w.y0),
                                                     std::max(last.x1, w.x1), std::max(last.y1, w.y1)};
                last.chars.insert(last.chars.end(), w.chars.begin(), w.chars.end());
                continue;
            }
        }
        joined.push_back(w);
    }
    std::string text;
    for (ocr::OcrWord& w : joined) {
        clean_word(w);
        if (w.text.empty()) {
            continue;
        }
        if (text.empty() && !w.chars.empty()) {
            first = w.chars.front();
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += w.text;
        kept.insert(kept.end(), w.chars.begin(), w.chars.end());
    }
    return text;
}

// The letters O and o inside a number (beside a digit, or before a decimal
// separator and a digit) and a run that is a lone O are the digit 0: the reader
// confuses them, and no dimension writes a letter O against a digit.
std::string zeros_in_numbers(std::string text) {
    auto digit = [&](std::size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    };
    auto separator = [&](std::size_t i) { return i < text.size() && (text[i] == '.' || text[i] == ','); };
    if (text == "O" || text == "o") {
        return "0";
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 'O' && text[i] != 'o') {
            continue;
        }
        const bool after = digit(i + 1) || (separator(i + 1) && digit(i + 2));
        const bool before = i > 0 && (digit(i - 1) || (separator(i - 1) && i > 1 && digit(i - 2)));
        if (after || before) {
            text[i] = '0';
        }
    }
    return text;
}

// Share of a text's characters that dimensions are made of (digits and signs).
double dimension_share(const std::string& text) {
    int good = 0, all = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80 || c == ' ') {
            continue; // a UTF-8 continuation byte or a space
        }
        ++all;
        if (std::isdigit(c) != 0 || c >= 0x80 ||
            std::string_view(".,+-()").find(static_cast<char>(c)) != std::string_view::npos) {
            ++good;
        }
    }
    return all == 0 ? 0.0 : double(good) / all;
}

std::size_t utf8_length(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// The byte length of a leading character that a diameter sign is often read as
// (0 O o D G Q B 8 9 ( ø Ø φ …) when a digit follows it; 0 otherwise.
std::size_t ring_lookalike_length(const std::string& text) {
    static const char* const LOOKALIKES[] = {"0", "O", "o", "D", "G", "Q", "B", "8",
                                             "9", "(", "@", "ø", "Ø", "φ", "%", "&"};
    for (const char* l : LOOKALIKES) {
        const std::size_t n = std::char_traits<char>::length(l);
        if (text.size() > n && text.compare(0, n, l) == 0 &&
            std::isdigit(static_cast<unsigned char>(text[n])) != 0) {
            return n;
        }
    }
    return 0;
}

// A run that starts with a ring crossed by a stroke reaching past the letters after
// it starts with Ø, whatever the reader made of it (0, D, φ …, or nothing).
void lead_diameter_sign(RunText& t, const ocr::TextRun& run, const pdf::GrayImage& turned) {
    std::vector<ocr::InkBlob> letters;
    for (const ocr::InkBlob& b : run.blobs) {
        if (b.height() >= run.letter_px / 2) {
            letters.push_back(b);
        }
    }
    if (letters.size() < 2) {
        return;
    }
    std::sort(letters.begin(), letters.end(),
              [](const ocr::InkBlob& a, const ocr::InkBlob& b) { return a.x0 < b.x0; });
    ocr::InkBlob band = letters[1];
    std::vector<int> tops, bottoms;
    for (std::size_t k = 1; k < letters.size(); ++k) {
        tops.push_back(letters[k].y0);
        bottoms.push_back(letters[k].y1);
    }
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    band.y0 = tops[tops.size() / 2];
    band.y1 = bottoms[bottoms.size() / 2];
    const ocr::InkBlob& glyph = letters.front();
    const std::size_t lead = ring_lookalike_length(t.text);
    const bool read_there = t.first.x1 > t.first.x0 && t.first.x0 < glyph.x1 - glyph.width() / 3;
    // A glyph read as a digit or sign that a ring never looks like (1-7, +, -, a
    // separator) must reach further past its neighbours than one read as a letter
    // or digit that Ø is often taken for, or not read at all.
    const bool unlike = std::string_view("1234567+-.,").find(t.text[0]) != std::string_view::npos;
    const double reach = read_there && unlike ? ocr::CROSSED_RING_REACH : LOOSE_RING_REACH;
    if (!ocr::is_crossed_ring(turned, glyph, band, reach) || ocr::starts_with_box_sign(t.text)) {
        return;
    }
    if (t.text.rfind("Ø", 0) == 0 || t.text.compare(utf8_length(t.text[0]), 2, "Ø") == 0) {
        return; // the sign is there already, maybe after a speck's reading
    }
    t.text = "Ø" + (lead > 0 ? t.text.substr(lead)
                    : read_there && !std::isdigit(static_cast<unsigned char>(t.text[0]))
                        ? t.text.substr(utf8_length(t.text[0]))
                        : t.text);
}

// The turned image's point that is the origin of a run's crop.
ocr::PixelBox piece_origin(const ocr::TextRun& run, int margin) {
    const int x = run.box.x0 - 1 - margin - RUN_BORDER;
    const int y = run.box.y0 - 1 - margin - RUN_BORDER;
    return {x, y, x, y};
}

// One look at a run repaired by the grammar and judged: how sure, whether it parses
// as a dimension, how many of the run's letters it leaves unread.
LookVerdict run_look_verdict(ocr::OcrResult& read, const ocr::TextRun& run, const ocr::PixelBox& origin,
                             double upscale) {
    repair_line_words(read.words);
    std::vector<ocr::PixelBox> letters;
    for (const ocr::InkBlob& b : run.blobs) {
        if (b.height() >= run.letter_px / 2) {
            letters.push_back({static_cast<int>(std::lround((b.x0 - origin.x0) * upscale)), 0,
                               static_cast<int>(std::lround((b.x1 - origin.x0) * upscale)), 0});
        }
    }
    ocr::OcrChar first;
    std::vector<ocr::OcrChar> glyphs;
    const std::string text = line_text(read.words, first, glyphs);
    const bool digits = text.find_first_of("0123456789") != std::string::npos;
    return {read.mean_confidence, parses_as_dimension(text), unread_letters(read.words, letters), digits};
}

// A look that needs no other: it reads all the run's letters and, holding a digit,
// parses as a dimension.
bool settled(const LookVerdict& v) {
    return v.unread == 0 && (v.parses || !v.digits);
}

// A run's crop read in a few looks (stroke weight, size), the surest kept, with the
// factor it was scaled by: CAD lettering is thin and small, and no single look
// reads every font. Ideographs are read in Chinese, at the size that reader knows.
// The confidence a reading of `text` loses for falling short of `expected`
// characters (run_characters; 0: none expected).
double short_of(int expected, const std::string& text) {
    int chars = 0;
    for (unsigned char c : text) {
        chars += (c & 0xC0) != 0x80 && c != ' ' ? 1 : 0;
    }
    return expected > 0 ? SHORT_READING_PENALTY * std::max(0.0, 1.0 - double(chars) / expected) : 0.0;
}

// With `shapes`, ±, x and ° are told by their ink's shape (core/ocr/sign_shapes.h) at
// the box's letter height `sign_letter_px`. A look whose reading is short of the
// `expected` characters of its run (an upside-down "39" read as "6", a decimal point
// lost) counts as less sure. With a `grammar_run`, each look is
// repaired by the grammar of dimensions and judged (run_look_verdict): one that reads
// all the run's letters or parses is taken over a slightly surer one that does not.
struct PieceReading {
    bool ideographs = false;
    bool shapes = false;
    double sign_letter_px = 0.0;
    const ocr::TextRun* grammar_run = nullptr;
    int margin = 0;           // of the run's crop (run_crop)
    int expected = 0;         // characters the run's ink shows (run_characters); 0: not counted
    bool letter_case = false; // c o s v w x z in the case their height gives
};
std::pair<ocr::OcrResult, double> read_piece(const pdf::GrayImage& piece, double letter_px, double stroke,
                                             const PieceReading& how) {
    const bool ideographs = how.ideographs;
    const bool grammar = how.grammar_run != nullptr;
    ocr::OcrResult result;
    double result_upscale = 1.0;
    LookVerdict chosen;
    double result_score = result.mean_confidence;
    const std::span<const RunLook> looks =
        ideographs ? std::span<const RunLook>(IDEOGRAPH_LOOKS) : std::span<const RunLook>(RUN_LOOKS);
    for (const RunLook& l : looks) {
        const RunLook look = ideographs ? RunLook{l.stroke, l.upscale / letter_px} : l;
        pdf::GrayImage seen = look.upscale == 1.0 ? piece : ocr::scaled_image(piece, look.upscale);
        const double px = letter_px * look.upscale;
        const int grow = static_cast<int>(std::lround(look.stroke * px - stroke * look.upscale));
        const pdf::GrayImage drawn = how.shapes && grow > 0 ? seen : pdf::GrayImage{}; // its signs as drawn
        ocr::thicken_strokes(seen, grow);
        ocr::OcrRequest request;
        request.layout = ocr::OcrLayout::SingleLine;
        request.whitelist = DIMENSION_CHARS;
        request.script = ideographs ? ocr::OcrScript::Chinese : ocr::OcrScript::Latin;
        request.sign_shapes = how.shapes;
        request.letter_px = how.sign_letter_px * look.upscale;
        request.choices = grammar;
        request.letter_case = how.letter_case;
        if (!drawn.pixels.empty()) {
            request.drawn = &drawn;
            request.grown = grow;
        }
        ocr::OcrResult read = ocr::read_image_text(seen, request);
        std::string text;
        for (const ocr::OcrWord& w : read.words) {
            text += w.text;
        }
        const double score = read.mean_confidence - short_of(how.expected, text);
        bool take = score > result_score;
        LookVerdict verdict;
        if (grammar) {
            verdict = run_look_verdict(read, *how.grammar_run, piece_origin(*how.grammar_run, how.margin),
                                       look.upscale);
            take =
                take ? result.words.empty() || !better_look(chosen, verdict) : better_look(verdict, chosen);
        }
        if (take) {
            result = std::move(read);
            result_upscale = look.upscale;
            chosen = verdict;
            result_score = score;
        }
        if (result_score >= LOOK_SURE && (!grammar || settled(chosen))) {
            break;
        }
    }
    return {std::move(result), result_upscale};
}

// A letter read twice over one glyph (the second box's middle on the first, no
// wider than it, the same
// letter in either case: "xX", maybe as a word of its own), as the reader does
// in lettering that a depth sign was taken from, read once. Word texts are
// rebuilt; words left empty go.
void drop_doubled_letters(std::vector<ocr::OcrWord>& words) {
    const ocr::OcrChar* last = nullptr;
    int line = -1;
    std::vector<ocr::OcrWord> out;
    for (ocr::OcrWord& w : words) {
        if (w.line != line) {
            last = nullptr;
            line = w.line;
        }
        ocr::OcrWord kept_word = w;
        kept_word.chars.clear();
        kept_word.text.clear();
        for (const ocr::OcrChar& c : w.chars) {
            const bool twice = last != nullptr && c.text.size() == 1 && last->text.size() == 1 &&
                               std::isalpha(static_cast<unsigned char>(c.text[0])) != 0 &&
                               std::tolower(static_cast<unsigned char>(c.text[0])) ==
                                   std::tolower(static_cast<unsigned char>(last->text[0])) &&
                               (c.x0 + c.x1) / 2 >= last->x0 && (c.x0 + c.x1) / 2 <= last->x1 &&
                               c.x1 - c.x0 <= last->x1 - last->x0;
            if (twice) {
                continue;
            }
            kept_word.chars.push_back(c);
            kept_word.text += c.text;
            last = &c;
        }
        if (kept_word.chars.size() == w.chars.size()) {
            out.push_back(w);
        } else if (!kept_word.chars.empty()) {
            out.push_back(std::move(kept_word));
        }
    }
    words = std::move(out);
}

// Only the run's own box, on white: a neighbour's ink (the other line of a stack,
// the nominal before it) is no part of its reading.
pdf::GrayImage run_crop(const pdf::GrayImage& turned, const ocr::TextRun& run) {
    const int m = static_cast<int>(std::lround(RUN_MARGIN_LETTERS * run.letter_px));
    return crop(turned, run.box.x0 - 1, run.box.y0 - 1, run.box.x1 + 1, run.box.y1 + 1, m + RUN_BORDER);
}

// A run to read, with its reading when it was read in Chinese already.
struct RunPart {
    ocr::TextRun run;
    bool ideographs = false;
    std::optional<std::pair<ocr::OcrResult, double>> read;
    int source = -1; // the run it is, whole; -1 for a piece or a join of runs
    RunPart(ocr::TextRun r, int whole_run = -1) : run(std::move(r)), source(whole_run) {}
};

// The runs with their parts of ideographs apart, those read in Chinese. A run whose
// ideographs do not read as such (ink that only looked like them: slanted digits,
// a sign) is read whole as before, and so is every run that gave a piece to it.
std::vector<RunPart> script_parts(const std::vector<ocr::TextRun>& runs, const pdf::GrayImage& turned,
                                  double letter_px, double stroke, bool words) {
    const std::vector<ocr::ScriptRun> parts = ocr::script_runs(runs, turned, letter_px, words);
    std::vector<char> whole(runs.size(), 0);
    std::vector<RunPart> read;
    for (const ocr::ScriptRun& p : parts) {
        const bool whole_run = !p.ideographs && p.sources.size() == 1 &&
                               p.run.blobs.size() == runs[p.sources.front()].blobs.size();
        RunPart part(p.run, whole_run ? static_cast<int>(p.sources.front()) : -1);
        if (p.ideographs) {
            auto chinese = read_piece(run_crop(turned, p.run), p.run.letter_px, stroke, {.ideographs = true});
            if (ocr::mostly_ideographs(chinese.first)) {
                part.ideographs = true;
                part.read = std::move(chinese);
            } else {
                for (std::size_t s : p.sources) {
                    whole[s] = 1;
                }
            }
        }
        read.push_back(std::move(part));
    }
    std::vector<RunPart> out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const auto& sources = parts[k].sources;
        if (std::none_of(sources.begin(), sources.end(), [&](std::size_t s) { return whole[s] != 0; })) {
            out.push_back(std::move(read[k]));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (whole[i] != 0) {
            out.emplace_back(runs[i], static_cast<int>(i));
        }
    }
    return out;
}

// A line of a stack beside its nominal, and the faint minus before it.
struct StackLineMinus {
    bool line = false;
    std::optional<ocr::InkBlob> dash;
};

StackLineMinus stack_line_minus(const pdf::GrayImage& turned, const std::vector<ocr::TextRun>& runs,
                                std::size_t k, bool whole_stacks) {
    StackLineMinus out;
    out.line = whole_stacks ? ocr::line_of_stack(runs, k) : ocr::stack_line_beside_nominal(runs, k);
    if (out.line) {
        out.dash = ocr::dash_before(turned, runs[k]);
    }
    return out;
}

// The reading of a stack line with its minus: a flat straight bar read as a tilde
// is a minus; a minus drawn too faint for the reader is put before its digits.
std::string with_stack_minus(const std::string& text, const StackLineMinus& minus, const ocr::TextRun& run,
                             const ocr::OcrChar& first, const pdf::GrayImage& turned) {
    // The reader's box of the first character may take in the digit after it.
    if (text.rfind('~', 0) == 0 &&
        (ocr::flat_bar_at(turned, run, first.x0, first.x1) || ocr::starts_with_flat_bar(turned, run))) {
        return "-" + text.substr(1);
    }
    if ((minus.dash || ocr::starts_with_flat_bar(turned, run)) && !text.empty() &&
        std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
        return "-" + text;
    }
    return text;
}

// The part cut from a run as a stack line that does not read as a deviation is
// the rest of that run's line: joined back (one space between letters or digits).
void rejoin_unstacked_parts(std::vector<RunText>& read, const std::vector<int>& read_as,
                            const std::vector<int>& cut_from) {
    std::vector<bool> gone(read.size(), false);
    for (std::size_t k = 0; k < cut_from.size(); ++k) {
        const int part = read_as[k];
        const int rest = cut_from[k] >= 0 ? read_as[static_cast<std::size_t>(cut_from[k])] : -1;
        if (part < 0 || rest < 0 || is_deviation_text(read[static_cast<std::size_t>(part)].text)) {
            continue;
        }
        RunText& left = read[static_cast<std::size_t>(rest)];
        const RunText& right = read[static_cast<std::size_t>(part)];
        const bool apart = alnum_byte(left.text.back()) && alnum_byte(right.text.front());
        left.text += (apart ? " " : "") + right.text;
        left.confidence = (left.confidence * left.chars + right.confidence * right.chars) /
                          std::max(1, left.chars + right.chars);
        left.chars += right.chars;
        left.box.x0 = std::min(left.box.x0, right.box.x0);
        left.box.y0 = std::min(left.box.y0, right.box.y0);
        left.box.x1 = std::max(left.box.x1, right.box.x1);
        left.box.y1 = std::max(left.box.y1, right.box.y1);
        gone[static_cast<std::size_t>(part)] = true;
    }
    std::vector<RunText> kept;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!gone[i]) {
            kept.push_back(std::move(read[i]));
        }
    }
    read = std::move(kept);
}

// The signs of `drawn` that are the run's own, moved into the pixels of its crop
// (offset dx, dy), and how many of the run's blobs lie inside one of `drawn`.
struct OwnSigns {
    std::vector<ocr::BoxSign> signs;
    std::size_t covered = 0;
};
OwnSigns own_box_signs(const std::vector<ocr::BoxSign>& drawn, const ocr::TextRun& run, int dx, int dy) {
    OwnSigns out;
    for (const ocr::BoxSign& s : drawn) {
        const std::vector<ocr::InkBlob> own = ocr::blobs_in_crop({s.box}, run.blobs, dx, dy);
        if (!own.empty()) {
            out.signs.push_back({own.front(), s.text, s.whitened});
        }
    }
    for (const ocr::InkBlob& b : run.blobs) {
        const bool inside = std::any_of(drawn.begin(), drawn.end(), [&](const ocr::BoxSign& s) {
            return b.x0 >= s.box.x0 && b.y0 >= s.box.y0 && b.x1 <= s.box.x1 && b.y1 <= s.box.y1;
        });
        out.covered += inside ? 1 : 0;
    }
    return out;
}

ocr::InkBlob scaled_box(const ocr::InkBlob& b, double factor) {
    auto at = [&](int v) { return static_cast<int>(std::lround(v * factor)); };
    return {at(b.x0), at(b.y0), at(b.x1), at(b.y1), b.pixels};
}

// The image read along `reading_angle`, run by run.
RunsReading read_runs_at(const pdf::GrayImage& image, double reading_angle, double letter_px,
                         const std::vector<LineSegment>& cells, const OcrStyle& style) {
    const bool signs = style.sign_split;
    const bool ideographs = style.ideographs;
    const bool shapes = style.sign_shapes;
    const bool grammar = style.dimension_grammar;
    const bool diameters = style.diameter_glyphs;
    const bool stacks = style.stacks;
    const bool turned_rows = style.turned_rows;
    const bool box_signs = style.box_signs;
    const bool depths = style.depth_signs;
    const bool short_numbers = style.short_numbers;
    RunsReading r;
    r.angle = reading_angle;
    r.turned = turned_clean(image, reading_angle, letter_px, style.line_letters);
    const pdf::GrayImage& turned = r.turned.image;
    // A letter touching a long upright line is a letter beside the line's stroke.
    const std::vector<ocr::InkBlob> ink = style.stack_lines && style.letters_measured_whole
                                              ? ocr::strokes_apart(turned, ocr::ink_blobs(turned), letter_px)
                                              : ocr::ink_blobs(turned);
    std::vector<ocr::TextRun> runs =
        runs_split_at_cells(ocr::text_runs(ink, stacks ? ocr::run_letter_height(ink, letter_px) : letter_px,
                                           stacks, style.stack_lines),
                            cells, r.turned);
    // Depth signs are no letters the reader knows: taken out of the image and the
    // runs, and read by their shape.
    // The strokes' width as drawn, with the depth signs' ink.
    const double stroke = ocr::stroke_width_px(turned);
    std::vector<ocr::TextRun> depth_signs;
    if (depths) {
        ocr::DepthCut cut = ocr::take_out_depth_signs(r.turned.image, runs);
        runs = std::move(cut.runs);
        depth_signs = std::move(cut.signs);
    }
    std::vector<char> sign_put(depth_signs.size(), 0);
    r.depth_signs = static_cast<int>(depth_signs.size());
    // Degree rings are read apart from their letters: bold looks join a ring to
    // the digit before it (5° read as 5, a thin 1° as 7).
    const std::vector<ocr::InkBlob> rings =
        shapes ? ocr::degree_rings(turned, ink, letter_px) : std::vector<ocr::InkBlob>{};
    // Square signs and circled letters are read apart too: the reader takes them for
    // 0, O, D, a or Ø and a stray letter.
    const std::vector<ocr::BoxSign> drawn =
        box_signs ? ocr::box_signs(turned, ink, letter_px) : std::vector<ocr::BoxSign>{};
    if (runs.size() > MAX_RUNS) {
        // The runs with the most letters: a callout is read, not a hatching's specks.
        std::stable_sort(runs.begin(), runs.end(), [](const ocr::TextRun& a, const ocr::TextRun& b) {
            return a.blobs.size() > b.blobs.size();
        });
        runs.resize(MAX_RUNS);
    }
    std::vector<int> cut_from(runs.size(), -1);
    if (stacks) {
        if (style.stack_lines) {
            runs = ocr::stack_lines_continued(ocr::without_arrowhead_runs(turned, runs, letter_px));
        }
        ocr::StackRuns split = ocr::split_stack_lines(runs, style.stack_lines);
        runs = std::move(split.runs);
        cut_from = std::move(split.cut_from);
    }
    std::vector<int> read_as(runs.size(), -1); // run -> its reading in r.runs
    if (turned_rows) {
        for (const ocr::TextRun& run : runs) {
            r.baseline_marks += ocr::baseline_marks(run);
        }
    }
    double weighted = 0.0;
    double share = 0.0;
    int chars = 0;
    const std::vector<RunPart> parts =
        ideographs ? script_parts(runs, turned, letter_px, stroke, style.drawing_words)
                   : std::vector<RunPart>(runs.begin(), runs.end());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const RunPart& part = parts[p];
        ocr::TextRun run = part.run;
        // A run read as it was found (not a piece of ideographs) may be a stack line.
        const int k = ideographs ? part.source : static_cast<int>(p);
        const StackLineMinus minus =
            stacks && k >= 0 ? stack_line_minus(turned, runs, static_cast<std::size_t>(k), style.stack_lines)
                             : StackLineMinus{};
        if (minus.dash) {
            run.box.x0 = minus.dash->x0;
        }
        const int m = static_cast<int>(std::lround(RUN_MARGIN_LETTERS * run.letter_px));
        if (!cells.empty() && ocr::is_concentric_rings(run.blobs, turned)) {
            // The sign of a frame's first cell that the reader does not know.
            RunText t;
            t.text = "◎";
            t.confidence = RING_SIGN_CONFIDENCE;
            t.box = run.box;
            t.letter_px = run.letter_px;
            t.chars = 1;
            weighted += t.confidence;
            share += 1.0;
            chars += 1;
            r.runs.push_back(std::move(t));
            continue;
        }
        pdf::GrayImage piece = run_crop(turned, run);
        const int dx = m + RUN_BORDER + 1 - run.box.x0;
        const int dy = m + RUN_BORDER + 1 - run.box.y0;
        const std::vector<ocr::InkBlob> own_rings = ocr::blobs_in_crop(rings, run.blobs, dx, dy);
        if (!own_rings.empty()) {
            piece = ocr::without_signs(piece, own_rings);
        }
        const OwnSigns own_drawn = own_box_signs(drawn, run, dx, dy);
        if (own_drawn.covered == run.blobs.size() && own_drawn.signs.empty()) {
            continue; // the letter inside another run's circle
        }
        for (const ocr::BoxSign& s : own_drawn.signs) {
            if (s.whitened) {
                piece = ocr::without_signs(piece, {s.box});
            }
        }
        const int expected = turned_rows && !part.ideographs ? ocr::run_characters(run) : 0;
        // Where a depth sign was taken out, the lettering on either side closes up
        // to a word space: one line, read as the reader reads lettering.
        std::vector<ocr::ColumnShift> shifts;
        ocr::TextRun seen_run = run;
        if (!part.read) {
            std::vector<int> columns;
            for (const ocr::TextRun& sign : depth_signs) {
                if (sign.box.cx() >= run.box.x0 && sign.box.cx() <= run.box.x1) {
                    columns.push_back(static_cast<int>(std::lround(sign.box.cx())) + dx);
                }
            }
            if (!columns.empty()) {
                piece = ocr::without_white_columns(
                    piece, columns, static_cast<int>(std::lround(SIGN_GAP_LETTERS * run.letter_px)), shifts);
                for (ocr::InkBlob& b : seen_run.blobs) {
                    const int x0 = ocr::shifted(b.x0 + dx, shifts) - dx;
                    b.x1 += x0 - b.x0;
                    b.x0 = x0;
                }
            }
        }
        std::pair<ocr::OcrResult, double> read{ocr::OcrResult{}, 1.0};
        if (part.read) {
            read = *part.read;
        } else if (own_rings.size() + own_drawn.covered != run.blobs.size()) { // not signs alone
            read = read_piece(piece, run.letter_px, stroke,
                              {.shapes = shapes,
                               .sign_letter_px = letter_px,
                               .grammar_run = grammar ? &seen_run : nullptr,
                               .margin = m,
                               .expected = expected,
                               .letter_case = style.glyph_sizes});
        }
        auto& [result, result_upscale] = read;
        if (!depth_signs.empty()) {
            drop_doubled_letters(result.words);
        }
        if (!own_rings.empty()) {
            ocr::put_back_signs(result, ocr::blobs_in_crop(rings, run.blobs, dx, dy, result_upscale), "°");
        }
        for (const ocr::BoxSign& s : own_drawn.signs) {
            const ocr::InkBlob box = scaled_box(s.box, result_upscale);
            if (s.whitened) {
                ocr::put_back_apart(result, box, s.text, WORD_GAP_LETTERS * run.letter_px * result_upscale);
            } else {
                ocr::replace_over_sign(result, box, s.text);
            }
        }
        RunText t;
        ocr::OcrChar first;
        std::vector<ocr::OcrChar> glyphs;
        t.text = line_text(result.words, first, glyphs);
        // The first character's box in the turned image.
        const int ox = run.box.x0 - 1 - m - RUN_BORDER;
        const int oy = run.box.y0 - 1 - m - RUN_BORDER;
        t.first = first;
        t.first.x0 = ox + ocr::unshifted(static_cast<int>(std::lround(first.x0 / result_upscale)), shifts);
        t.first.x1 = ox + ocr::unshifted(static_cast<int>(std::lround(first.x1 / result_upscale)), shifts);
        t.first.y0 = oy + static_cast<int>(std::lround(first.y0 / result_upscale));
        t.first.y1 = oy + static_cast<int>(std::lround(first.y1 / result_upscale));
        for (ocr::OcrChar& c : glyphs) {
            c.x0 = ox + ocr::unshifted(static_cast<int>(std::lround(c.x0 / result_upscale)), shifts);
            c.x1 = ox + ocr::unshifted(static_cast<int>(std::lround(c.x1 / result_upscale)), shifts);
            c.y0 = oy + static_cast<int>(std::lround(c.y0 / result_upscale));
            c.y1 = oy + static_cast<int>(std::lround(c.y1 / result_upscale));
        }
        if (t.text.empty() || t.text.find_first_not_of("-_.,'`~ ") == std::string::npos) {
            continue;
        }
        for (std::size_t d = 0; d < depth_signs.size(); ++d) {
            const ocr::InkBlob& sign = depth_signs[d].box;
            const bool inside = sign.cx() >= run.box.x0 && sign.cx() <= run.box.x1 &&
                                sign.cy() >= run.box.y0 && sign.cy() <= run.box.y1;
            if (sign_put[d] == 0 && inside && ocr::put_depth_sign(t.text, glyphs, sign)) {
                sign_put[d] = 1;
                if (t.text.rfind("↧", 0) == 0) {
                    static_cast<ocr::PixelBox&>(t.first) = {sign.x0, sign.y0, sign.x1, sign.y1};
                    t.first.text = "↧";
                }
            }
        }
        if (box_signs && !part.ideographs) {
            t.text = ocr::separators_by_shape(t.text, glyphs, run);
        }
        t.text = part.ideographs ? t.text : zeros_in_numbers(t.text);
        if (diameters && !part.ideographs) {
            t.text = ocr::diameter_signs_in_run(t.text, glyphs, run, turned, &t.first);
        }
        if (minus.line) {
            t.text = with_stack_minus(t.text, minus, run, t.first, turned);
        }
        if (short_numbers && !part.ideographs) {
            t.text = ocr::bowls_read_as_zeros(t.text, glyphs, run, turned);
        }
        if (short_numbers && !t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text[0])) != 0 &&
            ocr::starts_with_point(run)) {
            t.text = "." + t.text;
        }
        if (grammar && !part.ideographs) {
            t.text = repair_dimension_text(t.text);
        }
        if (signs && !part.ideographs) {
            lead_diameter_sign(t, run, turned);
        }
        if (style.glyph_sizes && !part.ideographs) {
            t.text = ocr::countersink_before_diameter(ocr::bars_as_ones(t.text));
        }
        t.glyphs = std::move(glyphs);
        // The sign found in the ink counts as read.
        t.confidence = result.mean_confidence - short_of(expected, t.text);
        t.box = run.box;
        t.letter_px = run.letter_px;
        for (unsigned char c : t.text) {
            t.chars += (c & 0xC0) != 0x80 && c != ' ' ? 1 : 0;
        }
        weighted += t.confidence * t.chars;
        share += dimension_share(t.text) * t.chars;
        chars += t.chars;
        if (k >= 0) {
            read_as[static_cast<std::size_t>(k)] = static_cast<int>(r.runs.size());
        }
        r.runs.push_back(std::move(t));
    }
    if (stacks) {
        rejoin_unstacked_parts(r.runs, read_as, cut_from);
    }
    // A sign in no run that was read stands alone (it weighs nothing in the choice
    // of the orientation).
    for (std::size_t d = 0; d < depth_signs.size(); ++d) {
        if (sign_put[d] != 0) {
            continue;
        }
        RunText t;
        t.text = "↧";
        t.confidence = DEPTH_SIGN_CONFIDENCE;
        t.box = depth_signs[d].box;
        t.letter_px = depth_signs[d].letter_px;
        t.chars = 1;
        r.runs.push_back(std::move(t));
    }
    if (chars > 0) {
        r.score = weighted / chars + 10.0 * share / chars;
    }
    return r;
}

// Where each character of `text` begins and ends over [x0, x1), as fractions of
// its width (Atom::char_edges): its characters but spaces are `glyphs`, the reader's
// own, each with its box (a space spans the gap between its neighbours). Empty
// when they are not the same characters (the text was repaired) or a box lies
// outside [x0, x1).
std::vector<double> char_edges(const std::u32string& text, const std::vector<ocr::OcrChar>& glyphs, double x0,
                               double x1) {
    std::vector<double> edges;
    std::size_t g = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U' ') {
            continue;
        }
        const std::u32string read = g < glyphs.size() ? utf8_to_u32(glyphs[g].text) : std::u32string{};
        if (read.size() != 1 || read[0] != text[i] || !(glyphs[g].x1 > glyphs[g].x0)) {
            return {};
        }
        ++g;
    }
    if (g != glyphs.size() || !(x1 > x0)) {
        return {};
    }
    auto at = [&](double x) { return std::clamp((x - x0) / (x1 - x0), 0.0, 1.0); };
    g = 0;
    for (char32_t c : text) {
        if (c == U' ') {
            const double from = g > 0 ? glyphs[g - 1].x1 : x0;
            const double to = g < glyphs.size() ? glyphs[g].x0 : x1;
            edges.push_back(at(std::min(from, to)));
            edges.push_back(at(std::max(from, to)));
            continue;
        }
        edges.push_back(at(glyphs[g].x0));
        edges.push_back(at(glyphs[g].x1));
        ++g;
        if (!(edges.back() > edges[edges.size() - 2])) {
            return {}; // a box outside the text's: the reader's boxes do not fit it
        }
    }
    return edges;
}

// An atom of `text` over [x0, x1) of the run, at the run's height.
Atom run_atom(const RunText& run, const std::string& text, double x0, double x1, const RunsReading& r,
              const pdf::GrayImage& image, int page_index) {
    const double em = run.letter_px * EM_PER_LETTER;
    const double pad = BOX_PAD_EM * em;
    Atom a = turned_box_atom(text, x0, run.box.y0 - pad, x1, run.box.y1 + pad, r.turned, r.angle, image,
                             page_index);
    a.font_size = em / image.scale;
    // The characters' places (Atom::char_edges), for the run's text or a part of it
    // from its start or to its end.
    const std::u32string all = utf8_to_u32(run.text);
    const std::u32string part = utf8_to_u32(text);
    const auto count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(part.size()) -
                                                std::count(part.begin(), part.end(), U' '));
    if (part.size() <= all.size() && count <= run.glyphs.size()) {
        const bool head = all.compare(0, part.size(), part) == 0;
        const bool tail = all.compare(all.size() - part.size(), part.size(), part) == 0;
        const auto from =
            run.glyphs.begin() + static_cast<std::ptrdiff_t>(head ? 0 : run.glyphs.size() - count);
        if (head || tail) {
            a.char_edges = char_edges(
                part, std::vector<ocr::OcrChar>(from, from + static_cast<std::ptrdiff_t>(count)), x0, x1);
        }
    }
    return a;
}

// The text without the depth signs put in it and the spaces beside them: specks
// round one are specks still.
std::string without_depth_signs(const std::string& text) {
    if (text == "↧" || text.find("↧") == std::string::npos) {
        return text;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, std::string_view("↧").size(), "↧") == 0) {
            i += std::string_view("↧").size();
            continue;
        }
        if (text[i] != ' ') {
            out += text[i];
        }
        ++i;
    }
    return out;
}

// The orientations to try: the two senses of the letter row, then those across it.
std::vector<double> run_senses(double row) {
    std::vector<double> out = reading_senses(row);
    const double across = row >= 90.0 ? row - 90.0 : row + 90.0;
    for (double a : reading_senses(across)) {
        out.push_back(a);
    }
    return out;
}

// `style` as the box is read: ideographs only when the Chinese data is there,
// turned_rows only for a row off the page's direction.
std::vector<Atom> read_by_runs(const pdf::GrayImage& image, double row, double letter_px, int page_index,
                               const std::vector<LineSegment>& cells, const OcrStyle& style,
                               std::optional<double> upright) {
    const bool split_signs = style.sign_split;
    const bool turned_rows = style.turned_rows;
    const bool grammar = style.dimension_grammar;
    const bool depths = style.depth_signs;
    RunsReading best;
    const std::vector<double> senses = run_senses(row);
    for (std::size_t k = 0; k < senses.size(); ++k) {
        if (k == 2 && best.score >= ACROSS_BELOW) {
            break; // the row's own direction reads well enough
        }
        RunsReading r = read_runs_at(image, senses[k], letter_px, cells, style);
        // Reading along the letter row is likelier than across it, and the usual
        // sense likelier than the other: a later orientation must be clearly surer.
        double handicap = k == 0 ? 0.0 : k == 1 ? OTHER_SENSE_HANDICAP : ACROSS_HANDICAP;
        if (turned_rows && r.baseline_marks != 0) {
            // Decimal marks tell which way up the letters stand: a sense that puts
            // them on the top line is the upside-down one, however sure its reading.
            handicap = (k < 2 ? 0.0 : ACROSS_HANDICAP) + (r.baseline_marks < 0 ? UPSIDE_DOWN_HANDICAP : 0.0);
        }
        if (upright && k < 2) {
            // Lettering stands on its leader: the sense that puts the leader above
            // the letters is the upside-down one.
            const double turn = std::fmod(std::abs(senses[k] - *upright), 360.0);
            handicap += std::min(turn, 360.0 - turn) > 90.0 ? UPSIDE_DOWN_HANDICAP : 0.0;
        }
        r.score -= handicap;
        // A depth sign's arrow points down as the lettering reads: turned over, it
        // would point up, which no dimension draws.
        const bool upturned = k == 1 && best.depth_signs > 0 && r.depth_signs == 0;
        if (r.score > best.score && !upturned) {
            best = std::move(r);
        }
        if (k == 0 && best.score >= RUN_SURE) {
            break;
        }
    }
    std::vector<Atom> atoms;
    if (best.score < MIN_CONFIDENCE) {
        return atoms;
    }
    const bool numbers = std::any_of(best.runs.begin(), best.runs.end(), [](const RunText& run) {
        return run.text.find_first_of("0123456789") != std::string::npos;
    });
    std::vector<char> stray(best.runs.size(), 0);
    if (style.glyph_sizes) {
        std::vector<ocr::ReadRun> boxes;
        for (const RunText& run : best.runs) {
            boxes.push_back({run.box, run.text, run.confidence});
        }
        stray = ocr::stray_runs(boxes, letter_px);
        ocr::countersinks_before_diameters(boxes, letter_px);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            best.runs[i].text = boxes[i].text;
        }
    }
    for (std::size_t i = 0; i < best.runs.size(); ++i) {
        const RunText& run = best.runs[i];
        if (stray[i] != 0) {
            continue; // ink beside the lettering read as a letter or two
        }
        if (grammar && numbers &&
            is_stray_run(depths ? without_depth_signs(run.text) : run.text, run.confidence)) {
            continue; // a speck beside the dimension read as letters
        }
        double x0 = run.box.x0;
        const double x1 = run.box.x1;
        if (!cells.empty() && run.first.x1 > run.first.x0 &&
            run.first.x0 > x0 + UNREAD_LEAD * run.letter_px) {
            // A leading glyph the reader left out (a sign it does not know) is no part
            // of the text: the sign found among the lines stands there.
            x0 = run.first.x0;
        }
        const std::size_t lead = ring_lookalike_length(run.text);
        const double cut = run.first.x1;
        if (split_signs && lead > 0 && cut > x0 && cut < x1) {
            // A glyph that may be a diameter sign drawn as lines stands alone, so that
            // the sign found among the lines takes its place.
            atoms.push_back(run_atom(run, run.text.substr(0, lead), x0, cut, best, image, page_index));
            atoms.push_back(run_atom(run, run.text.substr(lead), cut, x1, best, image, page_index));
            continue;
        }
        atoms.push_back(run_atom(run, run.text, x0, x1, best, image, page_index));
    }
    return atoms;
}

// Letter-sized ink just beyond the box's two ends along the row (a rendering of the
// box grown along it by BEYOND_LETTERS letter heights), in the pixels of `image`:
// the next letters of a word that the box's edge cuts between two of them; and the
// whole boxes of the glyphs an end cuts whose middle lies inside (kept). Only ink
// whose extent across the row is at least half a letter counts (not an arrowhead
// or a line along the row).
struct EdgeGlyphs {
    std::vector<ocr::InkBlob> beyond;        // wholly past an end of the image along the row
    std::vector<ocr::InkBlob> mostly_inside; // cut by an end, their middle inside the image
};

EdgeGlyphs glyphs_beyond(const pdf::Document& document, int page_index, const BBox& bbox,
                         const pdf::GrayImage& image, double letter_px, bool along_x) {
    const double grow = BEYOND_LETTERS * letter_px / image.scale;
    BBox wide = bbox;
    (along_x ? wide.x0 : wide.y0) -= grow;
    (along_x ? wide.x1 : wide.y1) += grow;
    pdf::GrayImage seen = pdf::render_box_gray(document, page_index, wide, image.scale, READ_PIXELS);
    EdgeGlyphs out;
    if (seen.pixels.empty() || seen.scale != image.scale) {
        return out;
    }
    ocr::stretch_contrast(seen);
    const int dx = static_cast<int>(std::lround((seen.box.x0 - image.box.x0) * image.scale));
    const int dy = static_cast<int>(std::lround((seen.box.y0 - image.box.y0) * image.scale));
    const int end = along_x ? image.width : image.height;
    const double largest = CUT_GLYPH_LETTERS * letter_px;
    for (ocr::InkBlob b : ocr::ink_blobs(seen)) {
        b.x0 += dx;
        b.x1 += dx;
        b.y0 += dy;
        b.y1 += dy;
        const int from = along_x ? b.x0 : b.y0;
        const int to = along_x ? b.x1 : b.y1;
        const int across = along_x ? b.height() : b.width();
        if (across < letter_px / 2.0 || std::max(b.width(), b.height()) > largest) {
            continue;
        }
        const int middle = (from + to) / 2;
        if (to <= 0 || from >= end) {
            out.beyond.push_back(b);
        } else if ((from < 0 || to > end) && middle >= 0 && middle < end) {
            out.mostly_inside.push_back(b);
        }
    }
    return out;
}

} // namespace

bool box_cuts_text_glyphs(const pdf::TextLayer& layer, const BBox& bbox) {
    constexpr double EDGE_EPS = 0.5; // a glyph box this far past the box still lies inside it
    for (const pdf::TextBlock& block : layer.blocks) {
        for (const pdf::TextLine& line : block.lines) {
            for (const pdf::TextSpan& span : line.spans) {
                for (const pdf::TextChar& ch : span.chars) {
                    const Rect& r = ch.box;
                    const double area = (r.x1 - r.x0) * (r.y1 - r.y0);
                    if (ch.c == U' ' || !(area > 0.0)) {
                        continue;
                    }
                    const double ix = std::min(r.x1, bbox.x1) - std::max(r.x0, bbox.x0);
                    const double iy = std::min(r.y1, bbox.y1) - std::max(r.y0, bbox.y0);
                    const bool inside = r.x0 >= bbox.x0 - EDGE_EPS && r.y0 >= bbox.y0 - EDGE_EPS &&
                                        r.x1 <= bbox.x1 + EDGE_EPS && r.y1 <= bbox.y1 + EDGE_EPS;
                    if (ix > 0.0 && iy > 0.0 && 2.0 * ix * iy >= area && !inside) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

namespace {

// True when the text carries a box for each of its characters.
bool has_char_edges(const Atom& t, const std::u32string& chars) {
    return !chars.empty() && t.char_edges.size() == 2 * chars.size();
}

// The part of an image-read text from character `start` to `end` (of `count`): with
// `boxes`, by the characters' own boxes (Atom::char_edges; without spaces at its
// ends), else each character taken as an equal share of its width (the working
// area reads along x).
Atom text_part(const Atom& t, const std::u32string& chars, std::size_t start, std::size_t end, bool boxes) {
    Atom part = t;
    if (boxes) {
        while (start < end && chars[start] == U' ') {
            ++start;
        }
        while (end > start && chars[end - 1] == U' ') {
            --end;
        }
        const std::vector<double>& e = t.char_edges;
        const double from = e[2 * start];
        const double to = end > start ? e[2 * end - 1] : from;
        part.value = u32_to_utf8(chars.substr(start, end - start));
        part.x = t.x + t.w * from;
        part.w = t.w * (to - from);
        part.char_edges.clear();
        for (std::size_t i = 2 * start; i < 2 * end; ++i) {
            part.char_edges.push_back(to > from ? (e[i] - from) / (to - from) : 0.0);
        }
        return part;
    }
    const double share = t.w / static_cast<double>(chars.size());
    part.value = u32_to_utf8(chars.substr(start, end - start));
    part.x = t.x + share * static_cast<double>(start);
    part.w = share * static_cast<double>(end - start);
    return part;
}

} // namespace

std::vector<Atom> drop_text_under_signs(const std::vector<Atom>& text, const std::vector<Atom>& signs,
                                        bool by_chars) {
    std::vector<Atom> out;
    for (const Atom& t : text) {
        std::vector<Atom> pieces{t};
        for (const Atom& s : signs) {
            std::vector<Atom> next;
            for (const Atom& p : pieces) {
                const double overlap = std::min(p.x1(), s.x1()) - std::max(p.x0(), s.x0());
                const bool row = p.cy() >= s.y0() && p.cy() <= s.y1();
                if (!row || !(p.w > 0.0) || overlap <= 0.0) {
                    next.push_back(p);
                    continue;
                }
                if (overlap >= SIGN_COVER * p.w) {
                    continue; // the whole text is the sign misread
                }
                // A sign inside a longer reading ("M4Y10" where the lines show ↧): the
                // characters whose share has its centre under the sign are that sign
                // misread; the text on either side of it stays, apart.
                const std::u32string chars = utf8_to_u32(p.value);
                const double share = p.w / static_cast<double>(chars.size());
                const bool boxes = by_chars && has_char_edges(p, chars);
                std::size_t first = chars.size();
                std::size_t last = 0;
                for (std::size_t i = 0; i < chars.size(); ++i) {
                    const double centre =
                        boxes ? p.x + p.w * (p.char_edges[2 * i] + p.char_edges[2 * i + 1]) / 2.0
                              : p.x + share * (static_cast<double>(i) + 0.5);
                    // By its own box, a character is the sign misread also where the
                    // sign's middle lies on it.
                    const bool on = boxes && chars[i] != U' ' && s.cx() >= p.x + p.w * p.char_edges[2 * i] &&
                                    s.cx() <= p.x + p.w * p.char_edges[2 * i + 1];
                    if ((centre >= s.x0() && centre <= s.x1()) || on) {
                        first = std::min(first, i);
                        last = i + 1;
                    }
                }
                // The image read the sign itself there (a depth sign told by its ink):
                // that character alone gives way, however wide the shares around it.
                const std::u32string sign = utf8_to_u32(s.value);
                if (by_chars && !boxes && sign.size() == 1 && first < last) {
                    double nearest = -1.0;
                    for (std::size_t i = 0; i < chars.size(); ++i) {
                        const double d = std::abs(p.x + share * (static_cast<double>(i) + 0.5) - s.cx());
                        if (chars[i] == sign[0] && (nearest < 0.0 || d < nearest) && d <= s.w + share) {
                            nearest = d;
                            first = i;
                            last = i + 1;
                        }
                    }
                }
                if (first >= last) {
                    next.push_back(p);
                    continue;
                }
                if (first > 0) {
                    const Atom before = text_part(p, chars, 0, first, boxes);
                    if (!before.value.empty()) {
                        next.push_back(before);
                    }
                }
                if (last < chars.size()) {
                    const Atom after = text_part(p, chars, last, chars.size(), boxes);
                    if (!after.value.empty()) {
                        next.push_back(after);
                    }
                }
            }
            pieces = std::move(next);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

OcrAtoms ocr_text_atoms(const pdf::Document& document, int page_index, const BBox& bbox,
                        const std::vector<LineSegment>& lines, const OcrStyle& style) {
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
        out.notice = std::move(*overload);
        return out;
    }
    double letter_px = ocr::letter_height_px(letters);
    if (!(letter_px > 0.0)) {
        return out; // no ink that looks like letters
    }
    // Long lines joined to the letters make their blobs too tall: erase and measure again.
    // The probe before its lines are erased: the rows' line directions and the test
    // of lines running through the letters look at it.
    const pdf::GrayImage unerased = style.turned_rows || style.lines_left_out ? probe : pdf::GrayImage{};
    erase_segments(probe, lines, LONG_LINE_LETTERS * letter_px / probe.scale);
    ocr::erase_long_runs(probe, static_cast<int>(LONG_LINE_LETTERS * letter_px));
    const std::vector<ocr::InkLine> leaders = style.turned_rows && style.leader_lines
                                                  ? slanted_leaders(probe, letter_px, letters.size())
                                                  : std::vector<ocr::InkLine>{};
    for (const ocr::InkLine& l : leaders) {
        ocr::erase_ink_line(probe, l, 1.0);
    }
    const double first_letter_px = letter_px;
    const double first_extent_px = style.turned_rows ? letter_extent_px(letters) : 0.0;
    letters = ocr::letter_blobs(ocr::ink_blobs(probe), probe);
    letter_px = ocr::letter_height_px(letters);
    if (!(letter_px > 0.0)) {
        return out;
    }
    const double read_letter_px = letter_px;
    // The direction of the letters' centres (a short angle's from its letters alone,
    // with sign shapes).
    double row_angle = style.sign_shapes ? ocr::row_angle_of_letters(probe, letters, letter_px)
                                         : ocr::letter_row_angle(letters);
    if (style.short_numbers) {
        // A short number's decimal point pulls its row across itself.
        row_angle = ocr::short_number_row(letters).value_or(row_angle);
    }
    // Glyphs cut by the box's edge are as large as its letters' boxes.
    const double glyph_pt = letter_px / probe.scale;
    if (style.stacks) {
        letter_px = ocr::across_row_letter_px(letters, row_angle, letter_px);
    }
    double row = row_angle;
    double letter_pt = letter_px / probe.scale;
    // Lines are told by the letters' height, or by their longer extent when the row
    // is turned (turned_rows); the reading scale by the height across the row.
    double line_pt = letter_pt;
    if (style.turned_rows) {
        // The row measured without slanted lines too, which runs along rows and
        // columns miss and which pull the row towards their own direction. Letters of
        // a turned row are as long down the page as they are wide: lines are told by
        // the longer extent. A row along the page is read as it was measured.
        pdf::GrayImage rows = probe;
        ocr::erase_line_blobs(
            rows, static_cast<int>(LONG_LINE_LETTERS * first_extent_px),
            std::max(2, static_cast<int>(std::lround(LINE_THICKNESS_LETTERS * first_letter_px))));
        const std::vector<ocr::InkBlob> row_letters = ocr::letter_blobs(ocr::ink_blobs(rows), rows);
        const double row_px = ocr::letter_height_px(row_letters);
        bool along_axis = false;
        for (double axis : {0.0, 90.0, 180.0}) {
            along_axis = along_axis || std::abs(row_angle - axis) < AXIS_SNAP_DEG;
        }
        if (row_px > 0.0 && !along_axis) {
            // A row that all the letters put along an axis stays there.
            const double centres = style.sign_shapes ? ocr::row_angle_of_letters(rows, row_letters, row_px)
                                                     : ocr::letter_row_angle(row_letters);
            std::vector<double> directions =
                line_directions(unerased, lines, LONG_LINE_LETTERS * first_letter_px);
            for (const ocr::InkLine& l : leaders) {
                directions.push_back(l.angle);
            }
            const ocr::LetterRow letter_row = ocr::letter_row(rows, row_letters, directions, centres);
            row = letter_row.angle;
            if (row != 0.0) {
                letter_pt = letter_row.letter_px / probe.scale;
                line_pt = letter_extent_px(row_letters) / probe.scale;
            }
        }
    }
    if (!style.turned_rows || row == 0.0 || row == row_angle) {
        // A row within a few degrees of an axis is read along the axis.
        for (double axis : {0.0, 90.0, 180.0}) {
            if (std::abs(row - axis) < AXIS_SNAP_DEG) {
                row = axis;
            }
        }
    }
    const bool turned = style.turned_rows && row != 0.0;
    const double scale = std::clamp(LETTER_PX / letter_pt, MIN_SCALE, MAX_SCALE);

    bool lines_through = false; // a line through the letters was left out of the image
    pdf::GrayImage image = style.lines_left_out
                               ? pdf::render_box_gray_without_lines(
                                     document, page_index, bbox, scale, LONG_LINE_LETTERS * line_pt,
                                     [&](Point a, Point b) {
                                         const bool through =
                                             runs_through_letters(unerased, read_letter_px, a, b);
                                         lines_through = lines_through || through;
                                         return through;
                                     },
                                     READ_PIXELS)
                               : pdf::render_box_gray(document, page_index, bbox, scale, READ_PIXELS);
    if (image.pixels.empty()) {
        return out;
    }
    ocr::stretch_contrast(image);
    erase_segments(image, lines, LONG_LINE_LETTERS * line_pt);
    for (const ocr::InkLine& l : leaders) {
        erase_probe_line(image, probe, l);
    }
    const double letter_read_px = letter_pt * image.scale;
    // The frame's segments in pixels of the image: erased, and the cells' edges. A
    // frame that is only ink (a raster page) is found in the image, its segments
    // handed on as lines for the frame's cells.
    std::vector<LineSegment> cells;
    if (style.frames) {
        for (LineSegment l : frame_segments(bbox, lines)) {
            l.p1 = {(l.p1.x - image.box.x0) * image.scale, (l.p1.y - image.box.y0) * image.scale};
            l.p2 = {(l.p2.x - image.box.x0) * image.scale, (l.p2.y - image.box.y0) * image.scale};
            cells.push_back(l);
        }
        double width = std::max(3.0, image.scale * 0.6);
        if (cells.empty()) {
            cells = image_frame_segments(image, letter_read_px);
            width = std::max(width, IMAGE_LINE_LETTERS * letter_read_px);
            for (LineSegment l : cells) {
                l.p1 = {image.box.x0 + l.p1.x / image.scale, image.box.y0 + l.p1.y / image.scale};
                l.p2 = {image.box.x0 + l.p2.x / image.scale, image.box.y0 + l.p2.y / image.scale};
                out.lines.push_back(l);
            }
        }
        for (const LineSegment& l : cells) {
            ocr::erase_line(image, l.p1.x, l.p1.y, l.p2.x, l.p2.y, width);
        }
    }
    if (style.cut_glyphs) {
        const int cut_px = static_cast<int>(CUT_GLYPH_LETTERS * glyph_pt * image.scale);
        const bool across_page = row == 0.0 || row == 180.0;
        if (style.glyph_sizes && (across_page || row == 90.0)) {
            // The rest of a cut word goes with the glyph the edge cuts.
            const EdgeGlyphs edges =
                glyphs_beyond(document, page_index, bbox, image, letter_read_px, across_page);
            ocr::erase_cut_words(image, cut_px, letter_read_px, across_page, edges.beyond,
                                 edges.mostly_inside);
        } else {
            ocr::erase_cut_glyphs(image, cut_px);
        }
    }

    if (style.by_runs) {
        OcrStyle runs = style;
        runs.ideographs = style.ideographs && ocr::chinese_available();
        runs.turned_rows = turned;
        // Letters a line ran through were measured in its pieces, shorter than they
        // are: their own stems would pass for the strokes of lines.
        runs.letters_measured_whole = !lines_through;
        out.atoms = read_by_runs(image, row, letter_read_px, page_index, cells, runs,
                                 turned ? leader_sense(leaders, letters, row) : std::nullopt);
        return out;
    }
    const std::vector<double> senses = reading_senses(row);
    Reading best = read_at(image, senses[0], letter_read_px, style.sign_shapes);
    if (best.result.mean_confidence < SURE_CONFIDENCE) {
        Reading other = read_at(image, senses[1], letter_read_px, style.sign_shapes);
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
