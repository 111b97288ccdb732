// Recognition filters: pattern parsing, keyword discards, the oversized-character
// filter and the text-height filters of symbols and cell dividers.
#include <gtest/gtest.h>

#include "core/recognition/filters.h"
#include "core/settings/app_settings.h"
#include "tests/support/atoms.h"

namespace kestrona {
namespace {

// Runs the recognition filters on small hand-built atoms and clusters, so that every size deciding
// a result is written in the test itself. The pattern tests parse pattern text into lists, then
// hand those lists to the cluster matchers. The geometry tests pass atoms with a percentage, and
// compare the values or the number of atoms that survive. The helpers place each atom at the
// origin, since only its size, kind and value matter here. No state is shared, so the tests can
// run in any order.
Atom atom(AtomKind kind, const std::string& value, double w, double h, double font_size = 0.0) {
    return kind == AtomKind::Text ? test_support::text_atom(value, 0, 0, w, h, 0.0, font_size)
                                  : test_support::symbol_atom(value, 0, 0, w, h, 0.0, font_size);
}

// One number serves as width, height and font size, so the expected result does not depend on
// which of them a filter measures.
Atom text(const std::string& value, double size) {
    return atom(AtomKind::Text, value, size, size, size);
}

// Keeps the input order, so comparing with a literal list also checks that a filter does not
// reorder its survivors.
std::vector<std::string> values(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    for (const Atom& a : atoms) {
        out.push_back(a.value);
    }
    return out;
}

TEST(FilterPatterns, ParsesSeparatorsAndLineBreaks) {
    // Full-width semicolon, CR LF and empty pieces (catches splitting only at ";").
    EXPECT_EQ(parse_filter_text_patterns("处；:\r\n\r\nII;;"), (std::vector<std::string>{"处", ":", "II"}));
    // A lone CR and a lone LF each separate pieces, and the blanks around a piece are trimmed.
    EXPECT_EQ(parse_filter_text_patterns(" a \rb\n c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(parse_filter_text_patterns("  \n ").empty());
    // An absent setting gives the same empty list as a blank one.
    EXPECT_TRUE(parse_filter_text_patterns(std::nullopt).empty());
}

TEST(FilterPatterns, DefaultsParseToTheDocumentedLists) {
    EXPECT_EQ(parse_filter_text_patterns(FILTER_TEXT_PATTERNS.fallback),
              (std::vector<std::string>{"处", ":", "II"}));
    const auto exact = parse_filter_text_patterns(FILTER_TEXT_EXACT_PATTERNS.fallback);
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(exact.size(), 20u);
    EXPECT_EQ(exact[5], "0");
    EXPECT_EQ(exact[10], "丨丨丨丨丨");
    EXPECT_EQ(exact.back(), "I-I");
}

// The name becomes part of the test name, so it has to be unique and limited to ASCII letters,
// digits and underscores.
struct DiscardCase {
    const char* name;
    std::string text;
    bool discarded;
};

class DefaultKeywordTable : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(DefaultKeywordTable, DiscardsAsDocumented) {
    const auto contains = parse_filter_text_patterns(FILTER_TEXT_PATTERNS.fallback);
    const auto exact = parse_filter_text_patterns(FILTER_TEXT_EXACT_PATTERNS.fallback);
    // Either list is enough to discard: "SECTION II" falls to the contained "II", while "0" falls
    // only to the exact list. That is why "10" and "0.5" stay although they contain a zero.
    EXPECT_EQ(cluster_should_discard(GetParam().text, contains, exact), GetParam().discarded);
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, DefaultKeywordTable,
    ::testing::Values(DiscardCase{"one_I_kept", "M6-I", false},
                      DiscardCase{"II_discarded", "SECTION II", true},
                      DiscardCase{"zero_discarded", "0", true},
                      DiscardCase{"zero_spaced_discarded", " 0 ", true}, DiscardCase{"ten_kept", "10", false},
                      DiscardCase{"half_kept", "0.5", false}, DiscardCase{"section_discarded", "A-A", true},
                      DiscardCase{"letter_kept", "A", false}, DiscardCase{"other_section_kept", "A-B", false},
                      DiscardCase{"dividers_discarded", "丨丨丨", true},
                      DiscardCase{"six_dividers_kept", "丨丨丨丨丨丨", false},
                      DiscardCase{"colon_discarded", "比例 1:2", true}, DiscardCase{"empty_kept", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterPatterns, ContainsIsCaseSensitiveAndUntrimmed) {
    EXPECT_FALSE(cluster_matches_contains_filter("ii", {"II"}));
    EXPECT_TRUE(cluster_matches_contains_filter("a ", {" "}));
    // Exact matching trims the cluster text but not the pattern: "a " becomes "a" and no longer
    // equals the pattern "a ". Parsed patterns arrive already trimmed, so only a hand-made list
    // can hold such a pattern.
    EXPECT_FALSE(cluster_matches_exact_filter("a ", {"a "}));
}

TEST(FilterPatterns, EmptyPatternTextsKeepEveryCluster) {
    const std::vector<AtomCluster> clusters{{{}, {}, ""}, {{}, {}, "0"}, {{}, {}, "处"}};
    EXPECT_EQ(filter_clusters_by_text_patterns(clusters, "", "").size(), 3u);
    // "处" goes by the contains list and "0" by the exact list, which leaves the cluster with empty
    // text.
    const auto kept = filter_clusters_by_text_patterns(clusters, "处", "0");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, "");
}

TEST(OversizedFilter, BracketsAgainstDigitSize) {
    // Digits of size 10 and 125 %: the threshold is 12.5 (catches <= instead of <).
    const std::vector<Atom> texts{text("12", 10), text("(", 12.4), text(")", 12.5)};
    // A symbol needs just one ignore character to be at risk, unlike a text: "a)" goes because its
    // width of 13 reaches 12.5, though its height is 4. "()" stays at 12, and "φ" holds no ignore
    // character, so its size does not matter.
    const std::vector<Atom> symbols{atom(AtomKind::Symbol, "a)", 13, 4), atom(AtomKind::Symbol, "()", 12, 4),
                                    atom(AtomKind::Symbol, "φ", 30, 30)};
    const auto r = filter_oversized_ignore_symbols(symbols, texts, ")(", 125.0);
    EXPECT_EQ(values(r.text_atoms), (std::vector<std::string>{"12", "("}));
    EXPECT_EQ(values(r.symbol_atoms), (std::vector<std::string>{"()", "φ"}));
}

TEST(OversizedFilter, TextWithOtherCharactersIsKeptHoweverLarge) {
    // At 50 % the threshold is 10: "(12)" of size 20 stays because it is not made
    // only of ignore characters; " ( " (blank around) goes.
    const std::vector<Atom> texts{text("(12)", 20), text(" ( ", 15), text("  ", 30)};
    const auto r = filter_oversized_ignore_symbols({}, texts, ")(", 50.0);
    EXPECT_EQ(values(r.text_atoms), (std::vector<std::string>{"(12)", "  "}));
}

TEST(OversizedFilter, NothingDroppedWithoutDigitsOrIgnoreSet) {
    // Without a digit there is no reference size, so even a bracket four times as large as the
    // letter stays.
    const std::vector<Atom> texts{text("A", 10), text("(", 40)};
    EXPECT_EQ(filter_oversized_ignore_symbols({}, texts, ")(", 125.0).text_atoms.size(), 2u);
    const std::vector<Atom> with_digit{text("5", 10), text("(", 40)};
    EXPECT_EQ(filter_oversized_ignore_symbols({}, with_digit, "", 125.0).text_atoms.size(), 2u);
    // Zero percent switches the filter off; taken as a threshold of 0 it would drop the bracket.
    EXPECT_EQ(filter_oversized_ignore_symbols({}, with_digit, ")(", 0.0).text_atoms.size(), 2u);
    // The same atoms with every input present: 40 is above 12.5, so the bracket goes and the three
    // results above are not accidental.
    EXPECT_EQ(filter_oversized_ignore_symbols({}, with_digit, ")(", 125.0).text_atoms.size(), 1u);
}

TEST(OversizedFilter, AnyUnicodeDecimalDigitCounts) {
    // A full-width digit sets the digit size (catches an ASCII-only digit test).
    const std::vector<Atom> texts{text("５", 10), text(")", 20)};
    EXPECT_EQ(filter_oversized_ignore_symbols({}, texts, ")(", 125.0).text_atoms.size(), 1u);
    EXPECT_TRUE(is_decimal_digit(U'٣'));
    // A digit beyond U+FFFF, which a test on 16-bit units would miss.
    EXPECT_TRUE(is_decimal_digit(U'\U0001D7D8'));
    // Superscripts and Roman numerals are numeric in Unicode but not decimal digits. "/" and ":"
    // are the direct neighbours of "0" to "9" and catch a range that is one too wide.
    EXPECT_FALSE(is_decimal_digit(U'²'));
    EXPECT_FALSE(is_decimal_digit(U'Ⅷ'));
    EXPECT_FALSE(is_decimal_digit(U'/'));
    EXPECT_FALSE(is_decimal_digit(U':'));
}

struct HeightCase {
    const char* name;
    double symbol_height;
    bool kept;
};

class TemplateHeightTable : public ::testing::TestWithParam<HeightCase> {};

TEST_P(TemplateHeightTable, SixtyPercentAroundTen) {
    const std::vector<Atom> texts{text("5", 10)};
    const std::vector<Atom> symbols{atom(AtomKind::Symbol, "⌀", 1, GetParam().symbol_height)};
    // 60 % around 10 allows 4 to 16, both ends included. The box height of 100 must not be used
    // while text exists: it would allow 40 to 160 and drop every case.
    const auto kept = filter_template_symbols_by_text_height(symbols, texts, {0, 0, 100, 100}, 60.0);
    EXPECT_EQ(kept.size(), GetParam().kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Heights, TemplateHeightTable,
                         ::testing::Values(HeightCase{"h16_kept", 16.0, true},
                                           HeightCase{"h16_1_dropped", 16.1, false},
                                           HeightCase{"h4_kept", 4.0, true},
                                           HeightCase{"h3_9_dropped", 3.9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeightFilters, WithoutTextTheWorkBoxHeightIsTheReference) {
    const std::vector<Atom> dividers{atom(AtomKind::Symbol, "丨", 0.1, 19),
                                     atom(AtomKind::Symbol, "丨", 0.1, 9)};
    // The reference is 20, so 50 % allows 10 to 30: the divider of 19 stays and the one of 9 goes.
    const auto kept = filter_cell_dividers_by_text_height(dividers, {}, {0, 0, 50, 20}, 50.0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].h, 19.0);
    // A symbol atom among the "text" does not set the reference (kind "text" only).
    EXPECT_EQ(reference_text_height({atom(AtomKind::Symbol, "x", 5, 5, 5)}, {0, 0, 50, 20}), 20.0);
}

TEST(HeightFilters, DividerWithoutHeightUsesFontSize) {
    const std::vector<Atom> dividers{atom(AtomKind::Symbol, "丨", 0.1, 0.0, 10.0)};
    // The height of 0 alone would fail against the reference of 10; the font size of 10 matches it
    // exactly. The empty box plays no part because a text is present.
    EXPECT_EQ(filter_cell_dividers_by_text_height(dividers, {text("1", 10)}, {}, 50.0).size(), 1u);
}

TEST(HeightFilters, ZeroPercentKeepsEverything) {
    const std::vector<Atom> symbols{atom(AtomKind::Symbol, "⌀", 1, 500)};
    // A height of 500 against 10 passes, so zero percent means no check rather than an exact
    // match.
    EXPECT_EQ(filter_template_symbols_by_text_height(symbols, {text("1", 10)}, {}, 0.0).size(), 1u);
    EXPECT_TRUE(passes_height_deviation(0.0, 0.0, 0.0));
    // With a real percentage, 0 against 10 lies outside the 50 % band and is refused.
    EXPECT_FALSE(passes_height_deviation(0.0, 10.0, 50.0));
}

} // namespace
} // namespace kestrona
