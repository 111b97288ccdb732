// Stack lines cut from the nominal's run, the letter height of a turned image, and
// the minus signs the runs' blobs miss.
#include "core/ocr/stack_runs.h"

#include <algorithm>
#include <cmath>

namespace kestrona::ocr {
namespace {

constexpr double LETTER_MIN = 0.45;  // a letter is at least this share of the letter height
constexpr double LETTER_MAX = 2.6;   // and at most this many letter heights tall
constexpr double THIN_RATIO = 6.0;   // a stroke this many times longer than wide is thin
constexpr double SPACE_GAP = 0.3;    // a word space, in letter heights
constexpr double UPRIGHT_ROW = 20.0; // a row this close to upright, in degrees
constexpr double FULL_HEIGHT = 0.85; // a letter of a run's full height
constexpr double WIDE_MARK = 1.2;    // a mark wider than this many of the widest letter
constexpr double PARTNER_SIZE = 0.6; // a letter over or under another is at least this share of it
constexpr double STACK_REACH = 2.0;  // stacked letters' centres lie within this many heights
constexpr double NOMINAL_SIZE = 0.9; // a nominal is about as tall as its deviations or taller
constexpr double NOMINAL_GAP = 1.5;  // and ends at most this many of its heights before them
constexpr double LINE_OVERLAP = 0.3; // the lines of a stack share this much of the narrower one
constexpr double GO_ON_GAP = 0.5;    // a run this near after a stack line, in letter heights, goes on with it
constexpr double GO_ON_LEVEL = 0.25; // its centre this near the line's
constexpr std::size_t DEVIATION_LETTERS = 6; // a deviation's digits and signs, at most
constexpr double DASH_MIN = 0.3;             // a dash is this long at least, in letter heights
constexpr double DASH_MAX = 1.0;             // and this long at most
constexpr double DASH_THICK = 0.15;          // and at most this thick
constexpr double DASH_REACH = 0.6;           // it ends at most this far before the run
constexpr double DASH_LEVEL = 0.25;          // its middle within this of the run's middle
constexpr double BAR_THICK = 0.15;           // a flat bar is at most this thick
constexpr double BAR_LENGTH = 3.0;           // and this many times as long as thick
constexpr double BAR_SLOPE = 0.4;            // it leans this much at most (turned lettering)
constexpr double BAR_WAVE = 0.05;            // its middle leaves a straight line this much at most
constexpr double POINT_SIZE = 0.3; // a decimal point is at most this many letter heights wide and tall
constexpr double POINT_LOW = 0.2;  // and ends at most this far above the letters' foot

bool thin(const InkBlob& b) {
    return std::max(b.width(), b.height()) > THIN_RATIO * std::max(1, std::min(b.width(), b.height()));
}

bool letter_of(const InkBlob& b, double letter_px) {
    return b.height() >= LETTER_MIN * letter_px && !thin(b);
}

std::vector<InkBlob> letters_of(const TextRun& run) {
    std::vector<InkBlob> out;
    for (const InkBlob& b : run.blobs) {
        if (letter_of(b, run.letter_px)) {
            out.push_back(b);
        }
    }
    std::sort(out.begin(), out.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    return out;
}

// True when `o` stands over or under `b`: sharing most of the narrower one's width,
// apart in height, near (within STACK_REACH of `reach_px` or of the taller one's
// height), and a letter rather than a mark beside it.
bool over_or_under(const InkBlob& b, const InkBlob& o, double reach_px = 0.0) {
    const int overlap = std::min(b.x1, o.x1) - std::max(b.x0, o.x0);
    const bool apart = o.y1 <= b.y0 || o.y0 >= b.y1;
    const double reach = std::max<double>(reach_px, std::max(b.height(), o.height()));
    return apart && overlap * 2 >= std::min(b.width(), o.width()) &&
           std::abs(o.cy() - b.cy()) < STACK_REACH * reach && o.height() >= PARTNER_SIZE * b.height();
}

// True when a decimal point (a small mark at the letters' foot) lies between the
// letters `a` and `b`: the space is inside a number, not after it.
bool point_between(const TextRun& run, const InkBlob& a, const InkBlob& b) {
    const double h = run.letter_px;
    const int foot = std::max(a.y1, b.y1);
    return std::any_of(run.blobs.begin(), run.blobs.end(), [&](const InkBlob& p) {
        return p.x0 >= a.x1 && p.x1 <= b.x0 && p.width() <= POINT_SIZE * h && p.height() <= POINT_SIZE * h &&
               p.y1 >= foot - POINT_LOW * h && p.y0 >= std::min(a.y0, b.y0) + 0.5 * h;
    });
}

// The median of the letters' vertical centres.
double middle_of(const std::vector<InkBlob>& letters) {
    std::vector<double> centres;
    for (const InkBlob& b : letters) {
        centres.push_back(b.cy());
    }
    std::sort(centres.begin(), centres.end());
    return centres[centres.size() / 2];
}

// Where run k is cut, as the x after which its stack line begins; none: not cut.
std::optional<int> stack_cut(const std::vector<TextRun>& runs, std::size_t k, bool broken_letters) {
    const std::vector<InkBlob> letters = letters_of(runs[k]);
    if (letters.size() < 2) {
        return std::nullopt;
    }
    // The first letter with another run's letter over or under it, and those runs.
    std::size_t first = letters.size();
    std::vector<std::size_t> partners;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        for (std::size_t j = 0; j < runs.size(); ++j) {
            if (j == k) {
                continue;
            }
            // A letter drawn in thin strokes may fall apart into pieces shorter than
            // itself: its runs' letter heights say how far apart the lines stand.
            const double reach = broken_letters ? std::max(runs[k].letter_px, runs[j].letter_px) : 0.0;
            for (const InkBlob& o : letters_of(runs[j])) {
                if (over_or_under(letters[i], o, reach)) {
                    first = std::min(first, i);
                    partners.push_back(j);
                }
            }
        }
    }
    if (first == 0 || first == letters.size()) {
        return std::nullopt;
    }
    // The widest space before that letter is where the stack line begins.
    std::size_t cut = 0;
    int widest = -1;
    for (std::size_t i = 1; i <= first; ++i) {
        const int gap = letters[i].x0 - letters[i - 1].x1;
        if (gap > widest) {
            widest = gap;
            cut = i;
        }
    }
    const double h = runs[k].letter_px;
    // A nominal has letters of the run's full height (a sign before a deviation's
    // digits is smaller than them).
    const bool full = std::any_of(letters.begin(), letters.begin() + static_cast<std::ptrdiff_t>(cut),
                                  [&](const InkBlob& b) { return b.height() >= FULL_HEIGHT * h; });
    if (widest < SPACE_GAP * h || !full || point_between(runs[k], letters[cut - 1], letters[cut])) {
        return std::nullopt;
    }
    const int cut_x = letters[cut - 1].x1;
    // The other lines of the stack stand right of the nominal, not over it (two lines
    // of a note).
    for (std::size_t j : partners) {
        if (runs[j].box.x0 < cut_x) {
            return std::nullopt;
        }
    }
    return (letters[cut - 1].x1 + letters[cut].x0) / 2;
}

} // namespace

double run_letter_height(const std::vector<InkBlob>& blobs, double letter_px) {
    if (!(letter_px > 0.0)) {
        return letter_px;
    }
    std::vector<int> heights;
    for (const InkBlob& b : blobs) {
        if (!thin(b) && b.height() >= LETTER_MIN * letter_px && b.height() <= LETTER_MAX * letter_px) {
            heights.push_back(b.height());
        }
    }
    if (heights.empty()) {
        return letter_px;
    }
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    return std::max(letter_px, static_cast<double>(heights[heights.size() / 2]));
}

std::vector<TextRun> without_marks_below(const std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    for (const TextRun& run : runs) {
        const std::vector<InkBlob> letters = letters_of(run);
        if (letters.empty()) {
            out.push_back(run);
            continue;
        }
        int bottom = letters.front().y1;
        int widest = 0;
        for (const InkBlob& b : letters) {
            bottom = std::max(bottom, b.y1);
            widest = std::max(widest, b.width());
        }
        TextRun kept = run;
        kept.blobs.clear();
        for (const InkBlob& b : run.blobs) {
            if (b.y0 < bottom || b.width() <= WIDE_MARK * widest) {
                kept.blobs.push_back(b);
            }
        }
        kept.box = blob_hull(kept.blobs);
        out.push_back(std::move(kept));
    }
    return out;
}

double across_row_letter_px(const std::vector<InkBlob>& letters, double row_angle, double letter_px) {
    if (letters.empty() || std::abs(std::abs(row_angle) - 90.0) > UPRIGHT_ROW) {
        return letter_px;
    }
    std::vector<int> widths;
    for (const InkBlob& b : letters) {
        widths.push_back(b.width());
    }
    std::sort(widths.begin(), widths.end());
    // The upper median, as for heights: minus signs and dots are many and small.
    return widths[(widths.size() * 2) / 3];
}

StackRuns split_stack_lines(const std::vector<TextRun>& input, bool broken_letters) {
    const std::vector<TextRun> runs = without_marks_below(input);
    StackRuns out;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::optional<int> cut = stack_cut(runs, k, broken_letters);
        std::vector<InkBlob> left, right;
        if (cut) {
            for (const InkBlob& b : runs[k].blobs) {
                (b.cx() < *cut ? left : right).push_back(b);
            }
        }
        if (left.empty() || right.empty()) {
            out.runs.push_back(runs[k]);
            out.cut_from.push_back(-1);
            continue;
        }
        TextRun nominal = runs[k];
        nominal.blobs = left;
        nominal.box = blob_hull(left);
        TextRun line = runs[k];
        line.blobs = right;
        line.box = blob_hull(right);
        out.runs.push_back(std::move(nominal));
        out.cut_from.push_back(-1);
        out.runs.push_back(std::move(line));
        out.cut_from.push_back(static_cast<int>(out.runs.size()) - 2);
    }
    return out;
}

