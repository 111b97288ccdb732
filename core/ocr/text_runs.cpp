// Letter blobs grouped into runs: main letters by height and centre (or baseline),
// small marks into the band of the nearest run, frame dividers as run ends.
#include "core/ocr/text_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrona::ocr {
namespace {

constexpr double MAIN_MIN = 0.45;         // a letter is at least this share of the letter height
constexpr double MAIN_MAX = 2.6;          // and at most this many letter heights tall
constexpr double DIVIDER_MIN = 1.35;      // a thin upright stroke this tall ends a run
constexpr double THIN_RATIO = 6.0;        // a stroke this many times longer than wide is thin
constexpr double LONG_MARK = 1.6;         // a flat mark longer than this is what is left of a line
constexpr double MAX_GAP = 1.0;           // letters of a run are at most this far apart (letter heights)
constexpr double CENTRE_TOL = 0.2;        // letters of a run share their centre within this
constexpr double BASELINE_TOL = 0.15;     // or their bottom line, outside stacks
constexpr double SIZE_RATIO = 0.7;        // letters of a run by centre differ at most this much in height
constexpr double STACK_SIZE_RATIO = 0.85; // letters of a stack line by centre
constexpr double BASELINE_RATIO = 0.5;    // lower-case letters by baseline
constexpr double MARK_REACH = 0.8;        // a mark joins a run within this many letter heights
constexpr double MARK_BAND = 0.25;        // above or below its letters
constexpr std::size_t MAX_LETTERS = 600;  // more blobs than this are no lettering
constexpr double LONE_MARK = 0.7;
constexpr double NARROW_MARK = 0.45;
constexpr double NARROW_DIGIT_MARK = 0.35; // with narrow digits
constexpr double TINY_MARK = 0.5;          // a letter alone and smaller than this is a mark

struct Run {
    std::vector<InkBlob> letters;
    std::vector<InkBlob> marks;
    InkBlob box;
    bool last_stacked = false;
    double h = 0.0; // letter height, kept by update()
    double height() const { return h; }
    void update() {
        std::vector<int> hs;
        for (const InkBlob& b : letters) {
            hs.push_back(b.height());
        }
        std::sort(hs.begin(), hs.end());
        h = hs[(hs.size() * 2) / 3];
    }
};

void grow(InkBlob& box, const InkBlob& b) {
    box.x0 = std::min(box.x0, b.x0);
    box.y0 = std::min(box.y0, b.y0);
    box.x1 = std::max(box.x1, b.x1);
    box.y1 = std::max(box.y1, b.y1);
    box.pixels += b.pixels;
}

bool thin(const InkBlob& b) {
    return std::max(b.width(), b.height()) > THIN_RATIO * std::max(1, std::min(b.width(), b.height()));
}

// Another letter over or under `b` (sharing most of the narrower one's width): `b`
// stands in a stack of lines.
bool in_stack(const InkBlob& b, const std::vector<InkBlob>& letters) {
    for (const InkBlob& o : letters) {
        const int overlap = std::min(b.x1, o.x1) - std::max(b.x0, o.x0);
        const bool apart = o.y1 <= b.y0 || o.y0 >= b.y1;
        if (apart && overlap * 2 >= std::min(b.width(), o.width()) &&
            std::abs(o.cy() - b.cy()) < 2.0 * std::max(b.height(), o.height())) {
            return true;
        }
    }
    return false;
}

bool divider_between(const std::vector<InkBlob>& dividers, double x0, double x1, const InkBlob& a,
                     const InkBlob& b) {
    const double y0 = std::min(a.y0, b.y0);
    const double y1 = std::max(a.y1, b.y1);
    for (const InkBlob& d : dividers) {
        if (d.cx() > x0 && d.cx() < x1 && d.y0 < y1 && d.y1 > y0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<TextRun> text_runs(const std::vector<InkBlob>& blobs, double letter_px, bool narrow_digits,
                               bool marks_kept) {
    if (!(letter_px > 0.0)) {
        return {};
    }
    std::vector<InkBlob> letters, marks, dividers;
    for (const InkBlob& b : blobs) {
        if (b.pixels < 4 || std::max(b.width(), b.height()) < 2) {
            continue;
        }
        if (thin(b) && b.height() > b.width()) {
            if (b.height() >= DIVIDER_MIN * letter_px) {
                dividers.push_back(b);
                continue;
            }
        } else if (thin(b) && b.width() > LONG_MARK * letter_px) {
            continue;
        }
        if (b.height() >= MAIN_MIN * letter_px && b.height() <= MAIN_MAX * letter_px) {
            letters.push_back(b);
        } else if (b.height() < MAIN_MIN * letter_px && b.width() <= LONG_MARK * letter_px) {
            marks.push_back(b);
        }
    }
    if (letters.size() > MAX_LETTERS) {
        return {}; // hatching or a drawing, not lettering
    }
    std::sort(letters.begin(), letters.end(), [](const InkBlob& a, const InkBlob& b) { return a.x0 < b.x0; });
    std::vector<Run> runs;
    for (const InkBlob& b : letters) {
        const bool stacked = in_stack(b, letters);
        Run* best = nullptr;
        double best_gap = std::numeric_limits<double>::max();
        for (Run& r : runs) {
            const InkBlob& last = r.letters.back();
            const double h = std::max(b.height(), last.height());
            const double gap = b.x0 - r.box.x1;
            if (gap > MAX_GAP * h || gap < -0.3 * h) {
                continue;
            }
            const double ratio = double(std::min(b.height(), last.height())) / h;
            // A letter of a stack joins only letters of its own size: the smaller
            // deviations after a nominal stand near its centre line.
            const double min_ratio = stacked || r.last_stacked ? STACK_SIZE_RATIO : SIZE_RATIO;
            const bool by_centre = ratio >= min_ratio && std::abs(b.cy() - last.cy()) <= CENTRE_TOL * h;
            const bool by_base = !stacked && !r.last_stacked && ratio >= BASELINE_RATIO &&
                                 std::abs(b.y1 - last.y1) <= BASELINE_TOL * h;
            if (!(by_centre || by_base) || divider_between(dividers, r.box.x1 - 1, b.x0 + 1, last, b)) {
                continue;
            }
            if (gap < best_gap) {
                best = &r;
                best_gap = gap;
            }
        }
        if (!best) {
            runs.push_back(Run{{}, {}, b});
            best = &runs.back();
        } else {
            grow(best->box, b);
        }
        best->letters.push_back(b);
        best->last_stacked = stacked;
        best->update();
    }
    // A lone small letter that is narrow (a comma, an apostrophe) or very small is a
    // mark; a lone small digit (the "0" of a stack) stays a run.
    for (std::size_t k = runs.size(); k-- > 0;) {
        const InkBlob& b = runs[k].letters.front();
        const bool small = b.height() < LONE_MARK * letter_px;
        const bool narrow = b.width() < (narrow_digits ? NARROW_DIGIT_MARK : NARROW_MARK) * b.height();
        if (runs[k].letters.size() == 1 && small && (narrow || b.height() < TINY_MARK * letter_px)) {
            marks.push_back(runs[k].letters.front());
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    // Marks into the band of the nearest run that reaches them.
    std::vector<InkBlob> letter_boxes;
    for (Run& r : runs) {
        letter_boxes.push_back(r.box);
    }
    for (const InkBlob& m : marks) {
        Run* best = nullptr;
        double best_cost = std::numeric_limits<double>::max();
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const InkBlob& box = letter_boxes[k];
            const double h = runs[k].height();
            if (m.cy() < box.y0 - MARK_BAND * h || m.cy() > box.y1 + MARK_BAND * h) {
                continue;
            }
            const double dx = std::max({0.0, box.x0 - m.x1 + 0.0, m.x0 - box.x1 + 0.0});
            if (dx > MARK_REACH * h) {
                continue;
            }
            const double cost = dx + 0.5 * std::abs(m.cy() - box.cy());
            if (cost < best_cost) {
                best = &runs[k];
                best_cost = cost;
            }
        }
        if (best) {
            best->marks.push_back(m);
        }
    }
    // Runs of one line that a mark bridges (the dot of "0.15") are one.
    for (Run& r : runs) {
        for (const InkBlob& m : r.marks) {
            grow(r.box, m);
        }
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.box.x0 < b.box.x0; });
    std::vector<bool> gone(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        for (std::size_t j = i + 1; j < runs.size() && !gone[i]; ++j) {
            Run& a = runs[i];
            Run& b = runs[j];
            if (gone[j]) {
                continue;
            }
            const double h = std::max(a.height(), b.height());
            const double ratio = std::min(a.height(), b.height()) / h;
            const double gap = b.box.x0 - a.box.x1;
            const InkBlob& la = a.letters.back();
            const InkBlob& fb = b.letters.front();
            const bool stack = in_stack(la, letters) || in_stack(fb, letters);
            if (gap > MAX_GAP * h || gap < -0.3 * h || ratio < (stack ? STACK_SIZE_RATIO : SIZE_RATIO) ||
                std::abs(la.cy() - fb.cy()) > CENTRE_TOL * h ||
                divider_between(dividers, a.box.x1 - 1, b.box.x0 + 1, la, fb)) {
                continue;
            }
            a.letters.insert(a.letters.end(), b.letters.begin(), b.letters.end());
            a.marks.insert(a.marks.end(), b.marks.begin(), b.marks.end());
            grow(a.box, b.box);
            a.update();
            gone[j] = true;
        }
    }
    // A lone small letter inside another run's stretch (a comma between the digits
    // that the run joined round it) is that run's mark.
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const InkBlob& b = runs[k].letters.front();
        if (gone[k] || runs[k].letters.size() != 1 || b.height() >= LONE_MARK * letter_px) {
            continue;
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Run& r = runs[i];
            if (i != k && !gone[i] && r.letters.size() > 1 && b.cx() > r.box.x0 && b.cx() < r.box.x1 &&
                b.cy() > r.box.y0 - MARK_BAND * r.h && b.cy() < r.box.y1 + MARK_BAND * r.h) {
                r.marks.push_back(b);
                grow(r.box, b);
                if (marks_kept) {
                    // With the marks it took in (a degree ring after a broken zero).
                    for (const InkBlob& m : runs[k].marks) {
                        r.marks.push_back(m);
                        grow(r.box, m);
                    }
                }
                gone[k] = true;
                break;
            }
        }
    }
    std::vector<TextRun> out;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (gone[k]) {
            continue;
        }
        Run& r = runs[k];
        TextRun t;
        t.letter_px = r.height();
        t.box = r.box;
        t.blobs = r.letters;
        t.blobs.insert(t.blobs.end(), r.marks.begin(), r.marks.end());
        out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end(),
              [](const TextRun& a, const TextRun& b) { return a.box.y0 + a.box.y1 < b.box.y0 + b.box.y1; });
    return out;
}

} // namespace kestrona::ocr
