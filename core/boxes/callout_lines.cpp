// Joining the lines of multi-line callouts.
#include "core/boxes/callout_lines.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <regex>

#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Decides which text lines of a page belong to one callout. For each marked cluster,
// callout_groups looks for the nearest line under it that passes the angle, size, gap and overlap
// tests, that is_qualifier accepts and that separated finds no drawn line above. Each such pair is
// merged in a union-find forest, so chains of lines end up in one group. Positions are compared in
// a Frame turned to the upper line's reading angle, which lets slanted and vertical text follow
// the same rules as level text.
constexpr double PI = 3.14159265358979323846;
// Lines of one callout: at most this gap (in text sizes) between them, sizes within
// this ratio, reading angles within this many degrees.
constexpr double MAX_LINE_GAP = 0.8;
constexpr double MAX_SIZE_RATIO = 1.4;
constexpr double MAX_ANGLE_DIFF = 3.0;
// A drawn line between two text lines separates them when it runs along the reading
// direction (within this many degrees) over this share of the narrower line.
constexpr double SEPARATOR_ANGLE = 10.0;
constexpr double SEPARATOR_SHARE = 0.5;

// Page coordinates turned to a reading angle: u runs along the text and v across it, growing from
// an upper line towards the one below. At 0 degrees u is x and v is y; at 90 degrees u is y and v
// is -x.
struct Frame {
    double cos_a = 1.0, sin_a = 0.0;
    // Along and across the reading direction.
    double u(double x, double y) const { return x * cos_a + y * sin_a; }
    double v(double x, double y) const { return -x * sin_a + y * cos_a; }
};

double angle_diff(double a, double b) {
    double d = std::fmod(std::abs(a - b), 360.0);
    // Takes the shorter way round the circle: 359 and 1 differ by 358, which becomes 2.
    return std::min(d, 360.0 - d);
}

// True when a drawn segment runs between the two lines (upper above lower in the frame).
bool separated(const ClusterOutcome& upper, const ClusterOutcome& lower, const Frame& f,
               const std::vector<LineSegment>& lines, const GridIndex& segments) {
    // u0 to u1 is the stretch along the reading direction that both lines share.
    const double u0 = std::max(f.u(upper.box_cx, upper.box_cy) - upper.box_w / 2.0,
                               f.u(lower.box_cx, lower.box_cy) - lower.box_w / 2.0);
    const double u1 = std::min(f.u(upper.box_cx, upper.box_cy) + upper.box_w / 2.0,
                               f.u(lower.box_cx, lower.box_cy) + lower.box_w / 2.0);
    // The strip between the lines is widened by half a point at each edge, so a drawn line
    // touching the text still counts. An upper line ending at 105 and a lower one starting at 108
    // give 104.5 to 108.5.
    const double v0 = f.v(upper.box_cx, upper.box_cy) + upper.box_h / 2.0 - 0.5;
    const double v1 = f.v(lower.box_cx, lower.box_cy) - lower.box_h / 2.0 + 0.5;
    // The share is taken of the common stretch, not of a line's full width.
    const double need = SEPARATOR_SHARE * std::max(u1 - u0, 0.0);
    const BBox area = bbox_union(upper.bbox, lower.bbox);
    for (int id : segments.query(area)) {
        // The ids index into lines, so the grid must have been built from the same segments in the
        // same order.
        const LineSegment& l = lines[static_cast<std::size_t>(id)];
        const double a = std::atan2(l.p2.y - l.p1.y, l.p2.x - l.p1.x) * 180.0 / PI;
        const double reading = std::atan2(f.sin_a, f.cos_a) * 180.0 / PI;
        // A segment's direction depends on which end comes first, so it is compared with the
        // reading angle and its opposite.
        if (std::min(angle_diff(a, reading), angle_diff(a, reading + 180.0)) > SEPARATOR_ANGLE) {
            continue;
        }
        const double lv = (f.v(l.p1.x, l.p1.y) + f.v(l.p2.x, l.p2.y)) / 2.0;
        if (lv < v0 || lv > v1) {
            continue;
        }
        const double a0 = std::min(f.u(l.p1.x, l.p1.y), f.u(l.p2.x, l.p2.y));
        const double a1 = std::max(f.u(l.p1.x, l.p1.y), f.u(l.p2.x, l.p2.y));
        // With a common stretch from 100 to 140, 20 points are needed; a segment from 90 to 125
        // covers 25 and separates. Segments are judged singly, so short dashes are not added up.
        if (std::min(a1, u1) - std::max(a0, u0) >= need) {
            return true;
        }
    }
    return false;
}

} // namespace

