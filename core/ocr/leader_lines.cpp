// Straight thin lines at any slant from the ink along them.
#include "core/ocr/leader_lines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double COARSE_STEP_DEG = 0.5;
constexpr double FINE_STEP_DEG = 0.05;
constexpr int MAX_GAP = 2;              // pixels without ink a stretch bridges
constexpr double BAND_FILL = 0.7;       // a band holds this share of a line's length in ink first
constexpr double KEEP_LENGTH = 0.9;     // a finer angle keeps this share of the coarse stretch
constexpr double THICK_SIDES = 0.5;     // ink on both sides along this share of it: a thick stroke
constexpr double MAX_REFINE_DEG = 2.0;  // the bare line's own axis moves the direction this far at most
constexpr int BESIDE_ROWS = 2;          // ink this close beside the band is a letter on the line
constexpr double MIN_BARE = 0.25;       // the bare line gives the direction with this share of the ink
constexpr std::size_t MAX_INK = 400000; // ink pixels looked at, at most

struct Pixel {
    float x;
    float y;
};

// One direction's best stretch: its band's first row, its ends along the line
// and the ink it holds.
struct Stretch {
    double angle = 0.0;
    int row = 0;
    int t0 = 0;
    int t1 = -1;
    int ink = 0;
    int length() const { return t1 - t0 + 1; }
};

// Rows (offsets across the line) and columns (positions along it) of the pixels
// turned to `angle`, as whole bins from the smallest.
struct Projection {
    double angle = 0.0;
    double dx = 1.0, dy = 0.0; // along
    double nx = 0.0, ny = 1.0; // across
    double r_min = 0.0, t_min = 0.0;
    int rows = 0, cols = 0;

    Projection(double a, int width, int height) : angle(a) {
        const double rad = a * PI / 180.0;
        dx = std::cos(rad);
        dy = std::sin(rad);
        nx = -dy;
        ny = dx;
        const double corners[4][2] = {
            {0.0, 0.0}, {double(width), 0.0}, {0.0, double(height)}, {double(width), double(height)}};
        double r_max = -1e18, t_max = -1e18;
        r_min = t_min = 1e18;
        for (const auto& c : corners) {
            const double r = c[0] * nx + c[1] * ny, t = c[0] * dx + c[1] * dy;
            r_min = std::min(r_min, r);
            r_max = std::max(r_max, r);
            t_min = std::min(t_min, t);
            t_max = std::max(t_max, t);
        }
        rows = static_cast<int>(std::ceil(r_max - r_min)) + 1;
        cols = static_cast<int>(std::ceil(t_max - t_min)) + 1;
    }
    int row(const Pixel& p) const { return static_cast<int>(p.x * nx + p.y * ny - r_min); }
    int col(const Pixel& p) const { return static_cast<int>(p.x * dx + p.y * dy - t_min); }
};

// The longest stretch of columns with ink, gaps of MAX_GAP at most, in `marks`.
void longest_run(const std::vector<int>& marks, int stamp, int& t0, int& t1, int& ink) {
    t0 = 0;
    t1 = -1;
    ink = 0;
    int start = -1, last = -1, count = 0;
    for (int t = 0; t < static_cast<int>(marks.size()); ++t) {
        if (marks[t] != stamp) {
            continue;
        }
        if (start < 0 || t - last > MAX_GAP + 1) {
            start = t;
            count = 0;
        }
        last = t;
        ++count;
        if (last - start > t1 - t0) {
            t0 = start;
            t1 = last;
            ink = count;
        }
    }
}

// The longest stretch of ink in any band `band` rows thick at `angle`: among
// the bands holding at least `min_ink` pixels.
Stretch best_at(const std::vector<Pixel>& ink, const Projection& p, int band, double min_ink,
                std::vector<int>& marks, int& stamp) {
    std::vector<int> per_row(static_cast<std::size_t>(p.rows) + 1, 0);
    std::vector<int> rows(ink.size());
    for (std::size_t i = 0; i < ink.size(); ++i) {
        rows[i] = std::clamp(p.row(ink[i]), 0, p.rows - 1);
        ++per_row[static_cast<std::size_t>(rows[i]) + 1];
    }
    std::vector<int> first(per_row.size(), 0); // counting sort by row
    for (std::size_t r = 1; r < per_row.size(); ++r) {
        first[r] = first[r - 1] + per_row[r];
    }
    std::vector<int> order(ink.size());
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < ink.size(); ++i) {
            order[static_cast<std::size_t>(fill[static_cast<std::size_t>(rows[i])]++)] = static_cast<int>(i);
        }
    }
    Stretch best;
    best.angle = p.angle;
    marks.assign(static_cast<std::size_t>(p.cols), 0);
    stamp = 0;
    for (int r = 0; r + band <= p.rows; ++r) {
        const int from = first[static_cast<std::size_t>(r)];
        const int to = first[static_cast<std::size_t>(r + band)];
        if (to - from < min_ink) {
            continue;
        }
        ++stamp;
        for (int k = from; k < to; ++k) {
            marks[static_cast<std::size_t>(std::clamp(
                p.col(ink[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]), 0, p.cols - 1))] =
                stamp;
        }
        Stretch s;
        s.angle = p.angle;
        s.row = r;
        longest_run(marks, stamp, s.t0, s.t1, s.ink);
        if (s.length() > best.length() || (s.length() == best.length() && s.ink > best.ink)) {
            best = s;
        }
    }
    return best;
}

