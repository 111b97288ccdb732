// Row direction and letter height of turned or slanted lettering.
#include "core/ocr/letter_row.h"

#include <algorithm>
#include <cmath>

namespace kestrona::ocr {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int THIN_RATIO = 8;           // a blob this many times longer than thick is a line
constexpr double LINE_AGREE_DEG = 12.0; // a line this close to the letters' direction gives it
constexpr double AXIS_SNAP_DEG = 8.0;   // a row this close to an axis is read along it
constexpr int TURN_MARGIN = 2;
constexpr double MAIN_LONG = 0.6;       // a main letter is at least this share of the longest one's length
constexpr double MAIN_INK = 0.35;       // and of the most inked one's ink
constexpr double SAME_SIZE = 0.85;      // letters this share of the longest's length are of its size
constexpr double ROWS_APART_DEG = 20.0; // letters' neighbours this far off their axis: rows side by side
constexpr double SPECK_PULL = 0.6;  // a letter height below this share of the main letters' is pulled down
constexpr double MARK_MAX = 0.4;    // a decimal point or comma is at most this many letter heights long
constexpr double MARK_FILL = 0.6;   // and fills this share of its box at least (a ring does not)
constexpr double MARK_SQUARE = 2.5; // and at most this many times longer than wide
constexpr double BAND_END = 0.3;
constexpr double MAIN_MIN = 0.45; // a letter of a run is at least this share of its letter height    // a
                                  // mark within this share of the band from its edge sits on it

// Ink pixels on the segment from (x0, y0) to (x1, y1), sampled at every pixel.
int ink_along(const pdf::GrayImage& image, double x0, double y0, double x1, double y1) {
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(x1 - x0, y1 - y0))));
    int count = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int x = std::clamp(static_cast<int>(x0 + t * (x1 - x0)), 0, image.width - 1);
        const int y = std::clamp(static_cast<int>(y0 + t * (y1 - y0)), 0, image.height - 1);
        count += image.at(x, y) < INK_LEVEL ? 1 : 0;
    }
    return count;
}

// The difference of two directions of [0, 180), in [0, 90].
double direction_diff(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// Moves `angle` onto the axis it lies within AXIS_SNAP_DEG of; true when it did.
bool snap_to_axis(double& angle) {
    for (double axis : {0.0, 90.0, 180.0}) {
        if (std::abs(angle - axis) < AXIS_SNAP_DEG) {
            angle = axis == 180.0 ? 0.0 : axis;
            return true;
        }
    }
    return false;
}

// The letters about as long (`share` of the longest's length at least) and as
// inked as the largest: no dots, dashes or specks.
std::vector<InkBlob> main_letters(const std::vector<InkBlob>& letters, double share = MAIN_LONG) {
    int longest = 0;
    int most = 0;
    for (const InkBlob& b : letters) {
        longest = std::max({longest, b.width(), b.height()});
        most = std::max(most, b.pixels);
    }
    std::vector<InkBlob> out;
    for (const InkBlob& b : letters) {
        if (std::max(b.width(), b.height()) >= share * longest && b.pixels >= MAIN_INK * most) {
            out.push_back(b);
        }
    }
    return out;
}

// Calls mark(at) for each small filled mark of the run (a decimal point or comma,
// not a ring, dash or tick), `at` its centre's height in the letters' band: 0 at
// its top line, 1 at its baseline.
template <class Mark> void for_each_decimal_mark(const TextRun& run, Mark&& mark) {
    std::vector<int> tops, bottoms;
    const double px = run.letter_px;
    for (const InkBlob& b : run.blobs) {
        if (b.height() >= px / 2) {
            tops.push_back(b.y0);
            bottoms.push_back(b.y1);
        }
    }
    if (tops.empty()) {
        return;
    }
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    const double top = tops[tops.size() / 2];
    const double band = bottoms[bottoms.size() / 2] - top;
    if (!(band > 0.0)) {
        return;
    }
    for (const InkBlob& b : run.blobs) {
        const int longer = std::max(b.width(), b.height());
        const int shorter = std::max(1, std::min(b.width(), b.height()));
        if (longer <= MARK_MAX * px && longer <= MARK_SQUARE * shorter &&
            b.pixels >= MARK_FILL * b.width() * b.height()) {
            mark((b.cy() - top) / band);
        }
    }
}

// The direction from each letter to its nearest neighbour, averaged over the
// letters (as doubled angles, so that 1° and 179° agree), in [0, 180); -1 for
// fewer than two letters.
double neighbour_direction(const std::vector<InkBlob>& letters) {
    if (letters.size() < 2) {
        return -1.0;
    }
    double c = 0.0, s = 0.0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        double best = -1.0;
        double dx = 0.0, dy = 0.0;
        for (std::size_t j = 0; j < letters.size(); ++j) {
            const double ex = letters[j].cx() - letters[i].cx();
            const double ey = letters[j].cy() - letters[i].cy();
            const double d = std::hypot(ex, ey);
            if (j != i && (best < 0.0 || d < best)) {
                best = d;
                dx = ex;
                dy = ey;
            }
        }
        const double a = 2.0 * std::atan2(dy, dx);
        c += std::cos(a);
        s += std::sin(a);
    }
    double angle = 0.5 * std::atan2(s, c) * 180.0 / PI;
    if (angle < 0.0) {
        angle += 180.0;
    }
    return angle >= 180.0 ? 0.0 : angle;
}

} // namespace

