// GridIndex: a query returns exactly the boxes that meet the query box, in list
// order, whatever their size (lines across the sheet, points) or values (not finite,
// inverted); visit stops when asked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/geometry/grid_index.h"

namespace kestrona {
namespace {

bool meets(const BBox& a, const BBox& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Catches: boxes missed in neighbouring cells, wide boxes or points lost, ids out of
// order or repeated.
TEST(GridIndex, QueryEqualsTestingEveryBox) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0.0, 500.0), small(0.0, 6.0), big(0.0, 400.0);
    std::vector<BBox> boxes;
    for (int i = 0; i < 3000; ++i) {
        const double x = pos(rng), y = pos(rng);
        const double w = i % 50 == 0 ? big(rng) : small(rng), h = i % 70 == 0 ? big(rng) : small(rng);
        boxes.push_back(i % 9 == 0 ? BBox{x, y, x, y} : BBox{x, y, x + w, y + h});
    }
    const GridIndex grid(boxes, 4.0);
    for (int q = 0; q < 300; ++q) {
        const double x = pos(rng) - 20.0, y = pos(rng) - 20.0;
        const BBox area{x, y, x + small(rng) * 5.0, y + small(rng) * 5.0};
        std::vector<int> expected;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            if (meets(boxes[i], area)) {
                expected.push_back(i);
            }
        }
        ASSERT_EQ(grid.query(area), expected) << q;
    }
}

// Catches: a box with a NaN or infinite corner dropped (callers decide about it with
// their own test), a NaN query answering nothing, an inverted box returned.
TEST(GridIndex, IrregularBoxesAndQueries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<BBox> boxes{
        {0, 0, 1, 1}, {nan, 0, 1, 1}, {5, 5, 4, 4}, {0, 0, inf, 1}, everywhere_box()};
    const GridIndex grid(boxes);
    EXPECT_EQ(grid.query({0.5, 0.5, 0.5, 0.5}), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(grid.query({100, 100, 101, 101}), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(grid.query({nan, 0, 1, 1}), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(GridIndex().query({0, 0, 1, 1}).empty());
}

// Catches: visit going on after the caller has seen enough, or missing boxes.
TEST(GridIndex, VisitStopsEarly) {
    std::vector<BBox> points(100, point_box(3.0, 3.0));
    const GridIndex grid(points);
    int seen = 0;
    EXPECT_FALSE(grid.visit({2, 2, 4, 4}, [&](int) { return ++seen < 5; }));
    EXPECT_EQ(seen, 5);
    seen = 0;
    EXPECT_TRUE(grid.visit({2, 2, 4, 4}, [&](int) { return ++seen > 0; }));
    EXPECT_EQ(seen, 100);
}

} // namespace
} // namespace kestrona