bool ink_at(const pdf::GrayImage& image, double x, double y) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    return ix >= 0 && iy >= 0 && ix < image.width && iy < image.height && image.at(ix, iy) < INK_LEVEL;
}

// The stretch as a line on the image: the mean offset of its pixels across it,
// their spread as its thickness. False when ink lies on both sides of it along
// most of its length (the inside of a thick stroke or a filled area).
bool stretch_line(const pdf::GrayImage& image, const std::vector<Pixel>& ink, const Stretch& s, int band,
                  InkLine& out) {
    double angle = s.angle;
    const Projection coarse(s.angle, image.width, image.height);
    // Where a letter stands on the line, ink lies beside the band: those columns
    // would lean the line's direction towards the letters.
    std::vector<char> beside(static_cast<std::size_t>(s.length()), 0);
    for (const Pixel& px : ink) {
        const int r = coarse.row(px);
        const int t = coarse.col(px);
        const bool near =
            (r >= s.row - BESIDE_ROWS && r < s.row) || (r >= s.row + band && r < s.row + band + BESIDE_ROWS);
        if (near && t >= s.t0 && t <= s.t1) {
            beside[static_cast<std::size_t>(t - s.t0)] = 1;
        }
    }
    std::vector<Pixel> own, bare;
    for (const Pixel& px : ink) {
        const int r = coarse.row(px);
        const int t = coarse.col(px);
        if (r >= s.row && r < s.row + band && t >= s.t0 && t <= s.t1) {
            own.push_back(px);
            if (!beside[static_cast<std::size_t>(t - s.t0)]) {
                bare.push_back(px);
            }
        }
    }
    if (own.empty()) {
        return false;
    }
    // The direction refined as the principal axis of the bare line's ink (a band
    // holds about as much of it over a range of angles), kept near the search's.
    const std::vector<Pixel>& fit =
        static_cast<double>(bare.size()) >= MIN_BARE * static_cast<double>(own.size()) ? bare : own;
    double mx = 0.0, my = 0.0;
    for (const Pixel& px : fit) {
        mx += px.x;
        my += px.y;
    }
    mx /= static_cast<double>(fit.size());
    my /= static_cast<double>(fit.size());
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const Pixel& px : fit) {
        sxx += (px.x - mx) * (px.x - mx);
        syy += (px.y - my) * (px.y - my);
        sxy += (px.x - mx) * (px.y - my);
    }
    const double axis = 0.5 * std::atan2(2.0 * sxy, sxx - syy) * 180.0 / PI;
    const double off = std::remainder(axis - s.angle, 180.0);
    angle = std::abs(off) <= MAX_REFINE_DEG ? s.angle + off : s.angle;
    const Projection p(angle, image.width, image.height);
    double lo = 1e18, hi = -1e18, t_lo = 1e18, t_hi = -1e18;
    for (const Pixel& px : own) {
        t_lo = std::min(t_lo, px.x * p.dx + px.y * p.dy);
        t_hi = std::max(t_hi, px.x * p.dx + px.y * p.dy);
    }
    for (const Pixel& px : fit) {
        lo = std::min(lo, px.x * p.nx + px.y * p.ny);
        hi = std::max(hi, px.x * p.nx + px.y * p.ny);
    }
    const double rc = mx * p.nx + my * p.ny;
    const double ta = t_lo - 0.5, tb = t_hi + 0.5;
    out.angle = std::fmod(angle + 360.0, 180.0);
    out.x0 = ta * p.dx + rc * p.nx;
    out.y0 = ta * p.dy + rc * p.ny;
    out.x1 = tb * p.dx + rc * p.nx;
    out.y1 = tb * p.dy + rc * p.ny;
    out.thickness = std::max(1.0, hi - lo + 1.0);
    const double side = out.thickness / 2.0 + 1.5;
    int both = 0, samples = 0;
    for (double t = ta; t <= tb; t += 1.0) {
        const double cx = t * p.dx + rc * p.nx, cy = t * p.dy + rc * p.ny;
        const bool a = ink_at(image, cx + side * p.nx, cy + side * p.ny);
        const bool b = ink_at(image, cx - side * p.nx, cy - side * p.ny);
        both += a && b ? 1 : 0;
        ++samples;
    }
    return samples > 0 && both <= THICK_SIDES * samples;
}

} // namespace

