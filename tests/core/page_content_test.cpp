// The steps that find partners through grids give what testing every pair gives:
// box groups and rows of aggregation, and diameter signs joined to their numbers, on
// generated content dense enough that many pairs qualify. The references here test
// every pair, as those steps once did.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "core/recognition/aggregation.h"
#include "core/recognition/prefix_signs.h"
#include "core/text/utf8.h"

namespace kestrona {
namespace {

// Partition of 0..n-1 by the pairs `joins` accepts, as group_boxes reports it.
template <typename F> std::vector<std::vector<std::size_t>> partition(std::size_t n, F joins) {
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t k) {
        while (parent[k] != k) {
            k = parent[k];
        }
        return k;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (joins(i, j)) {
                parent[root(j)] = root(i);
            }
        }
    }
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> slot(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = root(i);
        if (slot[r] == n) {
            slot[r] = out.size();
            out.emplace_back();
        }
        out[slot[r]].push_back(i);
    }
    return out;
}

double mid(const BBox& b) {
    return (b.y0 + b.y1) / 2.0;
}

bool crosses(const BBox& a, const BBox& b) {
    return (mid(a) >= b.y0 && mid(a) <= b.y1) || (mid(b) >= a.y0 && mid(b) <= a.y1);
}

struct Content {
    std::vector<BBox> boxes;
    std::vector<double> sizes;
};

// Boxes of mixed sizes packed so that rows touch and many pairs overlap.
Content dense_content(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.0, 60.0), height(0.5, 4.0), width(0.2, 6.0);
    Content c;
    for (int i = 0; i < count; ++i) {
        const double x = pos(rng), y = pos(rng), h = height(rng);
        c.boxes.push_back({x, y, x + width(rng), y + h});
        c.sizes.push_back(i % 7 == 0 ? 0.0 : h * (i % 3 == 0 ? 0.5 : 1.0));
    }
    return c;
}

// Catches: a grid that misses a pair the height tiers join (centres close although
// the boxes do not overlap vertically), or a widened box filed unwidened.
TEST(PageContent, BoxGroupsAsEveryPair) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const Content c = dense_content(seed, 600);
        for (double widen : {0.0, 0.8}) {
            std::vector<BBox> w = c.boxes;
            for (BBox& b : w) {
                const double dx = std::max(b.y1 - b.y0, 1e-6) * widen / 2.0;
                b.x0 -= dx;
                b.x1 += dx;
            }
            const auto expected = partition(c.boxes.size(), [&](std::size_t i, std::size_t j) {
                if (!(std::max(w[i].x0, w[j].x0) < std::min(w[i].x1, w[j].x1))) {
                    return false;
                }
                const bool i_left = c.boxes[i].x0 <= c.boxes[j].x0;
                const std::size_t l = i_left ? i : j, r = i_left ? j : i;
                if (c.sizes[l] <= 0.0 || c.sizes[r] < CLUSTER_SAME_TIER_HEIGHT_RATIO * c.sizes[l]) {
                    return crosses(w[l], w[r]);
                }
                return std::abs(mid(w[l]) - mid(w[r])) <= CLUSTER_SAME_TIER_Y_CENTER_RATIO * c.sizes[l];
            });
            EXPECT_EQ(group_boxes(c.boxes, c.sizes, widen), expected) << seed << " " << widen;
        }
    }
}

// Catches: rows joined or split differently from the centre-in-box rule.
TEST(PageContent, RowsAsEveryPair) {
    const Content c = dense_content(9, 500);
    const auto groups = partition(c.boxes.size(), [&](std::size_t i, std::size_t j) {
        const BBox& a = c.boxes[i];
        const BBox& b = c.boxes[j];
        return (mid(a) >= b.y0 && mid(a) <= b.y1) || (mid(b) >= a.y0 && mid(b) <= a.y1);
    });
    std::size_t members = 0;
    const auto rows = rows_by_centre(c.boxes);
    for (const auto& row : rows) {
        members += row.size();
    }
    EXPECT_EQ(rows.size(), groups.size());
    EXPECT_EQ(members, c.boxes.size());
    for (const auto& row : rows) {
        const auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
            return std::find(group.begin(), group.end(), row.front()) != group.end();
        });
        ASSERT_NE(g, groups.end());
        EXPECT_EQ(g->size(), row.size());
    }
}

Atom text(std::string value, double x, double y, double h) {
    Atom a;
    a.value = std::move(value);
    a.x = x;
    a.y = y;
    a.w = 0.6 * h * static_cast<double>(utf8_to_u32(a.value).size());
    a.h = h;
    a.font_size = h;
    return a;
}

// Every sign against every number, the nearest start first.
std::vector<Atom> joined_by_every_pair(const std::vector<Atom>& input) {
    std::vector<std::optional<Atom>> atoms(input.begin(), input.end());
    auto lone_sign = [](const Atom& a) {
        const std::string v = trim_unicode(a.value);
        return v == "φ" || v == "Ø" || v == "⌀" || v == "∅";
    };
    auto number = [](const Atom& a) {
        const std::string v = trim_unicode(a.value);
        return !v.empty() && v[0] >= '0' && v[0] <= '9';
    };
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!atoms[i] || !lone_sign(*atoms[i])) {
            continue;
        }
        const Atom& s = *atoms[i];
        std::optional<std::size_t> best;
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            if (k == i || !atoms[k] || !number(*atoms[k])) {
                continue;
            }
            const Atom& n = *atoms[k];
            const double h = std::max(s.h, n.h), gap = n.x0() - s.x1();
            const bool cross =
                (s.cy() >= n.y0() && s.cy() <= n.y1()) || (n.cy() >= s.y0() && n.cy() <= s.y1());
            if (gap < -0.5 * h || gap > 0.8 * h || !cross || n.cx() <= s.cx()) {
                continue;
            }
            if (!best || n.x < atoms[*best]->x) {
                best = k;
            }
        }
        if (best) {
            Atom j = *atoms[*best];
            j.value = "φ" + trim_unicode(j.value);
            j.w = j.x1() - std::min(s.x, j.x);
            j.x = std::min(s.x, j.x);
            atoms[i] = j;
            atoms[*best].reset();
        }
    }
    std::vector<Atom> out;
    for (auto& a : atoms) {
        if (a) {
            out.push_back(*a);
        }
    }
    return out;
}

// Catches: a sign joined to another number than the nearest, a number taken twice,
// a tall number out of the searched area.
TEST(PageContent, PrefixSignsAsEveryPair) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(0.0, 80.0), height(1.5, 9.0);
    static const char* const values[] = {"φ", "12", "Ø", "3.5", "x", "7", "⌀", "40"};
    std::vector<Atom> atoms;
    for (int i = 0; i < 800; ++i) {
        atoms.push_back(text(values[i % 8], pos(rng), pos(rng), height(rng)));
    }
    EXPECT_EQ(join_prefix_signs(atoms), joined_by_every_pair(atoms));
}

} // namespace
} // namespace kestrona
