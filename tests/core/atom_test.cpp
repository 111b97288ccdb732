// Atoms and reading geometry: angle comparison, directions, projections, angle
// buckets, the reference angle, reading lines and their joining; UTF-8 trimming.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/atom.h"
#include "core/text/utf8.h"
#include "core/geometry/reading_geometry.h"
#include "tests/support/atoms.h"

namespace kestrona {
namespace {

using test_support::text_atom;

Atom at_angle(double angle) {
    return text_atom("1", 0, 0, 5, 5, angle);
}

TEST(Atom, DerivedValuesAndTypoSize) {
    const Atom a = text_atom("12", 10, 20, 30, 8, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(a.x1(), 40);
    EXPECT_DOUBLE_EQ(a.y1(), 28);
    EXPECT_DOUBLE_EQ(a.cx(), 25);
    EXPECT_DOUBLE_EQ(a.cy(), 24);
    EXPECT_DOUBLE_EQ(typo_size(a), 8); // unknown font size: the box height
    Atom b = a;
    b.font_size = 3.5;
    EXPECT_DOUBLE_EQ(typo_size(b), 3.5);
    const auto c = atom_aabb_corners(a);
    // Corner order is fixed: every corner-based rule depends on it.
    EXPECT_EQ(c[0].x, 10);
    EXPECT_EQ(c[0].y, 20);
    EXPECT_EQ(c[1].x, 40);
    EXPECT_EQ(c[1].y, 20);
    EXPECT_EQ(c[2].x, 40);
    EXPECT_EQ(c[2].y, 28);
    EXPECT_EQ(c[3].x, 10);
    EXPECT_EQ(c[3].y, 28);
}

TEST(ReadingGeometry, AngleDiffTable) {
    struct Case {
        double a, b, expected;
    };
    // Catches a missing modulo reduction and the wrong half of the circle.
    const Case cases[] = {{359, 1, 2},     {-90, 270, 0},  {0, 180, 180}, {10, -10, 20},
                          {720.5, 0, 0.5}, {-179, 179, 2}, {90, -90, 180}};
    for (const auto& c : cases) {
        EXPECT_NEAR(angle_diff(c.a, c.b), c.expected, 1e-12) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(same_angle(at_angle(359), at_angle(1)));
    EXPECT_TRUE(same_angle(at_angle(10), at_angle(12))); // exactly 2.0: inclusive
    EXPECT_FALSE(same_angle(at_angle(10), at_angle(12.01)));
    EXPECT_TRUE(same_angle(at_angle(10), at_angle(15), 5.0));
}

TEST(ReadingGeometry, DirectionsAndProjection) {
    const Vec2 l0 = left_dir(0);
    EXPECT_NEAR(l0.x, 0, 1e-15);
    EXPECT_NEAR(l0.y, -1, 1e-15); // glyph tops point up the page
    const Vec2 l90 = left_dir(-90);
    EXPECT_NEAR(l90.x, -1, 1e-15); // text running up: glyph tops point left
    EXPECT_NEAR(l90.y, 0, 1e-15);
    const Vec2 uv = page_to_reading_uv(10, 20, 0);
    EXPECT_DOUBLE_EQ(uv.x, 10);
    EXPECT_DOUBLE_EQ(uv.y, -20);
    const Vec2 uv2 = page_to_reading_uv(10, 20, -90);
    EXPECT_NEAR(uv2.x, -20, 1e-12); // u grows up the page
    EXPECT_NEAR(uv2.y, -10, 1e-12);

    const Atom a = text_atom("x", 10, 20, 30, 8);
    const LocalProjection p = local_projection(a, 0);
    EXPECT_DOUBLE_EQ(p.u_min, 10);
    EXPECT_DOUBLE_EQ(p.u_max, 40);
    EXPECT_DOUBLE_EQ(p.v_min, -28);
    EXPECT_DOUBLE_EQ(p.v_max, -20);
    EXPECT_DOUBLE_EQ(p.u_c, 25);
    EXPECT_DOUBLE_EQ(p.v_c, -24);
    const LocalProjection q = local_projection(a, 90);
    EXPECT_NEAR(q.u_min, 20, 1e-12);
    EXPECT_NEAR(q.u_max, 28, 1e-12);
    EXPECT_NEAR(q.u_c, 24, 1e-12);
    EXPECT_NEAR(reading_sort_u(a, 90), 24, 1e-12);
}

TEST(ReadingGeometry, BboxToleranceEps) {
    const BBox box{0, 0, 50, 20};
    EXPECT_DOUBLE_EQ(bbox_tolerance_eps({}, box, 1.0), 0.2);  // no text: the box height
    EXPECT_DOUBLE_EQ(bbox_tolerance_eps({}, box, 0.0), 1e-6); // never below 1e-6
    EXPECT_DOUBLE_EQ(bbox_tolerance_eps({}, box, -5.0), 1e-6);
    const std::vector<Atom> atoms{text_atom("1", 0, 0, 5, 4, 0, 3.5), text_atom("2", 0, 0, 5, 12, 0, 0),
                                  text_atom("3", 0, 0, 5, 4, 0, 10)};
    EXPECT_DOUBLE_EQ(bbox_tolerance_eps(atoms, box, 10.0),
                     1.2); // largest typo_size: the h of the unsized atom
}

TEST(ReadingGeometry, RoundDecimalsIsCorrectlyRoundedHalfEven) {
    struct Case {
        double x;
        int d;
        double expected;
    };
    // 2.675 is stored below the half (2.67499999…): naive x*100 rounding gives 2.68.
    // 0.125 is an exact half: ties go to even. -29.9998 comes back as -30.
    const Case cases[] = {{2.675, 2, 2.67},     {0.125, 2, 0.12}, {0.375, 2, 0.38},
                          {-29.9998, 2, -30.0}, {0.004, 2, 0.0},  {0.006, 2, 0.01},
                          {1.25, 1, 1.2},       {1.35, 1, 1.4},   {-0.25, 1, -0.2}};
    for (const auto& c : cases) {
        EXPECT_EQ(round_decimals(c.x, c.d), c.expected) << c.x;
    }
}

TEST(ReadingGeometry, AngleBucketsAreNotTransitive) {
    const std::vector<Atom> atoms{at_angle(0), at_angle(1.5), at_angle(3.0), at_angle(1.0)};
    const auto buckets = angle_buckets(atoms);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0], (std::vector<std::size_t>{0, 1, 3})); // compared with the first member only
    EXPECT_EQ(buckets[1], (std::vector<std::size_t>{2}));
    EXPECT_TRUE(bucket_text_atoms_by_angle({}).empty());
}

TEST(ReadingGeometry, BucketAnglesAndReferenceAngle) {
    // 0.004 and 0.006 share a bucket but round to two values; the first met wins the tie.
    const auto b = bucket_text_atoms_by_angle({at_angle(0.004), at_angle(0.006)});
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].angle, 0.0);
    EXPECT_EQ(reference_reading_angle({at_angle(0.006), at_angle(0.004)}), 0.01);
    EXPECT_EQ(reference_reading_angle({at_angle(90), at_angle(0), at_angle(0), at_angle(90)}), 90.0);
    EXPECT_EQ(reference_reading_angle({at_angle(0), at_angle(90), at_angle(90)}), 90.0);
    EXPECT_EQ(reference_reading_angle({}), 0.0);
    EXPECT_EQ(reference_reading_angle({at_angle(-29.9998)}), -30.0);