double InkLine::length() const {
    return std::hypot(x1 - x0, y1 - y0);
}

std::vector<InkLine> ink_lines(const pdf::GrayImage& image, double min_length, double max_thickness,
                               int max_lines) {
    std::vector<InkLine> out;
    if (image.width <= 0 || image.height <= 0 || !(min_length > 0.0)) {
        return out;
    }
    const int band = std::max(2, static_cast<int>(std::lround(max_thickness)));
    pdf::GrayImage work = image;
    std::vector<int> marks;
    int stamp = 0;
    for (int found = 0; found < max_lines; ++found) {
        std::vector<Pixel> ink;
        for (int y = 0; y < work.height && ink.size() < MAX_INK; ++y) {
            for (int x = 0; x < work.width; ++x) {
                if (work.at(x, y) < INK_LEVEL) {
                    ink.push_back({static_cast<float>(x + 0.5), static_cast<float>(y + 0.5)});
                }
            }
        }
        if (static_cast<double>(ink.size()) < BAND_FILL * min_length) {
            break;
        }
        const double min_ink = BAND_FILL * min_length;
        Stretch best;
        for (double a = 0.0; a < 180.0; a += COARSE_STEP_DEG) {
            const Stretch s =
                best_at(ink, Projection(a, work.width, work.height), band, min_ink, marks, stamp);
            if (s.length() > best.length() || (s.length() == best.length() && s.ink > best.ink)) {
                best = s;
            }
        }
        if (best.length() < min_length) {
            break;
        }
        // The finer angle is the one whose band holds most ink along the stretch.
        const Stretch coarse = best;
        for (double a = coarse.angle - COARSE_STEP_DEG; a <= coarse.angle + COARSE_STEP_DEG + 1e-9;
             a += FINE_STEP_DEG) {
            const Stretch s =
                best_at(ink, Projection(a, work.width, work.height), band, min_ink, marks, stamp);
            if (s.length() >= KEEP_LENGTH * coarse.length() && s.ink > best.ink) {
                best = s;
            }
        }
        if (best.angle < 0.0) {
            best.angle += 180.0;
        }
        InkLine line;
        if (!stretch_line(work, ink, best, band, line) || line.thickness > 2.0 * max_thickness) {
            break;
        }
        erase_ink_line(work, line, 1.0);
        out.push_back(line);
    }
    return out;
}

void erase_ink_line(pdf::GrayImage& image, const InkLine& line, double margin) {
    const double len = line.length();
    if (!(len > 0.0)) {
        return;
    }
    const double dx = (line.x1 - line.x0) / len, dy = (line.y1 - line.y0) / len;
    const double half = line.thickness / 2.0 + margin;
    const double side = half + 1.5;
    const int x_lo = std::max(0, static_cast<int>(std::floor(std::min(line.x0, line.x1) - side)));
    const int x_hi =
        std::min(image.width - 1, static_cast<int>(std::ceil(std::max(line.x0, line.x1) + side)));
    const int y_lo = std::max(0, static_cast<int>(std::floor(std::min(line.y0, line.y1) - side)));
    const int y_hi =
        std::min(image.height - 1, static_cast<int>(std::ceil(std::max(line.y0, line.y1) + side)));
    // The letters stand on one side of the line: the side with more ink beside it.
    // A stroke that goes on to the other side (a descender, the slash of a Ø)
    // crosses the line and stays; what touches it from the letters' side only goes.
    int plus = 0, minus = 0;
    for (double t = 0.0; t <= len; t += 1.0) {
        const double fx = line.x0 + t * dx, fy = line.y0 + t * dy;
        plus += ink_at(image, fx - side * dy, fy + side * dx) ? 1 : 0;
        minus += ink_at(image, fx + side * dy, fy - side * dx) ? 1 : 0;
    }
    const double far = plus > minus ? -side : side;
    std::vector<std::size_t> white;
    for (int y = y_lo; y <= y_hi; ++y) {
        for (int x = x_lo; x <= x_hi; ++x) {
            const double px = x + 0.5 - line.x0, py = y + 0.5 - line.y0;
            const double t = px * dx + py * dy;
            const double r = -px * dy + py * dx;
            if (t < -margin || t > len + margin || std::abs(r) > half || image.at(x, y) == 255) {
                continue;
            }
            const double fx = line.x0 + t * dx, fy = line.y0 + t * dy;
            if (!ink_at(image, fx - far * dy, fy + far * dx)) {
                white.push_back(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(x));
            }
        }
    }
    for (std::size_t i : white) {
        image.pixels[i] = 255;
    }
}

} // namespace kestrona::ocr
