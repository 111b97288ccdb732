// Frames found from the long straight ink runs of an image.
#include "core/ocr/image_frames.h"

#include <algorithm>
#include <cmath>

namespace kestrona::ocr {
namespace {

constexpr int INK = 128;
constexpr double MIN_LENGTH = 3.0;  // a frame's line is at least this many letter heights long
constexpr double MIN_HEIGHT = 1.1;  // a frame is this many letter heights tall at least
constexpr double MAX_HEIGHT = 3.5;  // and at most
constexpr double END_TOL = 0.3;     // its lines end within this many letter heights of each other
constexpr double UPRIGHT_INK = 0.9; // an upright's column is inked over this share of the frame's inside

struct Line {
    int y0 = 0, y1 = 0; // rows, inclusive
    int x0 = 0, x1 = 0; // columns, x1 exclusive
    double mid() const { return (y0 + y1) / 2.0; }
};

bool ink(const pdf::GrayImage& image, int x, int y) {
    return image.at(x, y) < INK;
}

// The horizontal ink runs at least `min_length` long, rows of one line joined.
std::vector<Line> long_lines(const pdf::GrayImage& image, int min_length) {
    std::vector<Line> lines;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width;) {
            if (!ink(image, x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width && ink(image, x, y)) {
                ++x;
            }
            if (x - start < min_length) {
                continue;
            }
            bool joined = false;
            for (Line& l : lines) {
                const int overlap = std::min(l.x1, x) - std::max(l.x0, start);
                if (l.y1 == y - 1 && overlap >= 0.9 * std::min(l.x1 - l.x0, x - start)) {
                    l.y1 = y;
                    l.x0 = std::min(l.x0, start);
                    l.x1 = std::max(l.x1, x);
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                lines.push_back({y, y, start, x});
            }
        }
    }
    return lines;
}

// The middles of the uprights between the two lines, left to right.
std::vector<double> uprights(const pdf::GrayImage& image, const Line& top, const Line& bottom) {
    const int from = top.y1 + 1, to = bottom.y0; // the inside, rows [from, to)
    std::vector<double> out;
    if (to <= from) {
        return out;
    }
    const int x0 = std::max(0, std::min(top.x0, bottom.x0) - 1);
    const int x1 = std::min(image.width, std::max(top.x1, bottom.x1) + 1);
    int run_start = -1;
    for (int x = x0; x <= x1; ++x) {
        int inked = 0;
        if (x < x1) {
            for (int y = from; y < to; ++y) {
                inked += ink(image, x, y) ? 1 : 0;
            }
        }
        const bool upright = x < x1 && inked >= UPRIGHT_INK * (to - from);
        if (upright && run_start < 0) {
            run_start = x;
        } else if (!upright && run_start >= 0) {
            out.push_back((run_start + x - 1) / 2.0);
            run_start = -1;
        }
    }
    return out;
}

} // namespace

std::vector<ImageFrame> image_frames(const pdf::GrayImage& image, double letter_px) {
    std::vector<ImageFrame> frames;
    if (!(letter_px > 0.0) || image.width <= 0 || image.height <= 0) {
        return frames;
    }
    const std::vector<Line> lines = long_lines(image, static_cast<int>(MIN_LENGTH * letter_px));
    const double tol = std::max(2.0, END_TOL * letter_px);
    for (const Line& top : lines) {
        for (const Line& bottom : lines) {
            const double height = bottom.mid() - top.mid();
            if (height < MIN_HEIGHT * letter_px || height > MAX_HEIGHT * letter_px ||
                std::abs(top.x0 - bottom.x0) > tol || std::abs(top.x1 - bottom.x1) > tol) {
                continue;
            }
            const std::vector<double> ups = uprights(image, top, bottom);
            if (ups.size() < 3 || std::abs(ups.front() - std::min(top.x0, bottom.x0)) > tol ||
                std::abs(ups.back() - std::max(top.x1, bottom.x1)) > tol) {
                continue;
            }
            ImageFrame f;
            f.x0 = ups.front();
            f.x1 = ups.back();
            f.top = top.mid();
            f.bottom = bottom.mid();
            f.dividers.assign(ups.begin() + 1, ups.end() - 1);
            frames.push_back(std::move(f));
        }
    }
    return frames;
}

namespace {

constexpr double ROUND = 1.25;     // a ring is at most this much wider than tall or taller than wide
constexpr double CENTRE_TOL = 0.1; // the rings' centres within this share of the outer's width
constexpr double INNER_MIN = 0.3;  // the inner ring's width as a share of the outer's
constexpr double INNER_MAX = 0.8;
constexpr double RING_FILL = 0.65; // a ring's ink fills less than this share of its box
constexpr double SPECK = 0.15;     // blobs smaller than this share of the outer's width are specks

bool ring(const InkBlob& b, const pdf::GrayImage& image) {
    const double w = b.width(), h = b.height();
    const int cx = static_cast<int>(b.cx()), cy = static_cast<int>(b.cy());
    return w > 0 && h > 0 && w <= ROUND * h && h <= ROUND * w && b.pixels < RING_FILL * w * h && cx >= 0 &&
           cy >= 0 && cx < image.width && cy < image.height && !ink(image, cx, cy);
}

} // namespace

bool is_concentric_rings(const std::vector<InkBlob>& blobs, const pdf::GrayImage& image) {
    if (blobs.empty()) {
        return false;
    }
    const InkBlob outer =
        *std::max_element(blobs.begin(), blobs.end(), [](const InkBlob& a, const InkBlob& b) {
            return a.width() * a.height() < b.width() * b.height();
        });
    std::vector<InkBlob> rest;
    for (const InkBlob& b : blobs) {
        if (std::max(b.width(), b.height()) >= SPECK * outer.width() &&
            !(b.x0 == outer.x0 && b.y0 == outer.y0 && b.x1 == outer.x1 && b.y1 == outer.y1)) {
            rest.push_back(b);
        }
    }
    if (rest.size() != 1) {
        return false;
    }
    const InkBlob& inner = rest.front();
    const double ratio = double(inner.width()) / outer.width();
    return ring(outer, image) && ring(inner, image) && ratio >= INNER_MIN && ratio <= INNER_MAX &&
           std::abs(inner.cx() - outer.cx()) <= CENTRE_TOL * outer.width() &&
           std::abs(inner.cy() - outer.cy()) <= CENTRE_TOL * outer.width();
}

} // namespace kestrona::ocr