namespace {

// True when run `r` stands over or under run `line` as the other line of a stack.
bool other_stack_line(const TextRun& line, const TextRun& r) {
    const double cy = (line.box.y0 + line.box.y1) / 2.0;
    const int overlap = std::min(r.box.x1, line.box.x1) - std::max(r.box.x0, line.box.x0);
    const bool apart = r.box.y1 <= line.box.y0 || r.box.y0 >= line.box.y1;
    return apart && overlap >= LINE_OVERLAP * std::min(r.box.width(), line.box.width()) &&
           std::abs((r.box.y0 + r.box.y1) / 2.0 - cy) < STACK_REACH * std::max(r.letter_px, line.letter_px);
}

} // namespace

bool stack_line_beside_nominal(const std::vector<TextRun>& runs, std::size_t k) {
    const TextRun& line = runs[k];
    const double cy = (line.box.y0 + line.box.y1) / 2.0;
    bool nominal = false;
    bool other_line = false;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (j == k) {
            continue;
        }
        const TextRun& r = runs[j];
        const double h = r.letter_px;
        nominal = nominal ||
                  (r.letter_px >= NOMINAL_SIZE * line.letter_px && r.box.x1 <= line.box.x0 + SPACE_GAP * h &&
                   r.box.x1 >= line.box.x0 - NOMINAL_GAP * h && cy >= r.box.y0 - 0.5 * h &&
                   cy <= r.box.y1 + 0.5 * h);
        other_line = other_line || other_stack_line(line, r);
    }
    return nominal && other_line;
}