    const auto two = bucket_text_atoms_by_angle({at_angle(-90), at_angle(0), at_angle(-89.5), at_angle(1)});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].angle, -90.0);
    EXPECT_EQ(two[0].indices, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(two[1].angle, 0.0);
    EXPECT_EQ(two[1].atoms.size(), 2u);
}

TEST(ReadingGeometry, ReadingLineBottomTolerance) {
    // Font size 10: lines join when bottoms differ by at most 3.0.
    for (const auto& [dy, lines] : std::vector<std::pair<double, std::size_t>>{{3.0, 1}, {3.01, 2}}) {
        const std::vector<Atom> atoms{text_atom("A", 0, 0, 8, 10, 0, 10),
                                      text_atom("B", 20, dy, 8, 10, 0, 10)};
        EXPECT_EQ(group_atoms_reading_lines(atoms, 0).size(), lines) << dy;
    }
}

TEST(ReadingGeometry, JoinHorizontalLinesTopFirstLeftToRight) {
    const std::vector<Atom> atoms{text_atom(" 7 ", 30, 20, 5, 10, 0, 10),
                                  text_atom("lower", 0, 40, 20, 10, 0, 10),
                                  text_atom("1", 0, 20, 5, 10, 0, 10), text_atom("  ", 50, 20, 5, 10, 0, 10)};
    EXPECT_EQ(join_atoms_reading_order(atoms, 0), "17 lower");
    EXPECT_EQ(join_atoms_reading_order(atoms, 0, "\n"), "17\nlower");
}

