// Atom aggregation: grouping, tolerance assembly, plain join and reading order.
#include "core/recognition/aggregation.h"

#include "core/geometry/grid_index.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrona {
namespace {

// Union-find with path halving; a join puts the root of b under the root of a.
class UnionFind {
  public:
    explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }

    std::size_t find(std::size_t i) {
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }

    void join(std::size_t a, std::size_t b) {
        const std::size_t ra = find(a);
        const std::size_t rb = find(b);
        if (ra != rb) {
            parent_[rb] = ra;
        }
    }

    // Groups ordered by their smallest member, members ascending.
    std::vector<std::vector<std::size_t>> groups() {
        std::vector<std::vector<std::size_t>> out;
        std::vector<std::size_t> slot(parent_.size(), parent_.size());
        for (std::size_t i = 0; i < parent_.size(); ++i) {
            const std::size_t root = find(i);
            if (slot[root] == parent_.size()) {
                slot[root] = out.size();
                out.emplace_back();
            }
            out[slot[root]].push_back(i);
        }
        return out;
    }

  private:
    std::vector<std::size_t> parent_;
};

double centre_y(const BBox& b) {
    return (b.y0 + b.y1) / 2.0;
}

BBox atom_box(const Atom& a) {
    return a.bbox();
}

BBox union_of_atoms(const std::vector<Atom>& atoms) {
    BBox box = atom_box(atoms.front());
    for (const Atom& a : atoms) {
        box = bbox_union(box, atom_box(a));
    }
    return box;
}

// Either widened box's horizontal centre line lies within the other's vertical extent.
bool centre_lines_cross(const BBox& a, const BBox& b) {
    const double ca = centre_y(a);
    const double cb = centre_y(b);
    return (ca >= b.y0 && ca <= b.y1) || (cb >= a.y0 && cb <= a.y1);
}

// The height-tier rule for a horizontally overlapping pair, left box first.
bool passes_height_tier(const BBox& left, double left_size, const BBox& right, double right_size) {
    if (left_size <= 0.0) {
        return centre_lines_cross(left, right);
    }
    if (right_size >= CLUSTER_SAME_TIER_HEIGHT_RATIO * left_size) {
        return std::abs(centre_y(left) - centre_y(right)) <= CLUSTER_SAME_TIER_Y_CENTER_RATIO * left_size;
    }
    return centre_lines_cross(left, right);
}

bool is_text(const Atom& a) {
    return a.is_text();
}

std::string join_texts(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (is_blank(p)) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += p;
    }
    return out;
}

// A sign written as a text of its own ("+" then "0,027" on one row, as some CAD
// exporters write an upper tolerance) belongs to the value right after it.
bool is_sign_only(const std::string& value) {
    const std::string t = trim_unicode(value);
    return t == "+" || t == "-" || t == "−" || t == "±";
}

bool same_row(const Atom& a, const Atom& b) {
    return (a.cy() >= b.y0() && a.cy() <= b.y1()) || (b.cy() >= a.y0() && b.cy() <= a.y1());
}

// The tolerance values in order (top to bottom, left to right), a lone sign joined
// to the value that follows it on its row.
std::vector<std::string> tolerance_values(const std::vector<Atom>& atoms,
                                          const std::vector<std::size_t>& order) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Atom& a = atoms[order[i]];
        if (is_sign_only(a.value) && i + 1 < order.size() && same_row(a, atoms[order[i + 1]]) &&
            atoms[order[i + 1]].x0() >= a.x0()) {
            values.push_back(trim_unicode(a.value) + trim_unicode(atoms[order[i + 1]].value));
            ++i;
        } else {
            values.push_back(trim_unicode(a.value));
        }
    }
    return values;
}

} // namespace

double aggregation_size(const Atom& atom) {
    if (is_text(atom)) {
        return typo_size(atom);
    }
    return std::max({atom.w, atom.h, std::max(atom.font_size, 0.0)});
}

