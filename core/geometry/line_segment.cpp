// Line ids and the normalisation of a sample's segments.
#include "core/geometry/line_segment.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/geometry/reading_geometry.h"

namespace kestrona {

// Numbers the segments of a list in place and rescales a sample's segments into a template that no
// longer depends on where the sample stood or how large it was. Ids equal list positions at the
// moment of the call, so sorting or erasing elements later leaves ids that no longer match.
// Normalising reads only the endpoints, so it can run before or after numbering, and its paths
// come out without ids.
void assign_line_ids(std::vector<LineSegment>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].lid = static_cast<int>(i);
    }
}

int line_id(const LineSegment& line) {
    if (!line.lid) {
        throw std::logic_error("line segment has no line id (assign_line_ids was not called)");
    }
    return *line.lid;
}

NormalizedLines normalize_lines(const std::vector<LineSegment>& lines) {
    if (lines.empty()) {
        throw std::runtime_error("no lines");
    }
    // Seeded from a real endpoint, since starting at zero would wrongly pull the page origin into
    // the extent.
    double min_x = lines.front().p1.x, max_x = min_x;
    double min_y = lines.front().p1.y, max_y = min_y;
    for (const LineSegment& line : lines) {
        for (const SegmentPoint& p : {line.p1, line.p2}) {
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
    }
    const double width = max_x - min_x;
    const double height = max_y - min_y;
    // A lone horizontal or vertical stroke ends here too; a zero height would otherwise divide the
    // aspect ratio by zero.
    if (width <= 0.0 || height <= 0.0) {
        throw std::runtime_error("degenerate bbox");
    }
    // Dividing both axes by the longer side keeps the shape: a 200 by 100 extent fills x 0..1 but
    // only y 0..0.5.
    const double scale = std::max(width, height);
    const auto norm = [&](SegmentPoint p) {
        return SegmentPoint{round_decimals((p.x - min_x) / scale, 6),
                            round_decimals((p.y - min_y) / scale, 6)};
    };
    NormalizedLines out;
    out.paths.reserve(lines.size());
    for (const LineSegment& line : lines) {
        LineSegment path;
        path.p1 = norm(line.p1);
        path.p2 = norm(line.p2);
        out.paths.push_back(path);
    }
    out.meta.bbox[0] = min_x;
    out.meta.bbox[1] = min_y;
    out.meta.bbox[2] = max_x;
    out.meta.bbox[3] = max_y;
    out.meta.width = width;
    out.meta.height = height;
    out.meta.norm_scale = scale;
    out.meta.aspect_ratio = round_decimals(width / height, 6);
    out.meta.line_count = static_cast<int>(out.paths.size());
    return out;
}

} // namespace kestrona
