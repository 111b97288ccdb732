// Ink blobs, letter size and row direction, line erasing and turning of grey images.
#include "core/ocr/ink_image.h"

#include <algorithm>
#include <cmath>

namespace kestrona::ocr {
namespace {

constexpr double PI = 3.14159265358979323846;
// A letter joined to a long line is kept when the line is erased: the line's thin
// columns are at least this share of its length, the ink off its band at least this
// many squared line thicknesses and at most this many thicknesses long along it.
constexpr double JOINED_MIN_THIN_SHARE = 0.5;
constexpr double JOINED_LETTER_INK = 2.0;
constexpr double JOINED_LETTER_LENGTH = 8.0;
constexpr double JOINED_ARM_FILL = 0.5; // ink of a straight arm: at most this many thicknesses along it

// The comparison is strict, so a pixel exactly at INK_LEVEL counts as paper.
bool ink(const pdf::GrayImage& image, int x, int y) {
    return image.at(x, y) < INK_LEVEL;
}

// Calls run(line, start, end) for every run of ink along the rows (or, `columns`,
// down the columns) of the image; end is exclusive.
template <class Run> void for_each_ink_run(const pdf::GrayImage& image, bool columns, Run&& run) {
    const int lines = columns ? image.width : image.height;
    const int length = columns ? image.height : image.width;
    for (int i = 0; i < lines; ++i) {
        int start = -1;
        // k goes one step past the last pixel, where `on` is false, so a run that touches the
        // border is still closed. With length 5 and ink at 3 and 4, run(i, 3, 5) is called at k =
        // 5.
        for (int k = 0; k <= length; ++k) {
            // The range test comes first, which keeps ink() from reading past the end at k ==
            // length.
            const bool on = k < length && (columns ? ink(image, i, k) : ink(image, k, i));
            if (on && start < 0) {
                start = k;
            } else if (!on && start >= 0) {
                run(i, start, k);
                start = -1;
            }
        }
    }
}

// The blobs of the image; each ink pixel's blob index + 1 in `labels`.
std::vector<InkBlob> label_blobs(const pdf::GrayImage& image, std::vector<int>& labels) {
    std::vector<InkBlob> blobs;
    const int w = image.width;
    const int h = image.height;
    // Zero means paper or ink not reached yet, so the labels also serve as the visited marks of
    // the flood fill below.
    labels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<int> stack;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (labels[i] != 0 || !ink(image, x, y)) {
                continue;
            }
            const int id = static_cast<int>(blobs.size()) + 1;
            // The pixel count starts at 0 because the seed is counted when it is popped, like the
            // pixels that follow it.
            InkBlob blob{x, y, x + 1, y + 1, 0};
            // Labels are set when a pixel is pushed, not when it is popped. That way a pixel
            // enters the stack once and is counted once, however many neighbours reach it.
            labels[i] = id;
            stack.assign(1, static_cast<int>(i));
            while (!stack.empty()) {
                const int k = stack.back();
                stack.pop_back();
                const int px = k % w;
                const int py = k / w;
                ++blob.pixels;
                blob.x0 = std::min(blob.x0, px);
                blob.y0 = std::min(blob.y0, py);
                blob.x1 = std::max(blob.x1, px + 1);
                blob.y1 = std::max(blob.y1, py + 1);
                // All eight neighbours are tried, so strokes that touch only at a corner form one
                // blob. The centre pixel is skipped because it already has its label.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                            continue;
                        }
                        const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                        if (labels[j] == 0 && ink(image, nx, ny)) {
                            labels[j] = id;
                            stack.push_back(static_cast<int>(j));
                        }
                    }
                }
            }
            // The blob is stored once its fill is done, at index id - 1; erase_line_blobs relies
            // on this match between labels and blobs.
            blobs.push_back(blob);
        }
    }
    return blobs;
}