std::vector<std::vector<std::size_t>> group_boxes(const std::vector<BBox>& boxes,
                                                  const std::vector<double>& sizes, double widen_ratio) {
    const std::size_t n = boxes.size();
    if (n == 0) {
        return {};
    }
    std::vector<BBox> widened = boxes;
    if (widen_ratio > 0.0) {
        for (BBox& b : widened) {
            const double dx = std::max(b.y1 - b.y0, 1e-6) * widen_ratio / 2.0;
            b.x0 -= dx;
            b.x1 += dx;
        }
    }
    // A joining pair overlaps horizontally and either crosses centre lines (so the
    // boxes overlap vertically) or has its centres within the same-tier distance: in
    // both cases the boxes grown by that distance above and below meet.
    std::vector<BBox> reach;
    reach.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const BBox& w = widened[i];
        const double c = centre_y(w);
        const double d = sizes[i] > 0.0 ? CLUSTER_SAME_TIER_Y_CENTER_RATIO * sizes[i] : 0.0;
        const bool regular = w.x0 <= w.x1 && w.y0 <= w.y1 && std::isfinite(d);
        reach.push_back(regular ? BBox{w.x0, std::min(w.y0, c - d), w.x1, std::max(w.y1, c + d)}
                                : everywhere_box());
    }
    const GridIndex grid(reach);
    UnionFind uf(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int found : grid.query(reach[i])) {
            const auto j = static_cast<std::size_t>(found);
            if (j <= i) {
                continue;
            }
            const BBox& a = widened[i];
            const BBox& b = widened[j];
            if (!(std::max(a.x0, b.x0) < std::min(a.x1, b.x1))) {
                continue;
            }
            // The left box is the one with the smaller unwidened x0 (box i on a tie);
            // widening leaves vertical extents and centres unchanged.
            const bool i_left = boxes[i].x0 <= boxes[j].x0;
            const bool joins = i_left ? passes_height_tier(a, sizes[i], b, sizes[j])
                                      : passes_height_tier(b, sizes[j], a, sizes[i]);
            if (joins) {
                uf.join(i, j);
            }
        }
    }
    return uf.groups();
}

std::vector<std::vector<std::size_t>> rows_by_centre(const std::vector<BBox>& boxes) {
    const std::size_t n = boxes.size();
    // A joining pair has a centre inside the other box: their vertical extents meet.
    std::vector<BBox> extents;
    extents.reserve(n);
    for (const BBox& b : boxes) {
        extents.push_back(b.y0 <= b.y1 ? BBox{0.0, b.y0, 0.0, b.y1} : everywhere_box());
    }
    const GridIndex grid(extents);
    UnionFind uf(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int found : grid.query(extents[i])) {
            const auto j = static_cast<std::size_t>(found);
            if (j <= i) {
                continue;
            }
            const double ci = centre_y(boxes[i]);
            const double cj = centre_y(boxes[j]);
            const bool i_in_j = ci >= boxes[j].y0 && ci <= boxes[j].y1;
            const bool j_in_i = cj >= boxes[i].y0 && cj <= boxes[i].y1;
            if (i_in_j || j_in_i) {
                uf.join(i, j);
            }
        }
    }
    auto rows = uf.groups();
    auto mean_centre = [&](const std::vector<std::size_t>& row) {
        double sum = 0.0;
        for (std::size_t k : row) {
            sum += centre_y(boxes[k]);
        }
        return sum / static_cast<double>(row.size());
    };
    std::vector<double> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) {
        keys.push_back(mean_centre(row));
    }
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::vector<std::size_t>> sorted;
    sorted.reserve(rows.size());
    for (std::size_t r : order) {
        auto row = rows[r];
        std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
            if (boxes[a].x0 != boxes[b].x0) {
                return boxes[a].x0 < boxes[b].x0;
            }
            return centre_y(boxes[a]) < centre_y(boxes[b]);
        });
        sorted.push_back(std::move(row));
    }
    return sorted;
}

std::string join_cluster_atoms(const std::vector<Atom>& atoms) {
    if (atoms.empty()) {
        return {};
    }
    std::vector<BBox> boxes;
    boxes.reserve(atoms.size());
    for (const Atom& a : atoms) {
        boxes.push_back(atom_box(a));
    }
    std::vector<std::string> row_texts;
    for (const auto& row : rows_by_centre(boxes)) {
        std::string text;
        for (std::size_t k : row) {
            text += trim_unicode(atoms[k].value);
        }
        row_texts.push_back(std::move(text));
    }
    return join_texts(row_texts);
}