TEST(ReadingGeometry, JoinUpwardTextBottomToTopLinesLeftToRight) {
    // Text at -90: each word box is tall and narrow; within a line the word lower on
    // the page comes first; the line further left comes first.
    const std::vector<Atom> atoms{
        text_atom("B", 100, 50, 10, 8, -90, 10), text_atom("A", 100, 80, 10, 8, -90, 10),
        text_atom("D", 60, 50, 10, 8, -90, 10), text_atom("C", 60, 80, 10, 8, -90, 10)};
    const auto lines = group_atoms_reading_lines(atoms, -90);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(join_atoms_reading_order(atoms, -90), "CD AB");
    // Text at 90 (running down): top word first, lines left to right as well.
    std::vector<Atom> down = atoms;
    for (auto& a : down) {
        a.angle = 90;
    }
    EXPECT_EQ(join_atoms_reading_order(down, 90), "DC BA");
    // Upside-down text: the right word first; lines still come top of the page first
    // (180 counts as nearer to 90 than to 0, so the line key is not negated).
    const std::vector<Atom> flipped{text_atom("X", 0, 0, 5, 10, 180, 10),
                                    text_atom("Y", 20, 0, 5, 10, 180, 10),
                                    text_atom("Z", 0, 30, 5, 10, 180, 10)};
    EXPECT_EQ(join_atoms_reading_order(flipped, 180), "YX Z");
}

TEST(ReadingGeometry, JoinOfBlankAtomsIsEmpty) {
    const std::vector<Atom> atoms{text_atom(" ", 0, 0, 5, 10, 0, 10),
                                  text_atom("\u3000\u00a0", 0, 30, 5, 10, 0, 10)};
    EXPECT_EQ(join_atoms_reading_order(atoms, 0), "");
    EXPECT_TRUE(group_atoms_reading_lines({}, 0).empty());
}

TEST(AtomText, WhiteSpaceTrimming) {
    struct Case {
        const char* in;
        const char* out;
    };
    // NBSP and U+3000 are white space; U+200B is not.
    const Case cases[] = {{"  12 ", "12"},
                          {"\u00a0\u00b112\u3000", "\u00b112"},
                          {"\u200b1", "\u200b1"},
                          {"\t\n", ""},
                          {"中 文", "中 文"}};
    for (const auto& c : cases) {
        EXPECT_EQ(trim_unicode(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(is_blank("\u2003 "));
    EXPECT_FALSE(is_blank("\u200b"));
    EXPECT_EQ(utf8_length("Ø12丨"), 4u);
    EXPECT_EQ(u32_to_utf8(utf8_to_u32("φ±°⌀中")), "φ±°⌀中");
    EXPECT_EQ(utf8_to_u32("\xff"
                          "a"),
              (std::u32string{0xFFFD, U'a'}));
}

} // namespace
} // namespace kestrona