// The pixels of a line blob (`pixels`, indices into the image) that a letter joined
// to the line holds: those off the band of the line fitted through the blob's thin
// columns (rows, for a blob taller than wide). None when that ink is too little for a
// letter or is spread along the line (a bent line's ends).
std::vector<std::size_t> joined_letter_pixels(const pdf::GrayImage& image, const InkBlob& b,
                                              const std::vector<std::size_t>& pixels, int max_thickness) {
    // The line is followed along the longer side of its box, so that it can be fitted as one
    // position across for each step along, even when it is nearly upright.
    const bool wide = b.width() >= b.height();
    const int from = wide ? b.x0 : b.y0;
    const int length = wide ? b.width() : b.height();
    auto along = [&](std::size_t i) { return static_cast<int>(wide ? i % image.width : i / image.width); };
    auto across = [&](std::size_t i) {
        return static_cast<double>(wide ? i / image.width : i % image.width);
    };
    // For each step along the line: how many of the blob's pixels lie there, and the sum of their
    // positions across. Sum over count is the middle of the ink at that step.
    std::vector<int> count(static_cast<std::size_t>(length), 0);
    std::vector<double> sum(static_cast<std::size_t>(length), 0.0);
    for (std::size_t i : pixels) {
        const auto k = static_cast<std::size_t>(along(i) - from);
        ++count[k];
        sum[k] += across(i);
    }
    // A slanted line's columns hold more of its ink than its thickness.
    const double limit = max_thickness * std::hypot(b.width(), b.height()) / std::max(1, length);
    // Running sums of a least-squares fit v = offset + slope * k through those middles.
    double n = 0.0, su = 0.0, sv = 0.0, suu = 0.0, suv = 0.0;
    std::vector<int> thin;
    for (int k = 0; k < length; ++k) {
        // Columns where a letter meets the line hold more ink than the limit and are left out, so
        // the letter does not pull the fit towards itself. For a box 40 by 30 and a max_thickness
        // of 4 the limit is 4 * 50 / 40 = 5 pixels.
        if (count[k] > 0 && count[k] <= limit) {
            thin.push_back(count[k]);
            const double v = sum[k] / count[k];
            n += 1.0;
            su += k;
            sv += v;
            suu += static_cast<double>(k) * k;
            suv += k * v;
        }
    }
    // The spread is zero when fewer than two columns are thin, and the slope below divides by it.
    // An empty result makes erase_line_blobs erase the whole blob.
    const double spread = n * suu - su * su;
    if (n < JOINED_MIN_THIN_SHARE * length || !(spread > 0.0)) {
        return {};
    }
    const double slope = (n * suv - su * sv) / spread;
    const double offset = (sv - slope * su) / n;
    // The band as thick as the line's own columns (their median), a pixel more each side.
    std::nth_element(thin.begin(), thin.begin() + static_cast<std::ptrdiff_t>(thin.size() / 2), thin.end());
    // Half the band's thickness: a median of 3 pixels gives 1.5 + 1 = 2.5 on either side of the
    // fitted line.
    const double half = thin[thin.size() / 2] / 2.0 + 1.0;
    // The ink off the band; of it, the largest 8-connected piece (the letter: the
    // line's own frayed edges and ends are crumbs).
    const int bw = b.width();
    const int bh = b.height();
    // Marks over the blob's own box: 0 is on the band or not of this blob, 1 is off the band and
    // not yet taken, 2 is already in a piece.
    std::vector<unsigned char> is_off(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
    // Turns an index into the image into an index into the blob's box.
    auto local = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<int>(i / image.width) - b.y0) * bw +
               static_cast<std::size_t>(static_cast<int>(i % image.width) - b.x0);
    };
    for (std::size_t i : pixels) {
        // The distance is measured straight across, not at right angles to the line, which matches
        // how the column thicknesses were counted.
        if (std::abs(across(i) - (offset + slope * (along(i) - from))) > half) {
            is_off[local(i)] = 1;
        }
    }
    std::vector<std::size_t> off;
    std::vector<std::size_t> piece;
    std::vector<std::size_t> todo;
    for (std::size_t start = 0; start < is_off.size(); ++start) {
        if (is_off[start] != 1) {
            continue;
        }
        piece.clear();
        is_off[start] = 2;
        todo.assign(1, start);
        while (!todo.empty()) {
            const std::size_t j = todo.back();
            todo.pop_back();
            const int x = static_cast<int>(j % bw);
            const int y = static_cast<int>(j / bw);
            // Pieces hold indices into the whole image, so the caller can use them on image.pixels
            // directly.
            piece.push_back(static_cast<std::size_t>(b.y0 + y) * image.width +
                            static_cast<std::size_t>(b.x0 + x));
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    const std::size_t next = static_cast<std::size_t>(ny) * bw + static_cast<std::size_t>(nx);
                    // The range tests must stay ahead of is_off[next]: for a neighbour outside the
                    // box, next is no valid index.
                    if (nx >= 0 && ny >= 0 && nx < bw && ny < bh && is_off[next] == 1) {
                        is_off[next] = 2;
                        todo.push_back(next);
                    }
                }
            }
        }
        // Of two pieces of equal size the first found stays. The swap leaves the former best in
        // `piece`, which is cleared before its next use.
        if (piece.size() > off.size()) {
            off.swap(piece);
        }
    }
    // The extent of the piece along the line (lo, hi) and across it (near, far), both ends
    // inclusive, hence the + 1.0 in the span.
    int lo = length, hi = -1;
    double near = 1e9, far = -1e9;
    for (std::size_t i : off) {
        lo = std::min(lo, along(i) - from);
        hi = std::max(hi, along(i) - from);
        near = std::min(near, across(i));
        far = std::max(far, across(i));
    }
    // A letter's ink: enough of it, short along the line, and no thin straight arm
    // of a bent line (its pixels fill more than a thin band across its box).
    const double t = max_thickness;
    // The diagonal of the piece's box. With no pixels near and far still hold their start values,
    // so the span is set to 0 instead.
    const double span = off.empty() ? 0.0 : std::hypot(hi - lo + 1.0, far - near + 1.0);
    const double n_off = static_cast<double>(off.size());
    // With t = 3 a letter needs at least 18 pixels, hi - lo of at most 24, and more than 1.5
    // pixels per pixel of its diagonal. A piece with a diagonal of 20 therefore needs more than
    // 30.
    if (n_off < JOINED_LETTER_INK * t * t || hi - lo > JOINED_LETTER_LENGTH * t ||
        n_off <= JOINED_ARM_FILL * t * span) {
        return {};
    }
    return off;
}

} // namespace