std::optional<std::string> tolerance_form_text(const std::vector<Atom>& atoms) {
    std::vector<double> sizes;
    sizes.reserve(atoms.size());
    for (const Atom& a : atoms) {
        sizes.push_back(aggregation_size(a));
    }
    const double largest = sizes.empty() ? 0.0 : *std::max_element(sizes.begin(), sizes.end());
    if (!(largest > 0.0)) {
        return std::nullopt;
    }
    std::vector<std::size_t> large;
    std::vector<std::size_t> small;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        (sizes[k] >= SIZE_TIER_RATIO * largest ? large : small).push_back(k);
    }
    if (large.empty() || small.empty()) {
        return std::nullopt;
    }
    double right_edge = atoms[large.front()].x1();
    double large_size = 0.0;
    for (std::size_t k : large) {
        right_edge = std::max(right_edge, atoms[k].x1());
        large_size = std::max(large_size, sizes[k]);
    }
    const double limit = right_edge - TOLERANCE_EDGE_RATIO * large_size;
    std::vector<std::size_t> right_small;
    for (std::size_t k : small) {
        if (atoms[k].x0() >= limit) {
            right_small.push_back(k);
        }
    }
    if (right_small.empty()) {
        return std::nullopt;
    }
    std::vector<std::size_t> tolerances;
    for (std::size_t k : right_small) {
        if (is_text(atoms[k]) && !is_blank(atoms[k].value)) {
            tolerances.push_back(k);
        }
    }
    if (tolerances.size() < 2) {
        return std::nullopt;
    }
    std::stable_sort(tolerances.begin(), tolerances.end(), [&](std::size_t a, std::size_t b) {
        if (atoms[a].cy() != atoms[b].cy()) {
            return atoms[a].cy() < atoms[b].cy();
        }
        return atoms[a].cx() < atoms[b].cx();
    });
    std::vector<bool> excluded(atoms.size(), false);
    for (std::size_t k : tolerances) {
        excluded[k] = true;
    }
    std::vector<Atom> base_atoms;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (!excluded[k]) {
            base_atoms.push_back(atoms[k]);
        }
    }
    const std::string base = join_cluster_atoms(base_atoms);
    if (base.empty()) {
        return std::nullopt;
    }
    const auto values = tolerance_values(atoms, tolerances);
    return base + "(" + values.front() + "," + values.back() + ")";
}

std::vector<AtomCluster> sort_clusters_reading_order(const std::vector<AtomCluster>& clusters) {
    std::vector<BBox> boxes;
    boxes.reserve(clusters.size());
    for (const AtomCluster& c : clusters) {
        boxes.push_back(c.bbox);
    }
    std::vector<AtomCluster> out;
    out.reserve(clusters.size());
    for (const auto& row : rows_by_centre(boxes)) {
        for (std::size_t k : row) {
            out.push_back(clusters[k]);
        }
    }
    return out;
}

AggregateResult aggregate_atoms(const std::vector<Atom>& atoms, double x_expand_height_percent) {
    AggregateResult result;
    if (atoms.empty()) {
        return result;
    }
    const double ratio = std::max(x_expand_height_percent, 0.0) / 100.0;
    std::vector<BBox> boxes;
    std::vector<double> sizes;
    boxes.reserve(atoms.size());
    sizes.reserve(atoms.size());
    for (const Atom& a : atoms) {
        boxes.push_back(atom_box(a));
        sizes.push_back(aggregation_size(a));
    }
    auto groups = group_boxes(boxes, sizes, ratio);

    if (groups.size() >= 2) {
        std::vector<BBox> group_box_list;
        std::vector<double> group_sizes;
        for (const auto& g : groups) {
            BBox box = boxes[g.front()];
            double size = sizes[g.front()];
            for (std::size_t k : g) {
                box = bbox_union(box, boxes[k]);
                size = std::max(size, sizes[k]);
            }
            group_box_list.push_back(box);
            group_sizes.push_back(size);
        }
        const auto merged = group_boxes(group_box_list, group_sizes, 0.0);
        if (merged.size() != groups.size()) {
            std::vector<std::vector<std::size_t>> regrouped;
            for (const auto& m : merged) {
                std::vector<std::size_t> members;
                for (std::size_t g : m) {
                    members.insert(members.end(), groups[g].begin(), groups[g].end());
                }
                regrouped.push_back(std::move(members));
            }
            groups = std::move(regrouped);
        }
    }

    std::vector<AtomCluster> clusters;
    clusters.reserve(groups.size());
    for (const auto& g : groups) {
        AtomCluster cluster;
        for (std::size_t k : g) {
            cluster.atoms.push_back(atoms[k]);
        }
        cluster.bbox = union_of_atoms(cluster.atoms);
        auto tolerance = tolerance_form_text(cluster.atoms);
        cluster.text = tolerance ? *tolerance : join_cluster_atoms(cluster.atoms);
        clusters.push_back(std::move(cluster));
    }
    result.clusters = sort_clusters_reading_order(clusters);

    std::vector<std::string> texts;
    for (const AtomCluster& c : result.clusters) {
        texts.push_back(c.text);
    }
    result.text = join_texts(texts);
    result.content_bbox = union_of_atoms(atoms);

    double text_height = 0.0;
    bool have_text_height = false;
    double any_size = 0.0;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (is_text(atoms[k])) {
            const double t = typo_size(atoms[k]);
            if (t > 0.0) {
                text_height = have_text_height ? std::max(text_height, t) : t;
                have_text_height = true;
            }
        }
        any_size = std::max(any_size, sizes[k]);
    }
    result.ref_font_height = have_text_height ? text_height : any_size;
    return result;
}

} // namespace kestrona
