// Frame segments of a box for its image reading.
#include "core/recognition/ocr_frames.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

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

} // namespace

std::vector<ocr::TextRun> runs_split_at_cells(std::vector<ocr::TextRun> runs,
                                              const std::vector<LineSegment>& cuts,
                                              const ocr::TurnedImage& turned) {
    // The cuts across the reading direction, as the x where they stand and their
    // extent along y in the turned image.
    struct Cut {
        double x, y0, y1;
    };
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
    return out;
}

} // namespace kestrona
