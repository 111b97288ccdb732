// The row of a short number from its digits, its decimal points left out.
#include "core/ocr/short_numbers.h"

#include "core/ocr/diameter_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrona::ocr {
namespace {

constexpr std::size_t MAX_DIGITS = 4; // a short number has at most this many digits
constexpr double DIGIT_MIN = 0.7;     // a digit's longer side, of the largest letter's
constexpr double POINT_MAX = 0.35;    // a point's longer side, of the largest letter's
constexpr double AXIS_NEAR = 8.0;     // a row of digits this near an axis (degrees) lies along it
constexpr double TURNED = 1.2;        // a lone digit this much longer one way than the other
constexpr double FLUSH = 0.25;        // a point's foot this near the digits', of their size across the row
constexpr double POINT_NEAR = 1.0;    // a point this near the digits along the row, of their size
constexpr double POINT_SIZE = 0.35;   // a leading point's size, in letter heights
constexpr double POINT_FOOT = 0.2;    // its bottom this near the letter's, in letter heights
constexpr double GLYPH_HEIGHT = 0.6;  // a glyph a 0 stands on, in letter heights at least
constexpr double TIGHT_BOX = 1.5;     // the 0's box at most this many times its glyph's width
constexpr double POINT_GAP = 1.0;     // and it ends this near the letter, in letter heights

int longer(const InkBlob& b) {
    return std::max(b.width(), b.height());
}

// True when every point stands at a foot of the digits for a row along `axis` (0:
// across the page, 90: up or down it): beside them along the row, its outer edge
// flush with one edge of theirs across it and clear of their middle.
bool points_at_foot(const std::vector<InkBlob>& digits, const std::vector<InkBlob>& points, double axis) {
    const InkBlob all = blob_hull(digits);
    const bool across_page = axis == 0.0;
    const double size = across_page ? all.height() : all.width();
    const double along = across_page ? all.width() : all.height();
    for (const InkBlob& p : points) {
        const int a0 = across_page ? p.x0 : p.y0;
        const int a1 = across_page ? p.x1 : p.y1;
        const int d0 = across_page ? all.x0 : all.y0;
        const int d1 = across_page ? all.x1 : all.y1;
        const int c0 = across_page ? p.y0 : p.x0;
        const int c1 = across_page ? p.y1 : p.x1;
        const int e0 = across_page ? all.y0 : all.x0;
        const int e1 = across_page ? all.y1 : all.x1;
        const bool beside = a1 >= d0 - POINT_NEAR * along && a0 <= d1 + POINT_NEAR * along;
        // Upright lettering stands on its foot; turned, the foot is either side.
        const bool low = std::abs(c1 - e1) <= FLUSH * size && c0 >= e0 + 0.5 * size;
        const bool high = !across_page && std::abs(c0 - e0) <= FLUSH * size && c1 <= e1 - 0.5 * size;
        if (!beside || !(low || high)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<double> short_number_row(const std::vector<InkBlob>& letters) {
    if (letters.size() < 2) {
        return std::nullopt;
    }
    int largest = 0;
    for (const InkBlob& b : letters) {
        largest = std::max(largest, longer(b));
    }
    std::vector<InkBlob> digits;
    std::vector<InkBlob> points;
    for (const InkBlob& b : letters) {
        if (longer(b) >= DIGIT_MIN * largest) {
            digits.push_back(b);
        } else if (longer(b) <= POINT_MAX * largest) {
            points.push_back(b);
        } else {
            return std::nullopt; // a sign or a letter of another size
        }
    }
    if (points.size() != 1 || digits.size() > MAX_DIGITS) {
        return std::nullopt;
    }
    std::optional<double> axis;
    if (digits.size() >= 2) {
        // Lettering along the page only: a slanted row is measured as before.
        const double row = letter_row_angle(digits);
        for (double a : {0.0, 90.0, 180.0}) {
            if (std::abs(row - a) <= AXIS_NEAR) {
                axis = a == 180.0 ? 0.0 : a;
            }
        }
    } else {
        const InkBlob& d = digits.front();
        if (d.width() > TURNED * d.height()) {
            axis = 90.0;
        } else if (d.height() > TURNED * d.width()) {
            axis = 0.0;
        }
    }
    if (!axis || !points_at_foot(digits, points, *axis)) {
        return std::nullopt;
    }
    return axis;
}

bool starts_with_point(const TextRun& run) {
    const double h = run.letter_px;
    if (!(h > 0.0) || run.blobs.size() < 2) {
        return false;
    }
    std::vector<InkBlob> blobs = run.blobs;
    std::sort(blobs.begin(), blobs.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    const InkBlob& point = blobs[0];
    const InkBlob& next = blobs[1];
    return point.width() <= POINT_SIZE * h && point.height() <= POINT_SIZE * h &&
           next.height() > 2 * point.height() && std::abs(point.y1 - next.y1) <= POINT_FOOT * h &&
           point.y0 >= next.y0 + 0.5 * next.height() && point.x1 <= next.x0 &&
           next.x0 - point.x1 < POINT_GAP * h;
}

std::string bowls_read_as_zeros(const std::string& text, const std::vector<OcrChar>& chars,
                                const TextRun& run, const pdf::GrayImage& image) {
    std::vector<std::size_t> zeros; // where the text's zeros stand
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '0') {
            zeros.push_back(i);
        }
    }
    std::vector<const OcrChar*> read;
    for (const OcrChar& c : chars) {
        if (c.text == "0") {
            read.push_back(&c);
        }
    }
    if (zeros.empty() || zeros.size() != read.size()) {
        return text;
    }
    std::string out = text;
    for (std::size_t n = 0; n < read.size(); ++n) {
        const OcrChar& c = *read[n];
        const InkBlob* best = nullptr;
        int most = 0;
        for (const InkBlob& b : run.blobs) {
            const int overlap = std::min(b.x1, c.x1) - std::max(b.x0, c.x0);
            if (b.height() >= GLYPH_HEIGHT * run.letter_px && overlap > most) {
                most = overlap;
                best = &b;
            }
        }
        // A box over more than one glyph (drifted where the reader merged two) says
        // nothing of which one the 0 is.
        if (best == nullptr || 2 * most < best->width() || c.x1 - c.x0 > TIGHT_BOX * best->width()) {
            continue;
        }
        if (const std::optional<char> digit = tailed_ring_digit(image, *best)) {
            out[zeros[n]] = *digit;
        }
    }
    return out;
}

} // namespace kestrona::ocr