std::vector<InkBlob> ink_blobs(const pdf::GrayImage& image) {
    std::vector<int> labels;
    return label_blobs(image, labels);
}

void erase_line_blobs(pdf::GrayImage& image, int min_length, int max_thickness, bool keep_joined_letters) {
    std::vector<int> labels;
    const std::vector<InkBlob> blobs = label_blobs(image, labels);
    // Indexed by label. Entry 0 stands for paper and stays 0, so the loops below can look up any
    // label without a separate test.
    std::vector<unsigned char> erase(blobs.size() + 1, 0);
    for (std::size_t k = 0; k < blobs.size(); ++k) {
        const InkBlob& b = blobs[k];
        // A slanted line's box is wide and tall; its pixels still fill a thin band.
        const double thickness = b.pixels / std::max(1.0, std::hypot(b.width(), b.height()));
        // The longer side must exceed min_length, while a thickness equal to max_thickness still
        // counts as a line. A box 400 by 300 with 1500 pixels has a diagonal of 500 and a
        // thickness of 3.
        erase[k + 1] = std::max(b.width(), b.height()) > min_length && thickness <= max_thickness ? 1 : 0;
    }
    std::vector<std::size_t> kept;
    if (keep_joined_letters) {
        // One pass over the labels gathers the pixels of all the line blobs, which saves searching
        // the image again for each line.
        std::vector<std::vector<std::size_t>> line_pixels(blobs.size() + 1);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (erase[static_cast<std::size_t>(labels[i])]) {
                line_pixels[static_cast<std::size_t>(labels[i])].push_back(i);
            }
        }
        for (std::size_t k = 0; k < blobs.size(); ++k) {
            if (erase[k + 1]) {
                const std::vector<std::size_t> own =
                    joined_letter_pixels(image, blobs[k], line_pixels[k + 1], max_thickness);
                kept.insert(kept.end(), own.begin(), own.end());
            }
        }
    }
    // The grey values are saved before the wipe, since a joined letter has the same label as its
    // line and is wiped with it. Writing them back afterwards restores the letter's own shades.
    std::vector<unsigned char> keep_value;
    for (std::size_t i : kept) {
        keep_value.push_back(image.pixels[i]);
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Only labelled pixels turn white; pixels at INK_LEVEL or lighter beside a line keep their
        // grey.
        if (erase[static_cast<std::size_t>(labels[i])]) {
            image.pixels[i] = 255;
        }
    }
    for (std::size_t j = 0; j < kept.size(); ++j) {
        image.pixels[kept[j]] = keep_value[j];
    }
}

