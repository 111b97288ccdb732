// Frame segments of a box for its image reading.
#include "core/recognition/ocr_frames.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "core/ocr/image_frames.h"
#include "core/symbols/cell_dividers.h"

namespace kestrona {

std::vector<LineSegment> frame_segments(const BBox& bbox, const std::vector<LineSegment>& lines) {
    const CellDividerResult found = detect_cell_divider_symbols(bbox, lines, {}, "|", 0);
    const std::set<int> ids(found.consumed_line_ids.begin(), found.consumed_line_ids.end());
    std::vector<LineSegment> out;
    for (const LineSegment& l : lines) {
        if (l.lid && ids.count(*l.lid) > 0) {
            out.push_back(l);
        }
    }
    return out;
}

std::vector<LineSegment> image_frame_segments(const pdf::GrayImage& image, double letter_px) {
    std::vector<LineSegment> out;
    const auto add = [&](double x0, double y0, double x1, double y1) {
        LineSegment l;
        l.p1 = {x0, y0};
        l.p2 = {x1, y1};
        out.push_back(l);
    };
    for (const ocr::ImageFrame& f : ocr::image_frames(image, letter_px)) {
        add(f.x0, f.top, f.x1, f.top);
        add(f.x1, f.top, f.x1, f.bottom);
        add(f.x1, f.bottom, f.x0, f.bottom);
        add(f.x0, f.bottom, f.x0, f.top);
        for (double x : f.dividers) {
            add(x, f.top, x, f.bottom);
        }
    }
    return out;
}

namespace {

constexpr double PI = 3.14159265358979323846;

// The point of the turned image over source point (x, y).
SegmentPoint turned_point(const ocr::TurnedImage& t, double x, double y) {
    const double r = t.degrees * PI / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const double ux = x - t.src_cx;
    const double uy = y - t.src_cy;
    return {t.dst_cx + c * ux - s * uy, t.dst_cy + s * ux + c * uy};
}

// The run's blobs whose centres lie in [from, to) along x, as a run of their own.
std::optional<ocr::TextRun> run_part(const ocr::TextRun& run, double from, double to) {
    ocr::TextRun part;
    part.letter_px = run.letter_px;
    for (const ocr::InkBlob& b : run.blobs) {
        if (b.cx() >= from && b.cx() < to) {
            part.blobs.push_back(b);
        }
    }
    if (part.blobs.empty()) {
        return std::nullopt;
    }
    part.box = ocr::blob_hull(part.blobs);
    return part;
}

struct Cut {
    double x, y0, y1;
};

// The cell of a frame that holds the run: the cuts on either side of its middle
// that reach its height; -1 outside a frame.
int cell_of(const ocr::TextRun& run, const std::vector<Cut>& cuts) {
    const double cx = run.box.cx(), cy = run.box.cy();
    int left = 0, right = 0;
    for (const Cut& c : cuts) {
        if (cy >= c.y0 && cy <= c.y1) {
            left += c.x < cx ? 1 : 0;
            right += c.x > cx ? 1 : 0;
        }
    }
    return left > 0 && right > 0 ? left : -1;
}

// The runs of one cell at one height made one: a cell holds one text (a sign and
// its number that the letter rows left apart for the gap between them).
std::vector<ocr::TextRun> joined_in_cells(std::vector<ocr::TextRun> runs, const std::vector<Cut>& cuts) {
    std::vector<ocr::TextRun> out;
    std::vector<int> cells;
    for (ocr::TextRun& run : runs) {
        const int cell = cell_of(run, cuts);
        bool joined = false;
        for (std::size_t k = 0; cell >= 0 && k < out.size(); ++k) {
            const ocr::InkBlob& a = out[k].box;
            const double iy = std::min(a.y1, run.box.y1) - std::max(a.y0, run.box.y0);
            if (cells[k] == cell && iy >= 0.5 * std::min(a.height(), run.box.height())) {
                out[k].blobs.insert(out[k].blobs.end(), run.blobs.begin(), run.blobs.end());
                out[k].box = ocr::blob_hull(out[k].blobs);
                out[k].letter_px = std::max(out[k].letter_px, run.letter_px);
                joined = true;
                break;
            }
        }
        if (!joined) {
            out.push_back(std::move(run));
            cells.push_back(cell);
        }
    }
    return out;
}

} // namespace

std::vector<ocr::TextRun> runs_split_at_cells(std::vector<ocr::TextRun> runs,
                                              const std::vector<LineSegment>& cuts,
                                              const ocr::TurnedImage& turned) {
    // The cuts across the reading direction, as the x where they stand and their
    // extent along y in the turned image.
    std::vector<Cut> across;
    for (const LineSegment& l : cuts) {
        const SegmentPoint a = turned_point(turned, l.p1.x, l.p1.y);
        const SegmentPoint b = turned_point(turned, l.p2.x, l.p2.y);
        if (std::abs(b.y - a.y) > 2.0 * std::abs(b.x - a.x)) {
            across.push_back({(a.x + b.x) / 2.0, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    }
    if (across.empty()) {
        return runs;
    }
    std::vector<ocr::TextRun> out;
    for (const ocr::TextRun& run : runs) {
        std::vector<double> xs;
        const double mid = run.box.cy();
        for (const Cut& c : across) {
            if (c.x > run.box.x0 && c.x < run.box.x1 && mid >= c.y0 && mid <= c.y1) {
                xs.push_back(c.x);
            }
        }
        if (xs.empty()) {
            out.push_back(run);
            continue;
        }
        std::sort(xs.begin(), xs.end());
        double from = run.box.x0 - 1.0;
        xs.push_back(run.box.x1 + 1.0);
        for (double to : xs) {
            if (auto part = run_part(run, from, to)) {
                out.push_back(std::move(*part));
            }
            from = to;
        }
    }
    return joined_in_cells(std::move(out), across);
}

} // namespace kestrona