bool is_qualifier(const std::string& text) {
    const std::string t = trim_unicode(text);
    static const std::regex count("^[0-9]+\\s*[Xx×]$");
    static const std::regex limit("MAX\\.?|MIN\\.?|TYP\\.?");
    if (t.empty() || std::regex_match(t, count) || t.front() == '(' || t.find("↧") != std::string::npos) {
        return true;
    }
    int letters = 0;
    // The limit words are removed before counting: "12.5 MAX" keeps no letters and stays a size of
    // its own, "M6" has one, while "THRU" has four and qualifies. Only ASCII letters and CJK
    // ideographs other than U+4E28 count.
    for (char32_t c : utf8_to_u32(std::regex_replace(t, limit, ""))) {
        if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
            (c >= 0x4E00 && c <= 0x9FFF && c != 0x4E28)) {
            ++letters;
        }
    }
    return letters >= 2;
}

std::vector<std::vector<std::size_t>> callout_groups(const std::vector<ClusterOutcome>& clusters,
                                                     const std::vector<bool>& use,
                                                     const std::vector<LineSegment>& lines,
                                                     const GridIndex& segments) {
    const std::size_t n = clusters.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t k) {
        while (parent[k] != k) {
            // Halves the path while climbing, which keeps later lookups short.
            parent[k] = parent[parent[k]];
            k = parent[k];
        }
        return k;
    };
    std::vector<BBox> boxes;
    // Unmarked clusters are filed too, so that grid ids equal cluster indexes; the use test below
    // drops them.
    for (const ClusterOutcome& c : clusters) {
        boxes.push_back(c.bbox);
    }
    const GridIndex grid(boxes);
    // Each line joins at most the nearest qualifying line under it.
    for (std::size_t i = 0; i < n; ++i) {
        if (!use[i]) {
            continue;
        }
        const ClusterOutcome& a = clusters[i];
        const double rad = a.angle * PI / 180.0;
        const Frame f{std::cos(rad), std::sin(rad)};
        const double size = std::max(a.box_h, 1.0);
        // Two text sizes of margin reach past the largest allowed gap of 0.8. The grid only
        // proposes neighbours; the tests below decide.
        const BBox near{a.bbox.x0 - 2.0 * size, a.bbox.y0 - 2.0 * size, a.bbox.x1 + 2.0 * size,
                        a.bbox.y1 + 2.0 * size};
        std::optional<std::pair<double, std::size_t>> best;
        for (int id : grid.query(near)) {
            const auto j = static_cast<std::size_t>(id);
            const ClusterOutcome& b = clusters[j];
            if (j == i || !use[j] || angle_diff(a.angle, b.angle) > MAX_ANGLE_DIFF ||
                std::max(a.box_h, b.box_h) > MAX_SIZE_RATIO * std::max(std::min(a.box_h, b.box_h), 1e-6)) {
                continue;
            }
            // Distance from the bottom of a to the top of b, negative when they overlap. With a
            // size of 10, gaps from -3 to 8 pass.
            const double gap =
                (f.v(b.box_cx, b.box_cy) - b.box_h / 2.0) - (f.v(a.box_cx, a.box_cy) + a.box_h / 2.0);
            const double au = f.u(a.box_cx, a.box_cy), bu = f.u(b.box_cx, b.box_cy);
            const double overlap = std::min(au + a.box_w / 2.0, bu + b.box_w / 2.0) -
                                   std::max(au - a.box_w / 2.0, bu - b.box_w / 2.0);
            // Only the lower line must qualify, so a size standing under a count is not joined to
            // it.
            if (gap < -0.3 * size || gap > MAX_LINE_GAP * size || overlap <= 0.0 || !is_qualifier(b.text) ||
                separated(a, b, f, lines, segments)) {
                continue;
            }
            // On equal gaps the candidate met first stays.
            if (!best || gap < best->first) {
                best = {gap, j};
            }
        }
        if (best) {
            // Joining roots rather than the lines themselves keeps earlier merges: if a value
            // takes the count under it and the count takes a depth, all three share one group.
            parent[root(best->second)] = root(i);
        }
    }
    std::vector<std::vector<std::size_t>> groups;
    // The value n means no group yet. Groups follow their lowest marked index, members follow
    // rising index, and a line that joined nothing forms a group alone.
    std::vector<std::size_t> slot(n, n);
    for (std::size_t k = 0; k < n; ++k) {
        if (!use[k]) {
            continue;
        }
        const std::size_t r = root(k);
        if (slot[r] == n) {
            slot[r] = groups.size();
            groups.emplace_back();
        }
        groups[slot[r]].push_back(k);
    }
    return groups;
}

} // namespace kestrona
