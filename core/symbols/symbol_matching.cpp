// Anchored template matching of library symbols among a box's segments.
#include "core/symbols/symbol_matching.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "core/geometry/grid_index.h"
#include "core/geometry/reading_geometry.h"

namespace kestrona {
namespace {

// Finds library symbols by laying a template's longest suitable path onto each free segment, which
// fixes one scale and offset, and then looking up the other paths at their mapped places. Library
// order is the priority: segments used by one instance are consumed before the next search starts.
// Between the helpers a segment is named by its position in the line list, which ids, availability
// flags and the endpoint index all share; ids matter only for the consumed set.
struct MatchContext {
    const std::vector<LineSegment>& lines;
    std::vector<int> ids;
    std::vector<char> available; // not consumed before the current instance search
    double eps = 1e-6;
    bool anchor_off_vertical = false;
    GridIndex first_ends; // each segment's p1, filed once per call
};

// The tolerance applies to each axis separately, bounds included, so points up to eps apart in
// both x and y still agree.
bool agrees(const SegmentPoint& a, double x, double y, double eps) {
    return std::abs(a.x - x) <= eps && std::abs(a.y - y) <= eps;
}

double path_length(const LineSegment& path) {
    return std::hypot(path.p2.x - path.p1.x, path.p2.y - path.p1.y);
}

// Needs at least one path. The strict comparison keeps the earliest of equally long paths, so the
// choice depends on template order.
size_t anchor_index(const std::vector<LineSegment>& paths) {
    size_t best = 0;
    double best_len = path_length(paths[0]);
    for (size_t i = 1; i < paths.size(); ++i) {
        const double len = path_length(paths[i]);
        if (len > best_len) {
            best = i;
            best_len = len;
        }
    }
    return best;
}

// The longest path whose x extent is at least a fifth of its length; the longest
// path when every one is near vertical.
size_t off_vertical_anchor_index(const std::vector<LineSegment>& paths) {
    std::optional<size_t> best;
    for (size_t i = 0; i < paths.size(); ++i) {
        const double len = path_length(paths[i]);
        // A path with dx 1 and dy 3 is about 3.16 long and passes, as 1 >= 0.63; dx 0.5 with dy 10
        // fails against about 2.0.
        if (std::abs(paths[i].p2.x - paths[i].p1.x) >= 0.2 * len && len > 0.0 &&
            (!best || len > path_length(paths[*best]))) {
            best = i;
        }
    }
    return best ? *best : anchor_index(paths);
}

// Lays the template's anchor onto candidate `c` and looks up every other path.
// Returns the used segment positions in template path order, or nothing.
std::vector<size_t> anchored_match(const MatchContext& mc, const std::vector<LineSegment>& paths,
                                   size_t anchor, size_t c) {
    const LineSegment& ta = paths[anchor];
    const LineSegment& cand = mc.lines[c];
    const double xt1 = ta.p1.x, yt1 = ta.p1.y;
    const double dxt = ta.p2.x - xt1;
    if (std::abs(dxt) < ANCHOR_AXIS_EPS) {
        return {};
    }
    const double xp1 = cand.p1.x, yp1 = cand.p1.y;
    // The scale comes from x alone and keeps its sign. With a template anchor from x 0 to 4 and a
    // candidate from 10 to 12, s is 0.5 and template x 2 lands on 11. A candidate drawn from 12 to
    // 10 gives s -0.5, which flips the template in both x and y.
    const double s = (cand.p2.x - xp1) / dxt;
    const auto map_x = [&](double x) { return xp1 + s * (x - xt1); };
    const auto map_y = [&](double y) { return yp1 + s * (y - yt1); };
    // The x part holds by construction, so this really tests y: the candidate must have the
    // anchor's slope under the same scale.
    if (!agrees(cand.p2, xp1 + s * dxt, yp1 + s * (ta.p2.y - yt1), mc.eps)) {
        return {};
    }
    std::vector<size_t> used;
    used.reserve(paths.size());
    const auto is_used = [&](size_t j) { return std::find(used.begin(), used.end(), j) != used.end(); };
    for (size_t k = 0; k < paths.size(); ++k) {
        const double ax = map_x(paths[k].p1.x), ay = map_y(paths[k].p1.y);
        const double bx = map_x(paths[k].p2.x), by = map_y(paths[k].p2.y);
        if (k == anchor) {
            // A path listed before the anchor may already have taken the candidate; one segment
            // can't stand for two paths, so the placement is dropped.
            if (is_used(c) || !agrees(cand.p1, ax, ay, mc.eps) || !agrees(cand.p2, bx, by, mc.eps)) {
                return {};
            }
            used.push_back(c);
            continue;
        }
        // A matching segment starts within eps of one of the two mapped ends; the
        // first such segment in list order is taken.
        std::optional<size_t> first;
        const auto consider = [&](int found_j) {
            const auto j = static_cast<size_t>(found_j);
            // Keeping only a smaller position makes the result independent of the order in which
            // the index reports segments, and a segment reported by both lookups does no harm.
            if ((first && j >= *first) || !mc.available[j] || is_used(j)) {
                return true;
            }
            const LineSegment& seg = mc.lines[j];
            const bool forward = agrees(seg.p1, ax, ay, mc.eps) && agrees(seg.p2, bx, by, mc.eps);
            const bool backward = agrees(seg.p1, bx, by, mc.eps) && agrees(seg.p2, ax, ay, mc.eps);
            if (forward || backward) {
                first = j;
            }
            return true;
        };
        // The index holds only each segment's p1. A segment drawn the other way round has its p1
        // at the mapped second end, so both ends must be looked up.
        mc.first_ends.visit({ax - mc.eps, ay - mc.eps, ax + mc.eps, ay + mc.eps}, consider);
        mc.first_ends.visit({bx - mc.eps, by - mc.eps, bx + mc.eps, by + mc.eps}, consider);
        const bool found = first.has_value();
        if (found) {
            used.push_back(*first);
        }
        // One missing path rejects the whole placement; there are no partial matches.
        if (!found) {
            return {};
        }
    }
    return used;
}

// Where the search for the next instance of a symbol goes on: a (variant, candidate)
// pair that failed once fails again, since segments only ever get consumed.
struct SearchPlace {
    size_t variant = 0;
    size_t candidate = 0;
};

std::vector<size_t> find_instance(const MatchContext& mc, const BuiltSymbolEntry& entry, SearchPlace& place) {
    // The candidate goes back to 0 only when the variant advances. After a hit the place still
    // points at the matched candidate, which the next search skips because it is consumed by then.
    for (; place.variant < entry.variants.size(); ++place.variant, place.candidate = 0) {
        const SymbolVariant& variant = entry.variants[place.variant];
        if (variant.paths.empty()) {
            continue;
        }
        const size_t anchor =
            mc.anchor_off_vertical ? off_vertical_anchor_index(variant.paths) : anchor_index(variant.paths);
        const LineSegment& ta = variant.paths[anchor];
        if (std::abs(ta.p2.x - ta.p1.x) < ANCHOR_AXIS_EPS) {
            continue; // no candidate can fix the scale
        }
        for (; place.candidate < mc.lines.size(); ++place.candidate) {
            if (!mc.available[place.candidate]) {
                continue;
            }
            std::vector<size_t> used = anchored_match(mc, variant.paths, anchor, place.candidate);
            if (!used.empty()) {
                return used;
            }
        }
    }
    return {};
}

// Expects at least one used position. The box spans both ends of every used segment, and the size
// floor keeps a perfectly flat symbol from getting zero height. The font size comes from the
// surrounding text, not from the symbol.
Atom symbol_atom(const MatchContext& mc, const std::vector<size_t>& used, const std::string& text,
                 int page_index, double reference_height) {
    double x0 = mc.lines[used[0]].p1.x, x1 = x0;
    double y0 = mc.lines[used[0]].p1.y, y1 = y0;
    for (size_t j : used) {
        for (const SegmentPoint& p : {mc.lines[j].p1, mc.lines[j].p2}) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    Atom atom;
    atom.kind = AtomKind::Symbol;
    atom.value = text;
    atom.x = x0;
    atom.y = y0;
    atom.w = std::max(x1 - x0, 1e-6);
    atom.h = std::max(y1 - y0, 1e-6);
    atom.angle = 0.0;
    atom.page = page_index;
    atom.font_size = reference_height;
    return atom;
}

// The tallest text in the box wins. Without text, a box 40 high and a ratio of 0.5 give 20; a
// ratio of 3 is clamped to 1 and gives 40. A box of zero height uses its width instead.
double symbol_reference_height(const std::vector<Atom>& text_atoms, const BBox& box,
                               double no_text_height_ratio) {
    if (!text_atoms.empty()) {
        double tallest = typo_size(text_atoms.front());
        for (const Atom& atom : text_atoms) {
            tallest = std::max(tallest, typo_size(atom));
        }
        return tallest;
    }
    const double r = std::clamp(no_text_height_ratio, 0.05, 1.0);
    const double height = box.y1 - box.y0;
    return height == 0.0 ? (box.x1 - box.x0) * r : height * r;
}

} // namespace

std::vector<Atom> match_symbols_in_bbox(const BBox& box, const std::vector<Atom>& text_atoms,
                                        std::vector<LineSegment>& page_lines, const SymbolLibrary& library,
                                        int page_index, double no_text_height_ratio,
                                        double match_tolerance_percent, LineIdSet* consumed_line_ids,
                                        bool anchor_off_vertical) {
    if (library.empty() || page_lines.empty()) {
        return {};
    }
    // Ids are assigned only when no segment has one, and they are written into the caller's list,
    // so the consumed ids can be matched to it afterwards.
    if (std::none_of(page_lines.begin(), page_lines.end(),
                     [](const LineSegment& l) { return l.lid.has_value(); })) {
        assign_line_ids(page_lines);
    }
    LineIdSet private_set;
    // With a caller's set, segments consumed earlier are off limits here, and those taken here
    // stay marked for later passes. Without one, the record ends with this call.
    LineIdSet& consumed = consumed_line_ids ? *consumed_line_ids : private_set;
    MatchContext mc{page_lines,          {}, {}, bbox_tolerance_eps(text_atoms, box, match_tolerance_percent),
                    anchor_off_vertical, {}};
    std::vector<BBox> first_ends;
    first_ends.reserve(page_lines.size());
    // One box per segment in list order, because the lookup treats an index hit as a position in
    // the line list.
    for (const LineSegment& line : page_lines) {
        first_ends.push_back(point_box(line.p1.x, line.p1.y));
    }
    mc.first_ends = GridIndex(std::move(first_ends), 2.0 * mc.eps);
    mc.ids.reserve(page_lines.size());
    for (const LineSegment& line : page_lines) {
        mc.ids.push_back(line_id(line)); // raises for a list with ids on some segments only
    }
    mc.available.assign(page_lines.size(), 1);
    const auto refresh_available = [&] {
        for (size_t i = 0; i < page_lines.size(); ++i) {
            // Availability goes by id, so segments sharing an id become unavailable together.
            mc.available[i] = consumed.count(mc.ids[i]) ? 0 : 1;
        }
    };
    const double reference_height = symbol_reference_height(text_atoms, box, no_text_height_ratio);

    std::vector<Atom> atoms;
    for (const auto& [text, entry] : library) {
        if (!entry) {
            continue;
        }
        // A fresh place for each entry, since its variant number means nothing in another entry.
        SearchPlace place;
        for (int n = 0; n < MAX_SYMBOL_INSTANCES_PER_CHAR; ++n) {
            refresh_available();
            const std::vector<size_t> used = find_instance(mc, *entry, place);
            if (used.empty()) {
                break;
            }
            // Must happen before the next search, which would otherwise find the same instance
            // again from the kept place.
            for (size_t j : used) {
                consumed.insert(mc.ids[j]);
            }
            atoms.push_back(symbol_atom(mc, used, text, page_index, reference_height));
        }
    }
    return atoms;
}

} // namespace kestrona