bool line_of_stack(const std::vector<TextRun>& runs, std::size_t k) {
    if (stack_line_beside_nominal(runs, k)) {
        return true;
    }
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (j != k && other_stack_line(runs[j], runs[k]) && stack_line_beside_nominal(runs, j)) {
            return true;
        }
    }
    return false;
}

std::vector<TextRun> stack_lines_continued(const std::vector<TextRun>& runs) {
    std::vector<TextRun> out = runs;
    auto goes_on = [&](std::size_t k, std::size_t j) {
        const TextRun& line = out[k];
        const TextRun& next = out[j];
        const double h = line.letter_px;
        const double gap = next.box.x0 - line.box.x1;
        if (gap < 0.0 || gap > GO_ON_GAP * h || std::abs(next.box.cy() - line.box.cy()) > GO_ON_LEVEL * h ||
            letters_of(line).size() + letters_of(next).size() > DEVIATION_LETTERS) {
            return false; // apart, or more than a deviation (the words of a note)
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i != j && i != k && other_stack_line(next, out[i])) {
                return false; // a line of a stack of its own
            }
        }
        return line_of_stack(out, k);
    };
    bool joined = true;
    while (joined) {
        joined = false;
        for (std::size_t k = 0; k < out.size() && !joined; ++k) {
            for (std::size_t j = 0; j < out.size() && !joined; ++j) {
                if (j == k || !goes_on(k, j)) {
                    continue;
                }
                TextRun& line = out[k];
                line.blobs.insert(line.blobs.end(), out[j].blobs.begin(), out[j].blobs.end());
                line.box = blob_hull(line.blobs);
                line.letter_px = std::max(line.letter_px, out[j].letter_px);
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
            }
        }
    }
    return out;
}