// The list must hold at least one blob, because front() is taken without a test.
InkBlob blob_hull(const std::vector<InkBlob>& blobs) {
    InkBlob all = blobs.front();
    // The first blob is met again in the loop, so its pixels are cleared here to avoid counting
    // them twice.
    all.pixels = 0;
    for (const InkBlob& b : blobs) {
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
        all.pixels += b.pixels;
    }
    return all;
}

std::vector<InkBlob> letter_blobs(const std::vector<InkBlob>& blobs, const pdf::GrayImage& image) {
    std::vector<InkBlob> out;
    for (const InkBlob& b : blobs) {
        const int longer = std::max(b.width(), b.height());
        const int shorter = std::min(b.width(), b.height());
        // A 3 by 3 dot is dropped, while a dash 4 wide and 2 tall with 8 pixels stays.
        if (longer < 4 || b.pixels < 6) {
            continue; // specks
        }
        // The limit itself is allowed: 40 by 5 stays, 41 by 5 goes.
        if (longer > 8 * std::max(shorter, 1)) {
            continue; // a thin straight line
        }
        // Both sides must reach nine tenths of the image, so a letter that fills only its height
        // is kept. In an image of 100 by 50 the limits are 90 and 45.
        if (b.width() >= image.width * 9 / 10 && b.height() >= image.height * 9 / 10) {
            continue; // a frame round the whole box
        }
        out.push_back(b);
    }
    return out;
}

double letter_height_px(const std::vector<InkBlob>& letters) {
    std::vector<int> heights;
    for (const InkBlob& b : letters) {
        heights.push_back(b.height());
    }
    // Callers get 0.0 when there are no letters, so they must test for it before dividing by the
    // height.
    if (heights.empty()) {
        return 0.0;
    }
    // The index two thirds up is below the size for any list that is not empty. Heights 2, 3, 20,
    // 20, 21, 30 give index 4, which is 21.
    std::sort(heights.begin(), heights.end());
    // The upper median: dots, minus signs and commas are many and small.
    return heights[(heights.size() * 2) / 3];
}

double letter_row_angle(const std::vector<InkBlob>& letters) {
    if (letters.empty()) {
        return 0.0;
    }
    // One letter has no row to fit, so its shape decides: 10 wide and 16 tall is over the limit of
    // 15 and gives 90 degrees, 15 tall gives 0.
    if (letters.size() == 1) {
        return letters.front().height() > letters.front().width() * 3 / 2 ? 90.0 : 0.0;
    }
    // Letters weigh by the area of their boxes, so small marks above or below the row hardly tilt
    // it. Boxes from ink_blobs are at least one pixel each way, which keeps sw above zero for the
    // division.
    double sw = 0.0, mx = 0.0, my = 0.0;
    for (const InkBlob& b : letters) {
        const double wt = b.width() * b.height();
        sw += wt;
        mx += wt * b.cx();
        my += wt * b.cy();
    }
    mx /= sw;
    my /= sw;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const InkBlob& b : letters) {
        const double wt = b.width() * b.height();
        sxx += wt * (b.cx() - mx) * (b.cx() - mx);
        syy += wt * (b.cy() - my) * (b.cy() - my);
        sxy += wt * (b.cx() - mx) * (b.cy() - my);
    }
    // The main axis of the weighted centres, from -90 to 90 degrees. As y points down, a row
    // falling to the right is positive: equal letters at (0, 0) and (10, 10) give 45, and at (0,
    // 10) and (10, 0) give -45, returned as 135.
    double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy) * 180.0 / PI;
    if (angle < 0.0) {
        angle += 180.0;
    }
    // A tiny negative angle plus 180 can round to exactly 180, which is the same direction as 0;
    // the result stays in [0, 180).
    return angle >= 180.0 ? 0.0 : angle;
}