std::vector<double> line_directions(const pdf::GrayImage& image, int min_length, double max_thickness) {
    std::vector<double> out;
    for (const InkBlob& b : ink_blobs(image)) {
        // A slanted line's box is wide and tall; its pixels still fill a thin band.
        const double length = std::hypot(b.width(), b.height());
        if (length < min_length || b.pixels > max_thickness * length) {
            continue;
        }
        const double slope = std::atan2(b.height(), b.width()) * 180.0 / PI;
        // A slanted line fills one diagonal of its box: falling (y grows with x) or rising.
        const int falling = ink_along(image, b.x0, b.y0, b.x1 - 1, b.y1 - 1);
        const int rising = ink_along(image, b.x0, b.y1 - 1, b.x1 - 1, b.y0);
        const double angle = falling >= rising ? slope : 180.0 - slope;
        out.push_back(angle >= 180.0 ? 0.0 : angle);
    }
    return out;
}

LetterRow letter_row(const pdf::GrayImage& image, const std::vector<InkBlob>& letters,
                     const std::vector<double>& lines, double centre_angle) {
    LetterRow row;
    if (letters.empty()) {
        return row;
    }
    row.angle = centre_angle;
    // Two rows side by side (a number above another) line up their letters along
    // the diagonal between them: each letter's nearest neighbour lies on its own
    // row, and when those rows run along an axis, they are read along it.
    // Letters of one size only: the smaller lines of a stack stand over each other.
    const std::vector<InkBlob> main_all = main_letters(letters, SAME_SIZE);
    const double pairs = neighbour_direction(main_all);
    double pairs_axis = pairs;
    if (main_all.size() >= 3 && pairs >= 0.0 && direction_diff(pairs, row.angle) > ROWS_APART_DEG &&
        snap_to_axis(pairs_axis)) {
        row.angle = pairs_axis;
    }
    bool on_axis = snap_to_axis(row.angle);
    if (!on_axis) {
        // A short row's direction is pulled by its dots and by the bits of lines
        // beside it: taken again from its main letters alone.
        const std::vector<InkBlob> main = main_letters(letters);
        if (main.size() >= 2 && main.size() < letters.size()) {
            row.angle = letter_row_angle(main);
            on_axis = snap_to_axis(row.angle);
        }
    }
    // Off the axes, a dimension's text runs along its dimension line.
    const double raw = row.angle;
    double nearest = LINE_AGREE_DEG;
    for (double l : lines) {
        if (!on_axis && direction_diff(l, raw) < nearest) {
            nearest = direction_diff(l, raw);
            row.angle = l;
        }
    }
    row.letter_px = letter_height_px(letters);
    if (row.angle != 0.0) {
        const TurnedImage turned = turn_image(image, -row.angle, TURN_MARGIN);
        const std::vector<InkBlob> upright = letter_blobs(ink_blobs(turned.image), turned.image);
        double across = letter_height_px(upright);
        // Specks and the bits of lines, turned upright too, can outnumber a short
        // row's letters: then its main letters give the height.
        const double main = letter_height_px(main_letters(upright));
        if (across < SPECK_PULL * main) {
            across = main;
        }
        if (across > 0.0) {
            row.letter_px = across;
        }
    }
    return row;
}

int baseline_marks(const TextRun& run) {
    int votes = 0;
    for_each_decimal_mark(run, [&](double at) {
        votes += at >= 1.0 - BAND_END ? 1 : at <= BAND_END ? -1 : 0;
    });
    return votes;
}

int run_characters(const TextRun& run) {
    // Letters side by side: the pieces of one glyph (the ring and the slash of a Ø,
    // a broken stroke) overlap along the row and count once.
    std::vector<InkBlob> letters;
    for (const InkBlob& b : run.blobs) {
        if (b.height() >= MAIN_MIN * run.letter_px) {
            letters.push_back(b);
        }
    }
    std::sort(letters.begin(), letters.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    int count = 0;
    int reach = 0; // right end of the glyph being counted
    for (const InkBlob& b : letters) {
        if (count == 0 || b.x0 >= reach) {
            ++count;
            reach = b.x1;
        } else {
            reach = std::max(reach, b.x1);
        }
    }
    for_each_decimal_mark(run, [&](double at) { count += at >= 1.0 - BAND_END || at <= BAND_END ? 1 : 0; });
    return count;
}

} // namespace kestrona::ocr