std::optional<InkBlob> dash_before(const pdf::GrayImage& image, const TextRun& run) {
    const double h = run.letter_px;
    const std::vector<InkBlob> letters = letters_of(run);
    if (!(h > 0.0) || letters.empty()) {
        return std::nullopt;
    }
    const double cy = middle_of(letters);
    const int x1 = std::min(run.box.x0, image.width);
    const int x0 = std::max(0, static_cast<int>(std::floor(x1 - (DASH_REACH + DASH_MAX) * h)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - 0.5 * h)));
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(cy + 0.5 * h)));
    if (x1 - x0 < 2 || y1 - y0 < 2) {
        return std::nullopt;
    }
    // The faint ink of the area in pieces (4-connected); the piece nearest the run that
    // is a flat dash at its middle height.
    const int w = x1 - x0;
    const int hgt = y1 - y0;
    std::vector<int> label(static_cast<std::size_t>(w) * static_cast<std::size_t>(hgt), -1);
    auto faint = [&](int x, int y) { return image.at(x0 + x, y0 + y) < FAINT_INK_LEVEL; };
    std::optional<InkBlob> best;
    int next = 0;
    std::vector<std::pair<int, int>> stack;
    for (int sy = 0; sy < hgt; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            const std::size_t at = static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + sx;
            if (label[at] >= 0 || !faint(sx, sy)) {
                continue;
            }
            InkBlob piece{sx, sy, sx + 1, sy + 1, 0};
            bool edge = false;
            label[at] = next;
            stack.assign(1, {sx, sy});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++piece.pixels;
                piece.x0 = std::min(piece.x0, x);
                piece.y0 = std::min(piece.y0, y);
                piece.x1 = std::max(piece.x1, x + 1);
                piece.y1 = std::max(piece.y1, y + 1);
                edge = edge || y == 0 || y + 1 == hgt || x == 0 || x + 1 == w;
                const int nx[4] = {x - 1, x + 1, x, x};
                const int ny[4] = {y, y, y - 1, y + 1};
                for (int d = 0; d < 4; ++d) {
                    if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w || ny[d] >= hgt) {
                        continue;
                    }
                    const std::size_t n =
                        static_cast<std::size_t>(ny[d]) * static_cast<std::size_t>(w) + nx[d];
                    if (label[n] < 0 && faint(nx[d], ny[d])) {
                        label[n] = next;
                        stack.push_back({nx[d], ny[d]});
                    }
                }
            }
            ++next;
            piece.x0 += x0;
            piece.x1 += x0;
            piece.y0 += y0;
            piece.y1 += y0;
            const bool flat = piece.height() <= std::max(2.0, DASH_THICK * h) &&
                              piece.width() >= DASH_MIN * h && piece.width() <= DASH_MAX * h;
            const bool placed =
                piece.x1 >= x1 - DASH_REACH * h && std::abs(piece.cy() - cy) <= DASH_LEVEL * h;
            if (!edge && flat && placed && (!best || piece.x1 > best->x1)) {
                best = piece;
            }
        }
    }
    return best;
}

namespace {

// True when the ink of `b` is one straight bar, flat or gently slanted: per column
// a few pixels at most, their middles on one line.
bool straight_bar(const pdf::GrayImage& image, const InkBlob& b, double h) {
    std::vector<double> xs, ys;
    double ink = 0.0;
    for (int x = std::max(0, b.x0); x < std::min(image.width, b.x1); ++x) {
        int n = 0;
        double sum = 0.0;
        for (int y = std::max(0, b.y0); y < std::min(image.height, b.y1); ++y) {
            if (image.at(x, y) < INK_LEVEL) {
                ++n;
                sum += y;
            }
        }
        if (n > 0) {
            xs.push_back(x);
            ys.push_back(sum / n);
            ink += n;
        }
    }
    if (xs.size() < 3) {
        return false;
    }
    const double thick = ink / static_cast<double>(xs.size());
    if (thick > std::max(2.0, BAR_THICK * h) || static_cast<double>(b.width()) < BAR_LENGTH * thick) {
        return false;
    }
    // The least-squares line through the column middles, and how far they leave it.
    const double n = static_cast<double>(xs.size());
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i] / n;
        my += ys[i] / n;
    }
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    double off = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        off = std::max(off, std::abs(ys[i] - (my + slope * (xs[i] - mx))));
    }
    return std::abs(slope) <= BAR_SLOPE && off <= std::max(1.5, BAR_WAVE * h);
}

} // namespace

bool flat_bar_at(const pdf::GrayImage& image, const TextRun& run, int x0, int x1) {
    const double h = run.letter_px;
    const std::vector<InkBlob> letters = letters_of(run);
    if (letters.empty()) {
        return false;
    }
    const double cy = middle_of(letters);
    bool any = false;
    for (const InkBlob& b : run.blobs) {
        if (b.cx() < x0 || b.cx() >= x1) {
            continue;
        }
        if (!straight_bar(image, b, h) || std::abs(b.cy() - cy) > DASH_LEVEL * h) {
            return false;
        }
        any = true;
    }
    return any;
}

bool starts_with_flat_bar(const pdf::GrayImage& image, const TextRun& run) {
    if (run.blobs.empty()) {
        return false;
    }
    const InkBlob& lead = *std::min_element(run.blobs.begin(), run.blobs.end(),
                                            [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    return flat_bar_at(image, run, lead.x0, lead.x1);
}

} // namespace kestrona::ocr