void erase_long_runs(pdf::GrayImage& image, int max_run) {
    if (max_run <= 0) {
        return;
    }
    const int w = image.width;
    // Runs in both directions are marked before anything is erased. Wiping the rows first would
    // cut a long column where a row crosses it, and its pieces could then pass as short.
    std::vector<unsigned char> wipe(image.pixels.size(), 0);
    for_each_ink_run(image, false, [&](int y, int start, int end) {
        if (end - start > max_run) {
            std::fill_n(wipe.begin() + static_cast<std::ptrdiff_t>(y) * w + start, end - start, 1);
        }
    });
    for_each_ink_run(image, true, [&](int x, int start, int end) {
        // The length test does not change within the loop; for a run of max_run or less the body
        // is not entered at all.
        for (int k = start; end - start > max_run && k < end; ++k) {
            wipe[static_cast<std::size_t>(k) * w + x] = 1;
        }
    });
    for (std::size_t i = 0; i < wipe.size(); ++i) {
        if (wipe[i]) {
            image.pixels[i] = 255;
        }
    }
}

void erase_line(pdf::GrayImage& image, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    const double half = width / 2.0;
    // The box round the line is widened by half its width and clipped to the image, so a line
    // wholly outside gives an empty loop.
    const int bx0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - half)));
    const int by0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - half)));
    const int bx1 = std::min(image.width - 1, static_cast<int>(std::ceil(std::max(x0, x1) + half)));
    const int by1 = std::min(image.height - 1, static_cast<int>(std::ceil(std::max(y0, y1) + half)));
    for (int y = by0; y <= by1; ++y) {
        for (int x = bx0; x <= bx1; ++x) {
            // Distances are taken from the pixel's centre, hence the half pixel.
            const double px = x + 0.5 - x0;
            const double py = y + 0.5 - y0;
            // t is the nearest point of the line as a share of its length. Clamping it gives round
            // ends, and a line of no length becomes a disc. For (0, 0) to (10, 0) and width 4,
            // pixel (11, 0) has t = 1 and a squared distance of 1.5² + 0.5² = 2.5, within 4, so it
            // is erased.
            const double t = len2 > 0.0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            if (ex * ex + ey * ey <= half * half) {
                image.at(x, y) = 255;
            }
        }
    }
}

void stretch_contrast(pdf::GrayImage& image) {
    if (image.pixels.empty()) {
        return;
    }
    const int darkest = *std::min_element(image.pixels.begin(), image.pixels.end());
    // A nearly white image is left alone, as a large gain would turn faint noise into ink; one
    // that already reaches black needs no stretch.
    if (darkest >= 250 || darkest == 0) {
        return;
    }
    // Maps the darkest value to 0 and scales the rest up. With a darkest value of 55 the gain is
    // 1.275, and 155 becomes 127 after the fraction is cut off.
    const double gain = 255.0 / (255.0 - darkest);
    for (std::uint8_t& p : image.pixels) {
        p = static_cast<std::uint8_t>(std::clamp((p - darkest) * gain, 0.0, 255.0));
    }
}

double stroke_width_px(const pdf::GrayImage& image) {
    // A stroke w wide and L long has w * L pixels, 2 * L of them on its edge.
    long area = 0;
    long edge = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!ink(image, x, y)) {
                continue;
            }
            ++area;
            // Ink on the image's border counts as edge; the border tests also come first so that
            // no neighbour outside is read.
            const bool inner = x > 0 && y > 0 && x + 1 < image.width && y + 1 < image.height &&
                               ink(image, x - 1, y) && ink(image, x + 1, y) && ink(image, x, y - 1) &&
                               ink(image, x, y + 1);
            if (!inner) {
                ++edge;
            }
        }
    }
    // A stroke 3 by 20 has 60 pixels, 42 of them edge, and gives about 2.9. The result is 0
    // without ink and otherwise at least 2, since even a stroke one pixel wide is all edge.
    return edge == 0 ? 0.0 : 2.0 * static_cast<double>(area) / static_cast<double>(edge);
}

void thicken_strokes(pdf::GrayImage& image, int grow) {
    if (grow <= 0 || image.pixels.empty()) {
        return;
    }
    const int w = image.width;
    const int h = image.height;
    // An odd growth is split unevenly: 3 gives 1 before and 2 after, so each dark pixel spreads
    // two to the left and up, one to the right and down.
    const int before = grow / 2;
    const int after = grow - before;
    // The first pass writes to its own buffer; in place, a darkened pixel would spread again at
    // the next step. Row minimum and then column minimum together give the minimum over a square
    // of grow + 1 pixels a side.
    std::vector<std::uint8_t> row(image.pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 255;
            for (int k = std::max(0, x - before); k <= std::min(w - 1, x + after); ++k) {
                v = std::min(v, image.at(k, y));
            }
            row[static_cast<std::size_t>(y) * w + x] = v;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t v = 255;
            for (int k = std::max(0, y - before); k <= std::min(h - 1, y + after); ++k) {
                v = std::min(v, row[static_cast<std::size_t>(k) * w + x]);
            }
            image.at(x, y) = v;
        }
    }
}

