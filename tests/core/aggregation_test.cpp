// Aggregation of synthetic atoms: grouping by overlap and height tier, the stacked
// tolerance form, the plain join and the reading order of clusters.
#include <gtest/gtest.h>

#include "core/recognition/aggregation.h"
#include "tests/support/atoms.h"

namespace kestrona {
namespace {

Atom text(const std::string& value, double x, double y, double w, double h, double font_size = 0.0) {
    return test_support::text_atom(value, x, y, w, h, 0.0, font_size);
}

Atom symbol(const std::string& value, double x, double y, double w, double h, double font_size = 0.0) {
    return test_support::symbol_atom(value, x, y, w, h, 0.0, font_size);
}

std::vector<std::string> cluster_texts(const AggregateResult& r) {
    std::vector<std::string> out;
    for (const auto& c : r.clusters) {
        out.push_back(c.text);
    }
    return out;
}

struct AggregateCase {
    const char* name;
    std::vector<Atom> atoms;
    double percent;
    std::vector<std::string> clusters; // texts in reading order
    std::string text;
};

class AggregateTable : public ::testing::TestWithParam<AggregateCase> {};

TEST_P(AggregateTable, GivesClustersAndText) {
    const auto& c = GetParam();
    const auto r = aggregate_atoms(c.atoms, c.percent);
    EXPECT_EQ(cluster_texts(r), c.clusters);
    EXPECT_EQ(r.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Aggregation, AggregateTable,
    ::testing::Values(
        // A lone atom: its trimmed value (catches untrimmed output).
        AggregateCase{"one_atom", {text("  12.5 ", 0, 0, 20, 10, 10)}, 55.0, {"12.5"}, "12.5"},
        // Same size, 2 pt apart, one baseline: joined without a space.
        AggregateCase{
            "same_line_digits", {text("1", 0, 0, 6, 10, 10), text("2", 8, 0, 6, 10, 10)}, 55.0, {"12"}, "12"},
        // Vertical centres 1.5 apart with size 10: the strict same-line rule keeps
        // them apart (catches a rule measured against the wrong size or tolerance).
        AggregateCase{"same_tier_offset",
                      {text("1", 0, 0, 6, 10, 10), text("2", 8, 1.5, 6, 10, 10)},
                      55.0,
                      {"1", "2"},
                      "1 2"},
        // A size-6 digit right of a size-10 one with its centre inside: joined.
        AggregateCase{
            "small_index_joins", {text("5", 0, 0, 6, 10, 10), text("2", 7, 0, 4, 6, 6)}, 55.0, {"52"}, "52"},
        // With 80 %, height-10 boxes widen by 4 a side: a gap of 7.9 overlaps.
        AggregateCase{"gap_7_9_overlaps",
                      {text("1", 0, 0, 5, 10, 10), text("2", 12.9, 0, 5, 10, 10)},
                      80.0,
                      {"12"},
                      "12"},
        // A gap of exactly 8 does not (the overlap test is strict).
        AggregateCase{"gap_8_no_overlap",
                      {text("1", 0, 0, 5, 10, 10), text("2", 13, 0, 5, 10, 10)},
                      80.0,
                      {"1", "2"},
                      "1 2"},
        // A larger right atom (ratio >= 0.65) follows the same-line rule measured
        // against the left atom's size: 0.9 apart joins (<= 0.1 × 10) ...
        AggregateCase{"larger_right_same_line",
                      {text("1", 0, 0, 6, 10, 10), text("2", 7, -4.1, 6, 20, 20)},
                      55.0,
                      {"12"},
                      "12"},
        // ... and 1.1 apart does not, although it would be within 0.1 × 20.
        AggregateCase{"larger_right_left_size_rules",
                      {text("1", 0, 0, 6, 10, 10), text("2", 7, -3.9, 6, 20, 20)},
                      55.0,
                      {"1", "2"},
                      "1 2"},
        // Three small tolerance texts on the right: only top and bottom written.
        AggregateCase{"three_tolerances",
                      {text("20", 0, 0, 14, 10, 10), text("+0.1", 15, -1, 10, 4, 4),
                       text("+0.05", 15, 3, 10, 4, 4), text("-0.2", 15, 7, 10, 4, 4)},
                      55.0,
                      {"20(+0.1,-0.2)"},
                      "20(+0.1,-0.2)"},
        // Two small texts side by side at one height: the left one is the upper.
        AggregateCase{
            "tolerances_side_by_side",
            {text("20", 0, 0, 14, 10, 10), text("-0.2", 22, 3, 8, 4, 4), text("+0.1", 14, 3, 8, 4, 4)},
            55.0,
            {"20(+0.1,-0.2)"},
            "20(+0.1,-0.2)"},
        // All of one size: no tolerance form, plain join.
        AggregateCase{"one_size_plain",
                      {text("20", 0, 0, 14, 10, 10), text("H7", 15, 0, 14, 10, 10)},
                      55.0,
                      {"20H7"},
                      "20H7"},
        // Symbols take part in the base text; a small symbol is not a tolerance text.
        AggregateCase{"symbol_in_base",
                      {text("20", 10, 0, 14, 10, 10), text("+0.1", 25, -1, 10, 4, 4),
                       text("-0.2", 25, 7, 10, 4, 4), symbol("φ", 0, 0, 9, 10, 10)},
                      55.0,
                      {"φ20(+0.1,-0.2)"},
                      "φ20(+0.1,-0.2)"},
        // Rows are read top to bottom: the lower cluster comes second even when it
        // was given first and lies further left.
        AggregateCase{"reading_order_rows",
                      {text("B", 0, 30, 6, 10, 10), text("A", 50, 0, 6, 10, 10)},
                      55.0,
                      {"A", "B"},
                      "A B"},
        // Blank clusters stay in the list but add nothing to the text.
        AggregateCase{"blank_cluster",
                      {text("  ", 0, 0, 6, 10, 10), text("7", 50, 0, 6, 10, 10)},
                      55.0,
                      {"", "7"},
                      "7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Aggregation, EmptyInputGivesNothing) {
    const auto r = aggregate_atoms({});
    EXPECT_TRUE(r.clusters.empty());
    EXPECT_EQ(r.text, "");
    EXPECT_FALSE(r.content_bbox.has_value());
    EXPECT_EQ(r.ref_font_height, 0.0);
}

// The stacked tolerance of the documented example keeps the exact characters of the
// small texts and ignores the atoms' input order (catches order-dependent assembly).
TEST(Aggregation, StackedToleranceKeepsCharacters) {
    const std::vector<Atom> atoms{text("−0.2", 30, 7, 10, 4, 4), text("Φ20", 0, 0, 28, 10, 10),
                                  text("+0.1", 30, -1, 10, 4, 4)};
    const auto r = aggregate_atoms(atoms, 80.0);
    ASSERT_EQ(r.clusters.size(), 1u);
    EXPECT_EQ(r.clusters[0].text, "Φ20(+0.1,−0.2)");
    EXPECT_EQ(r.clusters[0].bbox, (BBox{0, -1, 40, 11}));
    EXPECT_EQ(r.content_bbox, (BBox{0, -1, 40, 11}));
    EXPECT_EQ(r.ref_font_height, 10.0);
}

// A sign exported as a text of its own before the upper value (heatsink drawing,
// SolidWorks 2013: "+" and "0,027" over "0") belongs to that value; without this the
// upper value would be the lone sign and the figure lost.
TEST(Aggregation, LoneSignJoinsItsValue) {
    const std::vector<Atom> atoms{text("13,50 H8", 0, 0, 47, 13.5, 11), text("+", 47.1, -3, 4.2, 8.6, 7),
                                  text("0,027", 51.4, -3, 17.5, 8.6, 7), text("0", 51.4, 4, 3.9, 8.6, 7)};
    EXPECT_EQ(tolerance_form_text(atoms), std::optional<std::string>("13,50 H8(+0,027,0)"));
    // Values side by side stay two values (the left one is the upper).
    const std::vector<Atom> pair{text("20", 0, 0, 14, 10, 10), text("+0.1", 14, 3, 8, 4, 4),
                                 text("-0.2", 22, 3, 8, 4, 4)};
    EXPECT_EQ(tolerance_form_text(pair), std::optional<std::string>("20(+0.1,-0.2)"));
}

// A cluster whose small texts stand left of the large ones (a prefix such as a
// count) has no tolerance form (catches a missing right-edge test).
TEST(Aggregation, SmallTextsOnTheLeftAreNoTolerance) {
    const std::vector<Atom> atoms{text("2x", 0, 3, 6, 4, 4), text("4x", 0, 7, 6, 4, 4),
                                  text("M3", 8, 0, 14, 10, 10)};
    EXPECT_FALSE(tolerance_form_text(atoms).has_value());
}

// Two rows in one cluster (centres outside each other's heights) are joined top row
// first with one space.
TEST(Aggregation, JoinClusterAtomsRowsTopFirst) {
    const std::vector<Atom> atoms{text("B", 0, 20, 5, 10), text("A", 6, 0, 5, 10), text("C", 6, 20, 5, 10)};
    EXPECT_EQ(join_cluster_atoms(atoms), "A BC");
}

// Only symbols: the reference height is the largest symbol size, here the font
// size that exceeds width and height.
TEST(Aggregation, SymbolOnlyReferenceHeight) {
    const auto r = aggregate_atoms({symbol("丨", 0, 0, 0.5, 8, 12), symbol("丨", 20, 0, 0.5, 9, 0)});
    EXPECT_EQ(r.ref_font_height, 12.0);
}

// The second grouping merges groups whose union boxes meet where no two atoms do:
// "5" links to neither "20" nor "+0.1" alone, but its centre lies within the height
// of the group {20, +0.1} (catches a missing or repeated second grouping).
TEST(Aggregation, SecondGroupingMergesGroups) {
    const std::vector<Atom> atoms{text("20", 0, 0, 14, 10, 10), text("+0.1", 13.5, -1, 10, 4, 4),
                                  text("5", 16, 6, 4, 4, 4)};
    const auto first = group_boxes({atoms[0].bbox(), atoms[1].bbox(), atoms[2].bbox()}, {10, 4, 4}, 0.0);
    ASSERT_EQ(first.size(), 2u);
    const auto r = aggregate_atoms(atoms, 0.0);
    ASSERT_EQ(r.clusters.size(), 1u);
    EXPECT_EQ(r.clusters[0].text, "20(+0.1,5)");
}

TEST(Aggregation, GroupBoxesUnionFindOrder) {
    // 0 and 2 join, 1 alone: groups in order of their smallest member.
    const auto groups = group_boxes({{0, 0, 10, 10}, {100, 0, 110, 10}, {9, 0, 19, 10}}, {10, 10, 10}, 0.0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(groups[1], (std::vector<std::size_t>{1}));
}

TEST(Aggregation, ClusterReadingOrderWithinRowByX0) {
    AtomCluster a{{}, {50, 0, 60, 10}, "a"};
    AtomCluster b{{}, {0, 2, 10, 12}, "b"};
    AtomCluster c{{}, {0, 40, 10, 50}, "c"};
    const auto sorted = sort_clusters_reading_order({c, a, b});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].text, "b");
    EXPECT_EQ(sorted[1].text, "a");
    EXPECT_EQ(sorted[2].text, "c");
}

} // namespace
} // namespace kestrona
