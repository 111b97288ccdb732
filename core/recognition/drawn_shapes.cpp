// Chains of short segments and the circles fitted through them.
#include "core/recognition/drawn_shapes.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace kestrona {
namespace {

// Chain ends closer than this (points) are joined.
constexpr double JOIN_EPS = 0.08;
// The largest distance of a chain point from the fitted circle, in radii.
constexpr double MAX_RADIUS_SPREAD = 0.12;
constexpr int MIN_ARC_PIECES = 4;
constexpr double PI = 3.14159265358979323846;

int find_root(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Least-squares circle through the points (algebraic fit); none when degenerate.
std::optional<std::pair<Pt, double>> fit_circle(const std::vector<Pt>& pts) {
    if (pts.size() < 3) {
        return std::nullopt;
    }
    double mx = 0.0, my = 0.0;
    for (const Pt& p : pts) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(pts.size());
    my /= static_cast<double>(pts.size());
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (const Pt& p : pts) {
        const double u = p.x - mx, v = p.y - my;
        suu += u * u;
        svv += v * v;
        suv += u * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (!(std::abs(det) > 1e-12)) {
        return std::nullopt;
    }
    const double b1 = 0.5 * (suuu + suvv);
    const double b2 = 0.5 * (svvv + svuu);
    const double uc = (b1 * svv - b2 * suv) / det;
    const double vc = (suu * b2 - suv * b1) / det;
    const double n = static_cast<double>(pts.size());
    const double r = std::sqrt(uc * uc + vc * vc + (suu + svv) / n);
    if (!std::isfinite(r) || !(r > 0.0)) {
        return std::nullopt;
    }
    return std::make_pair(Pt{uc + mx, vc + my}, r);
}

} // namespace

double seg_length(const LineSegment& l) {
    return std::hypot(l.p2.x - l.p1.x, l.p2.y - l.p1.y);
}

DrawnChain describe_chain(const std::vector<LineSegment>& lines, std::vector<int> members) {
    DrawnChain c;
    c.members = std::move(members);
    std::vector<Pt> pts;
    for (int i : c.members) {
        pts.push_back({lines[i].p1.x, lines[i].p1.y});
        pts.push_back({lines[i].p2.x, lines[i].p2.y});
    }
    c.box = BBox{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Pt& p : pts) {
        c.box = BBox{std::min(c.box.x0, p.x), std::min(c.box.y0, p.y), std::max(c.box.x1, p.x),
                     std::max(c.box.y1, p.y)};
    }
    const auto fit = fit_circle(pts);
    if (!fit) {
        return c;
    }
    c.centre = fit->first;
    c.radius = fit->second;
    std::vector<double> angles;
    double spread = 0.0;
    for (const Pt& p : pts) {
        const double dx = p.x - c.centre.x, dy = p.y - c.centre.y;
        spread = std::max(spread, std::abs(std::hypot(dx, dy) - c.radius));
        angles.push_back(std::atan2(dy, dx));
    }
    std::sort(angles.begin(), angles.end());
    double max_gap = angles.front() + 2.0 * PI - angles.back();
    for (std::size_t i = 1; i < angles.size(); ++i) {
        max_gap = std::max(max_gap, angles[i] - angles[i - 1]);
    }
    c.coverage_deg = (2.0 * PI - max_gap) * 180.0 / PI;
    c.round = spread <= MAX_RADIUS_SPREAD * c.radius;
    return c;
}

std::vector<DrawnChain> short_chains(const std::vector<LineSegment>& lines, const LineIdSet& consumed,
                                     double max_piece) {
    std::vector<int> pieces;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const LineSegment& l = lines[i];
        if (!l.lid || consumed.count(*l.lid) != 0) {
            continue;
        }
        const double len = seg_length(l);
        if (len > 0.0 && len <= max_piece) {
            pieces.push_back(i);
        }
    }
    std::vector<int> parent(lines.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Ends closer than JOIN_EPS are joined. The cells are small enough that any two
    // ends in one cell are that close, so the ends of a cell form one chain already:
    // a new end needs only one close end per cell (a star's thousand ends meeting in
    // one point cost one look each). A cell where that ever fails is scanned whole.
    constexpr double CELL = JOIN_EPS / 1.5;
    constexpr long long REACH = 2; // cells within JOIN_EPS of a cell
    struct Cell {
        std::vector<std::pair<int, Pt>> ends;
        bool one_chain = true;
    };
    struct CellKeyHash {
        std::size_t operator()(const std::pair<long long, long long>& k) const {
            return static_cast<std::size_t>(k.first * 73856093LL ^ k.second * 19349663LL);
        }
    };
    std::unordered_map<std::pair<long long, long long>, Cell, CellKeyHash> cells;
    auto join = [&](int i, Pt p) {
        const auto qx = static_cast<long long>(std::floor(p.x / CELL));
        const auto qy = static_cast<long long>(std::floor(p.y / CELL));
        bool own_cell_met = false;
        for (long long dx = -REACH; dx <= REACH; ++dx) {
            for (long long dy = -REACH; dy <= REACH; ++dy) {
                const auto it = cells.find({qx + dx, qy + dy});
                if (it == cells.end()) {
                    continue;
                }
                const Cell& cell = it->second;
                for (const auto& [j, q] : cell.ends) {
                    if (std::hypot(q.x - p.x, q.y - p.y) <= JOIN_EPS) {
                        parent[find_root(parent, j)] = find_root(parent, i);
                        own_cell_met = own_cell_met || (dx == 0 && dy == 0);
                        if (cell.one_chain) {
                            break;
                        }
                    }
                }
            }
        }
        Cell& own = cells[{qx, qy}];
        if (!own.ends.empty() && !own_cell_met) {
            own.one_chain = false;
        }
        own.ends.emplace_back(i, p);
    };
    for (int i : pieces) {
        join(i, {lines[i].p1.x, lines[i].p1.y});
        join(i, {lines[i].p2.x, lines[i].p2.y});
    }
    std::unordered_map<int, std::vector<int>> groups;
    for (int i : pieces) {
        groups[find_root(parent, i)].push_back(i);
    }
    std::vector<DrawnChain> chains;
    for (auto& [root, members] : groups) {
        if (static_cast<int>(members.size()) >= MIN_ARC_PIECES) {
            std::sort(members.begin(), members.end());
            chains.push_back(describe_chain(lines, std::move(members)));
        }
    }
    std::sort(chains.begin(), chains.end(),
              [](const DrawnChain& a, const DrawnChain& b) { return a.members < b.members; });
    return chains;
}

} // namespace kestrona