pdf::GrayImage scaled_image(const pdf::GrayImage& image, double factor) {
    pdf::GrayImage out;
    out.box = image.box;
    // The scale grows with the pixel count while the box stays, so the two still agree. The factor
    // must be above zero, as it is divided by below.
    out.scale = image.scale * factor;
    out.width = std::max(1, static_cast<int>(std::lround(image.width * factor)));
    out.height = std::max(1, static_cast<int>(std::lround(image.height * factor)));
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 255);
    // An empty source leaves the white image as it is; the clamps below need at least one row and
    // column.
    if (image.width <= 0 || image.height <= 0) {
        return out;
    }
    for (int y = 0; y < out.height; ++y) {
        // Lines up pixel centres rather than corners: at factor 2, rows 0, 1 and 2 read from -0.25
        // (clamped to 0), 0.25 and 0.75.
        const double sy = std::clamp((y + 0.5) / factor - 0.5, 0.0, image.height - 1.0);
        const int y0 = static_cast<int>(sy);
        // On the last row both samples are the same row, so nothing past the image is read.
        const int y1 = std::min(y0 + 1, image.height - 1);
        const double fy = sy - y0;
        for (int x = 0; x < out.width; ++x) {
            const double sx = std::clamp((x + 0.5) / factor - 0.5, 0.0, image.width - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, image.width - 1);
            const double fx = sx - x0;
            // Blends along x in the two rows first; the line that writes the pixel then blends the
            // two results along y.
            const double top = image.at(x0, y0) * (1 - fx) + image.at(x1, y0) * fx;
            const double bottom = image.at(x0, y1) * (1 - fx) + image.at(x1, y1) * fx;
            out.at(x, y) = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
        }
    }
    return out;
}

void TurnedImage::source_point(double x, double y, double& sx, double& sy) const {
    // The inverse of the turn: it rotates by -degrees about the centre of the turned image and
    // then moves to the centre of the source.
    const double r = -degrees * PI / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const double ux = x - dst_cx;
    const double uy = y - dst_cy;
    sx = src_cx + c * ux - s * uy;
    sy = src_cy + s * ux + c * uy;
}

TurnedImage turn_image(const pdf::GrayImage& image, double degrees, int margin) {
    TurnedImage out;
    out.degrees = degrees;
    const double r = degrees * PI / 180.0;
    const double c = std::abs(std::cos(r));
    const double s = std::abs(std::sin(r));
    // The smallest box round the turned image plus the margin on each side; absolute sine and
    // cosine make it hold for any angle. At 0 degrees an image of 100 by 50 with margin 5 becomes
    // 110 by 60.
    const int w = static_cast<int>(std::ceil(image.width * c + image.height * s)) + 2 * margin;
    const int h = static_cast<int>(std::ceil(image.width * s + image.height * c)) + 2 * margin;
    out.src_cx = image.width / 2.0;
    out.src_cy = image.height / 2.0;
    out.dst_cx = w / 2.0;
    out.dst_cy = h / 2.0;
    out.image.width = w;
    out.image.height = h;
    // Turning does not resize, so the scale is kept; the box is still that of the image before the
    // turn.
    out.image.scale = image.scale;
    out.image.box = image.box;
    out.image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 255);
    // The loop runs over the turned image and fetches from the source, so no target pixel is
    // missed, as could happen when moving source pixels forward. With y down, positive degrees
    // turn clockwise, so turning by minus letter_row_angle brings a row level.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sx = 0.0, sy = 0.0;
            out.source_point(x + 0.5, y + 0.5, sx, sy);
            // floor is needed because a plain cast rounds towards zero: -0.5 would become column 0
            // and smear the border outwards.
            const int ix = static_cast<int>(std::floor(sx));
            const int iy = static_cast<int>(std::floor(sy));
            // Points outside the source keep the white they were filled with.
            if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height) {
                out.image.at(x, y) = image.at(ix, iy);
            }
        }
    }
    return out;
}

} // namespace kestrona::ocr
