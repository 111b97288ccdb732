// Closed tolerance frames and their inner vertical dividers.
#include "core/symbols/cell_dividers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/geometry/grid_index.h"
#include "core/geometry/reading_geometry.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

struct Horizontal {
    int lid = 0;
    LineSegment line;
    double mean_y = 0.0;
};

struct Frame {
    size_t left = 0; // index into the VerticalInfo list
    size_t right = 0;
    double top_band = 0.0;
    double bottom_band = 0.0;
    double width = 0.0;
    double height = 0.0;
    std::vector<int> top_shared; // indices into the horizontals, in segment order
    std::vector<int> bottom_shared;
};

double distance_to_segment(const SegmentPoint& p, const LineSegment& s) {
    const double dx = s.p2.x - s.p1.x;
    const double dy = s.p2.y - s.p1.y;
    if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9) {
        return std::hypot(p.x - s.p1.x, p.y - s.p1.y);
    }
    double t = ((p.x - s.p1.x) * dx + (p.y - s.p1.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.p1.x + t * dx), p.y - (s.p1.y + t * dy));
}

// The horizontals within eps of p, in list order; `grid` files their boxes.
std::vector<int> hits(const SegmentPoint& p, const std::vector<Horizontal>& horizontals,
                      const GridIndex& grid, double eps) {
    std::vector<int> out;
    for (int i : grid.query({p.x - eps, p.y - eps, p.x + eps, p.y + eps})) {
        if (distance_to_segment(p, horizontals[static_cast<size_t>(i)].line) <= eps) {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<int> shared(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> out;
    for (int h : a) {
        if (std::find(b.begin(), b.end(), h) != b.end()) {
            out.push_back(h);
        }
    }
    return out;
}

double band(const std::vector<int>& members, const std::vector<Horizontal>& horizontals) {
    double sum = 0.0;
    for (int h : members) {
        sum += horizontals[static_cast<size_t>(h)].mean_y;
    }
    return sum / static_cast<double>(members.size());
}

std::vector<Frame> closed_frames(const std::vector<VerticalInfo>& infos,
                                 const std::vector<Horizontal>& horizontals, double box_w, double box_h,
                                 double eps) {
    std::vector<size_t> order(infos.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return infos[a].mx < infos[b].mx; });
    const double min_w = std::max(12.0, 0.02 * box_w);
    const double max_w = std::max(2.0 * min_w, 0.98 * box_w);
    const double min_h = std::max(5.0, 0.005 * box_h);
    const double max_h = std::max(2.0 * min_h, 0.98 * box_h);

    struct Group {
        double key_top, key_bottom;
        Frame frame;
    };
    std::vector<Group> groups;
    std::map<std::pair<double, double>, size_t> group_of_keys;
    // Only two verticals that touch one horizontal at their tops can close a frame:
    // the pairs (in the order of their mean x) are found through those horizontals.
    std::vector<std::vector<size_t>> tops_at(horizontals.size());
    for (size_t k = 0; k < order.size(); ++k) {
        for (int h : infos[order[k]].top_hits) {
            tops_at[static_cast<size_t>(h)].push_back(k);
        }
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t a = 0; a < order.size(); ++a) {
        for (int h : infos[order[a]].top_hits) {
            for (size_t b : tops_at[static_cast<size_t>(h)]) {
                if (b > a) {
                    pairs.emplace_back(a, b);
                }
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [a, b] : pairs) {
        {
            const VerticalInfo& left = infos[order[a]];
            const VerticalInfo& right = infos[order[b]];
            Frame f;
            f.left = order[a];
            f.right = order[b];
            f.top_shared = shared(left.top_hits, right.top_hits);
            f.bottom_shared = shared(left.bottom_hits, right.bottom_hits);
            if (f.top_shared.empty() || f.bottom_shared.empty()) {
                continue;
            }
            f.top_band = band(f.top_shared, horizontals);
            f.bottom_band = band(f.bottom_shared, horizontals);
            if (f.bottom_band <= f.top_band + eps) {
                continue;
            }
            f.width = right.mx - left.mx;
            f.height = f.bottom_band - f.top_band;
            if (f.width <= eps || f.height <= eps || f.width < min_w || f.width > max_w || f.height < min_h ||
                f.height > max_h) {
                continue;
            }
            const double kt = round_decimals(f.top_band, 1);
            const double kb = round_decimals(f.bottom_band, 1);
            const bool keyed = !std::isnan(kt) && !std::isnan(kb); // a NaN key matches no group
            const auto it = keyed ? group_of_keys.find({kt, kb}) : group_of_keys.end();
            if (it == group_of_keys.end()) {
                if (keyed) {
                    group_of_keys.emplace(std::make_pair(kt, kb), groups.size());
                }
                groups.push_back({kt, kb, f});
            } else if (f.width > groups[it->second].frame.width) {
                groups[it->second].frame = f;
            }
        }
    }
    std::vector<Frame> frames;
    for (Group& g : groups) {
        frames.push_back(std::move(g.frame));
    }
    std::stable_sort(frames.begin(), frames.end(),
                     [](const Frame& x, const Frame& y) { return x.width * x.height > y.width * y.height; });
    return frames;
}

bool spans_frame(const VerticalInfo& v, const Frame& f, const std::vector<Horizontal>& horizontals,
                 double eps) {
    const auto near_band = [&](const std::vector<int>& hs, double y) {
        return std::any_of(hs.begin(), hs.end(), [&](int h) {
            return std::abs(horizontals[static_cast<size_t>(h)].mean_y - y) <= eps;
        });
    };
    return near_band(v.top_hits, f.top_band) && near_band(v.bottom_hits, f.bottom_band);
}

Atom divider_atom(const VerticalInfo& v, const std::string& text, int page_index, double frame_height) {
    Atom atom;
    atom.kind = AtomKind::Symbol;
    atom.value = text;
    atom.x = v.lx;
    atom.y = v.ty;
    atom.w = std::max(v.rx - v.lx, 1e-6);
    atom.h = std::max(v.by - v.ty, 1e-6);
    atom.angle = 90.0;
    atom.page = page_index;
    atom.font_size = std::max(frame_height, 1e-6);
    return atom;
}

} // namespace

CellDividerResult detect_cell_divider_symbols(const BBox& box, const std::vector<LineSegment>& page_lines,
                                              const std::vector<Atom>& text_atoms,
                                              const std::string& output_char, int page_index,
                                              double connection_percent) {
    CellDividerResult result;
    const double box_w = box.x1 - box.x0;
    const double box_h = box.y1 - box.y0;
    if (page_lines.empty() || is_blank(output_char) || box_w == 0.0 || box_h == 0.0) {
        return result;
    }
    const double eps = std::max(bbox_tolerance_eps(text_atoms, box, connection_percent), 1.0);

    std::vector<Horizontal> horizontals;
    std::vector<const LineSegment*> verticals;
    for (const LineSegment& line : page_lines) {
        if (!line.lid) {
            continue;
        }
        const double adx = std::abs(line.p2.x - line.p1.x);
        const double ady = std::abs(line.p2.y - line.p1.y);
        if (ady >= MIN_AXIS_LEN && ady > adx) {
            verticals.push_back(&line);
        } else if (adx >= MIN_AXIS_LEN && adx > ady) {
            horizontals.push_back({*line.lid, line, (line.p1.y + line.p2.y) / 2.0});
        }
    }
    if (verticals.empty() || horizontals.empty()) {
        return result;
    }
    std::vector<BBox> horizontal_boxes;
    horizontal_boxes.reserve(horizontals.size());
    for (const Horizontal& h : horizontals) {
        horizontal_boxes.push_back(ordered_bbox({h.line.p1.x, h.line.p1.y, h.line.p2.x, h.line.p2.y}));
    }
    const GridIndex horizontal_grid(std::move(horizontal_boxes), 4.0 * eps);
    std::vector<VerticalInfo> infos;
    for (const LineSegment* line : verticals) {
        VerticalInfo v;
        v.lid = *line->lid;
        v.line = *line;
        const bool first_on_top = line->p1.y <= line->p2.y;
        v.top = first_on_top ? line->p1 : line->p2;
        v.bottom = first_on_top ? line->p2 : line->p1;
        v.top_hits = hits(v.top, horizontals, horizontal_grid, eps);
        v.bottom_hits = hits(v.bottom, horizontals, horizontal_grid, eps);
        if (v.top_hits.empty() || v.bottom_hits.empty()) {
            continue;
        }
        v.mx = (line->p1.x + line->p2.x) / 2.0;
        v.lx = std::min(line->p1.x, line->p2.x);
        v.rx = std::max(line->p1.x, line->p2.x);
        v.ty = v.top.y;
        v.by = v.bottom.y;
        v.span = v.by - v.ty;
        infos.push_back(std::move(v));
    }
    if (infos.size() < 2) {
        return result;
    }
    const std::vector<Frame> frames = closed_frames(infos, horizontals, box_w, box_h, eps);
    const std::string text = trim_unicode(output_char);
    std::vector<char> used(infos.size(), 0);
    // The verticals by mean x (list order on equal x): a frame's inner ones are a run.
    std::vector<size_t> by_x(infos.size());
    for (size_t i = 0; i < by_x.size(); ++i) {
        by_x[i] = i;
    }
    std::stable_sort(by_x.begin(), by_x.end(), [&](size_t a, size_t b) { return infos[a].mx < infos[b].mx; });
    for (const Frame& f : frames) {
        std::vector<size_t> candidates;
        const double from = infos[f.left].mx + eps;
        const auto first = std::upper_bound(by_x.begin(), by_x.end(), from,
                                            [&](double x, size_t i) { return x < infos[i].mx; });
        for (auto it = first; it != by_x.end() && infos[*it].mx < infos[f.right].mx - eps; ++it) {
            const size_t i = *it;
            const VerticalInfo& v = infos[i];
            if (i == f.left || i == f.right || used[i]) {
                continue;
            }
            if (spans_frame(v, f, horizontals, eps)) {
                candidates.push_back(i);
            }
        }
        std::vector<size_t> kept;
        for (size_t i : candidates) {
            if (!kept.empty() && infos[i].mx - infos[kept.back()].mx < eps) {
                continue;
            }
            kept.push_back(i);
        }
        if (kept.empty()) {
            continue;
        }
        std::vector<int> frame_ids{infos[f.left].lid, infos[f.right].lid};
        for (const std::vector<int>* side : {&f.top_shared, &f.bottom_shared}) {
            for (int h : *side) {
                frame_ids.push_back(horizontals[static_cast<size_t>(h)].lid);
            }
        }
        std::vector<int> seen;
        for (int id : frame_ids) {
            if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
                seen.push_back(id);
                result.consumed_line_ids.push_back(id);
            }
        }
        for (size_t i : kept) {
            used[i] = 1;
            result.consumed_line_ids.push_back(infos[i].lid);
            result.atoms.push_back(divider_atom(infos[i], text, page_index, f.height));
        }
    }
    return result;
}

} // namespace kestrona
