// Template symbol matching on synthetic segments (anchoring, scale, direction,
// tolerance, priority, instance limit, consumed lines, reference heights), the
// library cache, and a symbol captured from a fixture PDF and found again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/symbols/built_library.h"
#include "core/symbols/line_extraction.h"
#include "core/symbols/sample_writing.h"
#include "core/symbols/symbol_matching.h"
#include "symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using symbols_test::seg;
using symbols_test::TempDir;

// Makes a library entry directly from line lists, without samples or a build. Each inner list
// becomes one variant in the given order, and empty lists are kept, which the test for skipped
// variants relies on.
BuiltSymbolRef symbol(const std::string& ch, const std::vector<std::vector<LineSegment>>& variants) {
    auto entry = std::make_shared<BuiltSymbolEntry>();
    entry->char_ = ch;
    for (const auto& paths : variants) {
        SymbolVariant v;
        v.paths = paths;
        entry->variants.push_back(v);
    }
    // Nothing else sets the count here, so it has to be kept equal to the number of variants by
    // hand.
    entry->variant_count = static_cast<int>(variants.size());
    return entry;
}

// ⊥: base (0,1)->(1,1) (the anchor: first of two equally long lines) and stem (0.5,0)->(0.5,1).
const std::vector<LineSegment> PERP = {seg(0, 1, 1, 1), seg(0.5, 0, 0.5, 1)};
// ∠: base (0,1)->(1,1) and a leg (0,1)->(0.8,0.4); not symmetric.
const std::vector<LineSegment> ANGLE = {seg(0, 1, 1, 1), seg(0, 1, 0.8, 0.4)};

// The template drawn on the page at `scale` with its origin at (x, y).
std::vector<LineSegment> place(const std::vector<LineSegment>& paths, double x, double y, double scale) {
    std::vector<LineSegment> out;
    for (const LineSegment& p : paths) {
        // Scales first, then shifts. PERP at (10, 2) with scale 10 becomes the base
        // (10,12)->(20,12) and the stem (15,2)->(15,12); many numbers in the tests below come from
        // this.
        out.push_back(seg(x + p.p1.x * scale, y + p.p1.y * scale, x + p.p2.x * scale, y + p.p2.y * scale));
    }
    return out;
}

// The order matters: line ids follow the index, so the lines of the first list get the lower ids.
std::vector<LineSegment> concat(std::vector<LineSegment> a, const std::vector<LineSegment>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// At 20 pt high, the box gives a reference height of 20 × 0.85 = 17 when there is no text.
const BBox BOX{0, 0, 200, 20};

// Takes the lines by value, so ids assigned during matching stay in the copy. Tests that look at
// ids afterwards call match_symbols_in_bbox directly with their own list.
std::vector<Atom> match(std::vector<LineSegment> lines, const SymbolLibrary& library,
                        LineIdSet* consumed = nullptr, const std::vector<Atom>& text = {}) {
    return match_symbols_in_bbox(BOX, text, lines, library, 3, 0.85, 1.0, consumed);
}

TEST(Matching, EmptyLibraryOrNoSegments) {
    // The 7 stands for a line taken earlier. A call that finds nothing must leave the caller's set
    // as it was, neither cleared nor extended.
    LineIdSet consumed{7};
    EXPECT_TRUE(match(place(PERP, 10, 2, 10), {}, &consumed).empty());
    EXPECT_TRUE(match({}, {{"⊥", symbol("⊥", {PERP})}}, &consumed).empty());
    EXPECT_EQ(consumed, LineIdSet{7});
}

// Found at twice the sample size; the atom covers the matched lines and carries
// the no-text reference height (20 pt box × 0.85).
TEST(Matching, ScaledSymbolGivesAtom) {
    // The stray line comes first so that the symbol's lines get ids 1 and 2. A matcher that
    // counted from its own first line would report 0 and 1.
    std::vector<LineSegment> lines = concat({seg(0, 0, 3, 3)}, place(PERP, 10, 2, 12));
    LineIdSet consumed;
    const auto atoms =
        match_symbols_in_bbox(BOX, {}, lines, {{"⊥", symbol("⊥", {PERP})}}, 3, 0.85, 1.0, &consumed);
    ASSERT_EQ(atoms.size(), 1u);
    const Atom& a = atoms[0];
    EXPECT_EQ(a.kind, AtomKind::Symbol);
    EXPECT_EQ(a.value, "⊥");
    // The base runs (10,14)->(22,14) and the stem (16,2)->(16,14), so their common bounds start at
    // (10, 2) and measure 12 by 12.
    EXPECT_DOUBLE_EQ(a.x, 10);
    EXPECT_DOUBLE_EQ(a.y, 2);
    EXPECT_DOUBLE_EQ(a.w, 12);
    EXPECT_DOUBLE_EQ(a.h, 12);
    EXPECT_EQ(a.angle, 0.0);
    EXPECT_EQ(a.page, 3);
    EXPECT_DOUBLE_EQ(a.font_size, 17.0);
    EXPECT_EQ(consumed, (LineIdSet{1, 2})); // ids were assigned in place, the stray line stays free
    EXPECT_EQ(lines[0].lid, 0);
}

// Pairs a template in its unit square with the lines drawn on the page, and says whether the one
// must be found in the other.
struct GeometryCase {
    const char* name;
    std::vector<LineSegment> paths;
    std::vector<LineSegment> drawn;
    bool found;
};

class MatchGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(MatchGeometry, FoundOrNot) {
    // Compares the exact count, so finding the same symbol twice fails as well as missing it.
    EXPECT_EQ(match(GetParam().drawn, {{"s", symbol("s", {GetParam().paths})}}).size(),
              GetParam().found ? 1u : 0u);
}

// Swaps the ends of the first line, which is the anchor in both PLUS and ANGLE. A reversed anchor
// turns the expected template by half a turn. For PLUS at (10, 2) the anchor then starts at (20,
// 7) and the stem is expected between (15, 12) and (15, 2), where it is. For ANGLE the leg's end
// is expected at (12, 18) but drawn at (18, 6).
std::vector<LineSegment> reversed_anchor(std::vector<LineSegment> lines) {
    std::swap(lines[0].p1, lines[0].p2);
    return lines;
}

// The mirror image, each line then drawn left to right as a CAD program would.
std::vector<LineSegment> mirrored(const std::vector<LineSegment>& lines, double axis_x) {
    std::vector<LineSegment> out;
    for (const LineSegment& l : lines) {
        LineSegment m = seg(2 * axis_x - l.p1.x, l.p1.y, 2 * axis_x - l.p2.x, l.p2.y);
        // Reflection reverses horizontal lines, and without this swap the mirror cases would test
        // a reversed anchor instead. ANGLE at (20, 2) mirrored about x = 25 gets its base back as
        // (20,12)->(30,12), but its leg becomes (22,6)->(30,12), at the wrong end of the base.
        if (m.p1.x > m.p2.x) {
            std::swap(m.p1, m.p2);
        }
        out.push_back(m);
    }
    return out;
}

// A plus sign fits itself turned by a half turn; the angle does not.
const std::vector<LineSegment> PLUS = {seg(0, 0.5, 1, 0.5), seg(0.5, 0, 0.5, 1)};

// The last two cases are ANGLE at (10, 2) with scale 10, written out by hand: base
// (10,12)->(20,12) and leg (10,12)->(18,6). One draws the leg from its far end, the other leaves
// it out.
INSTANTIATE_TEST_SUITE_P(
    Matching, MatchGeometry,
    ::testing::Values(
        GeometryCase{"same_size", ANGLE, place(ANGLE, 5, 5, 1), true},
        GeometryCase{"mirrored_asymmetric_not_found", ANGLE, mirrored(place(ANGLE, 20, 2, 10), 25), false},
        GeometryCase{"mirrored_symmetric_found", PERP, mirrored(place(PERP, 20, 2, 10), 25), true},
        // Longest line exactly vertical in the template: no x extent, never matches.
        GeometryCase{"vertical_anchor_never",
                     {seg(0.2, 0, 0.2, 1), seg(0, 0.5, 0.5, 0.5)},
                     place({seg(0.2, 0, 0.2, 1), seg(0, 0.5, 0.5, 0.5)}, 10, 2, 10),
                     false},
        GeometryCase{"reversed_anchor_half_turn_symmetric", PLUS, reversed_anchor(place(PLUS, 10, 2, 10)),
                     true},
        GeometryCase{"reversed_anchor_half_turn_asymmetric", ANGLE, reversed_anchor(place(ANGLE, 10, 2, 10)),
                     false},
        // Other lines match in either direction.
        GeometryCase{"other_line_reversed", ANGLE, {seg(10, 12, 20, 12), seg(18, 6, 10, 12)}, true},
        GeometryCase{"missing_line_no_partial_match", ANGLE, {seg(10, 12, 20, 12)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tolerance is per axis (a square): eps = 1 % of the 25 pt box height = 0.25 pt.
TEST(Matching, PerAxisTolerance) {
    const SymbolLibrary lib{{"∠", symbol("∠", {ANGLE})}};
    const auto drawn = place(ANGLE, 10, 2, 10); // leg ends at (18, 6)
    const auto match25 = [&](std::vector<LineSegment> lines) {
        return match_symbols_in_bbox({0, 0, 200, 25}, {}, lines, lib, 0).size();
    };
    // Both axes are off by 0.25 at once. The straight distance is about 0.35, so a circular
    // tolerance of 0.25 would reject this line.
    EXPECT_EQ(match25({drawn[0], seg(10, 12, 18.25, 5.75)}), 1u);
    // Moves the end of the leg that meets the base, showing that both ends get the same tolerance.
    EXPECT_EQ(match25({drawn[0], seg(9.75, 12.25, 18, 6)}), 1u);
    // Off by 0.26 on one axis is too much, although the distance is smaller than in the accepted
    // corner case above.
    EXPECT_EQ(match25({drawn[0], seg(10, 12, 18.26, 6)}), 0u);
    EXPECT_EQ(match25({drawn[0], seg(10, 12, 18, 6.26)}), 0u);
    // With 3.5 pt text the tolerance shrinks to 0.035 pt.
    Atom text;
    text.kind = AtomKind::Text;
    // Height and font size differ on purpose. One percent of the height would be 0.05 and would
    // accept the 0.04 offset in the last check; the font size of 3.5 gives 0.035 and rejects it.
    text.h = 5;
    text.font_size = 3.5;
    EXPECT_EQ(match({drawn[0], seg(10, 12, 18.03, 6.03)}, lib, nullptr, {text}).size(), 1u);
    EXPECT_EQ(match({drawn[0], seg(10, 12, 18.04, 6)}, lib, nullptr, {text}).size(), 0u);
}

TEST(Matching, InstancesInAnchorOrderAndAtMost32) {
    const SymbolLibrary lib{{"⊥", symbol("⊥", {PERP})}};
    std::vector<LineSegment> lines;
    for (int i = 0; i < 33; ++i) {
        // Copies stand 5 pt apart and are 4 pt wide, so they share no lines. The first is at x =
        // 160 and the last, number 33, at x = 0.
        lines = concat(lines, place(PERP, 5.0 * (32 - i), 2, 4)); // later copies further left
    }
    const auto atoms = match(lines, lib);
    ASSERT_EQ(atoms.size(), 32u);
    // Results follow the order of the lines, not the position on the page, so x falls from 160 to
    // 5 and the copy at x = 0 is the one beyond the limit.
    EXPECT_DOUBLE_EQ(atoms[0].x, 160);
    EXPECT_DOUBLE_EQ(atoms[2].x, 150);
    EXPECT_DOUBLE_EQ(atoms[31].x, 5);
}

// Table order is priority: the first symbol consumes lines a later one needs.
TEST(Matching, EarlierSymbolTakesLinesFirst) {
    const std::vector<LineSegment> sub = {seg(0, 1, 1, 1), seg(0.5, 0, 0.5, 1)};                   // B
    const std::vector<LineSegment> full = {seg(0, 1, 1, 1), seg(0.5, 0, 0.5, 1), seg(0, 0, 1, 0)}; // A ⊃ B
    // All three lines of A are drawn, so both symbols fit at the start. If A goes first, nothing
    // is left for B. If B goes first, just the top line is left, which is too little for A.
    const auto drawn = place(full, 10, 2, 10);
    const auto a_first = match(drawn, {{"A", symbol("A", {full})}, {"B", symbol("B", {sub})}});
    ASSERT_EQ(a_first.size(), 1u);
    EXPECT_EQ(a_first[0].value, "A");
    const auto b_first = match(drawn, {{"B", symbol("B", {sub})}, {"A", symbol("A", {full})}});
    ASSERT_EQ(b_first.size(), 1u);
    EXPECT_EQ(b_first[0].value, "B");
}

TEST(Matching, ConsumedLinesAreNeverUsed) {
    std::vector<LineSegment> lines = place(PERP, 10, 2, 10);
    // Ids are assigned before the call so that 1 is known to be the stem.
    assign_line_ids(lines);
    LineIdSet consumed{1};
    EXPECT_TRUE(
        match_symbols_in_bbox(BOX, {}, lines, {{"⊥", symbol("⊥", {PERP})}}, 0, 0.85, 1.0, &consumed).empty());
    // The base, id 0, was free but had no stem to go with it. A failed attempt must not mark the
    // lines it tried.
    EXPECT_EQ(consumed, LineIdSet{1});
}

TEST(Matching, SkipsEmptyVariantsAndTriesTheNext) {
    // The empty variant has no anchor to start from, and ANGLE fits the base but finds no leg.
    // Neither may end the search before PERP is tried.
    const SymbolLibrary lib{{"⊥", symbol("⊥", {{}, ANGLE, PERP})}};
    EXPECT_EQ(match(place(PERP, 10, 2, 10), lib).size(), 1u);
}

TEST(Matching, MixedIdsAreAProgrammingError) {
    std::vector<LineSegment> lines = place(PERP, 10, 2, 10);
    // One line now has an id and the other has none. Lists with ids on all lines or on none are
    // accepted; a mixed list must throw, as its ids can't be relied on to tell lines apart.
    lines[0].lid = 0;
    EXPECT_THROW(match_symbols_in_bbox(BOX, {}, lines, {{"⊥", symbol("⊥", {PERP})}}, 0), std::logic_error);
}

struct HeightCase {
    BBox box;
    double ratio;
    double expected;
};

class ReferenceHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(ReferenceHeight, WithoutText) {
    std::vector<LineSegment> lines = place(PERP, 1, 1, 4);
    // The last argument, 30, appears in none of the expected heights. In the case with a box of
    // zero height the symbol spans y = 1 to 5 and is still found, so the matcher doesn't drop
    // lines outside the box; callers filter them first.
    const auto atoms = match_symbols_in_bbox(GetParam().box, {}, lines, {{"⊥", symbol("⊥", {PERP})}}, 0,
                                             GetParam().ratio, 30.0);
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_DOUBLE_EQ(atoms[0].font_size, GetParam().expected);
}

// The plain case is 20 × 0.85 = 17. A ratio of 2.0 gives 20 and not 40, so the box height is the
// ceiling, and a ratio of 0 gives 1 instead of 0. The box without height gives 25, which is its
// width of 50 times 0.5.
INSTANTIATE_TEST_SUITE_P(Matching, ReferenceHeight,
                         ::testing::Values(HeightCase{{0, 0, 50, 20}, 0.85, 17.0},
                                           HeightCase{{0, 0, 50, 20}, 2.0, 20.0},
                                           HeightCase{{0, 0, 50, 20}, 0.0, 1.0},
                                           HeightCase{{0, 5, 50, 5}, 0.5, 25.0}));

TEST(Matching, ReferenceHeightFromTallestText) {
    Atom small, tall;
    small.kind = tall.kind = AtomKind::Text;
    // No font size is set here, so the height of 9 counts; the other atom counts with its font
    // size of 5. The larger one wins though it comes second in the list, and it is not multiplied
    // by 0.85, which would give 7.65.
    small.h = 9;
    tall.h = 4;
    tall.font_size = 5;
    std::vector<LineSegment> lines = place(PERP, 1, 1, 4);
    const auto atoms =
        match_symbols_in_bbox(BOX, {tall, small}, lines, {{"⊥", symbol("⊥", {PERP})}}, 0, 0.85, 30.0);
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_DOUBLE_EQ(atoms[0].font_size, 9.0);
}

// ---- library cache --------------------------------------------------------------

void write_built(const fs::path& root, const SymbolLibrary& lib) {
    // Writes the built file directly, without samples or a rebuild, and leaves the cache alone. A
    // test that writes twice must therefore change the modification time or clear the cache to see
    // the new content.
    symbols_test::write_file(built_symbols_path(root), built_symbols_to_json(lib));
}

TEST(SymbolLibraryCache, FollowsConfigurationOrderAndFileChanges) {
    TempDir dir("matching");
    const fs::path root = dir.path();
    // The four entries cover the cases: two switched on and built, x switched off, and ∅ switched
    // on but absent from the built file.
    save_library_config(root, {{{"⊥", "", "p", true, "template"},
                                {"x", "", "x", false, "template"},
                                {"∠", "", "a", true, "template"},
                                {"∅", "", "none", true, "template"}}});
    // Written in a different order from the configuration, so the order checked below can't come
    // from the file.
    write_built(root, {{"∠", symbol("∠", {ANGLE})}, {"⊥", symbol("⊥", {PERP})}, {"x", symbol("x", {PERP})}});
    // The cache is shared by the whole process, so content left by an earlier test has to go
    // first.
    clear_symbol_library_cache();
    auto ordered = load_ordered_symbol_library(root);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].first, "⊥");
    EXPECT_EQ(ordered[1].first, "∠");
    // With false the switched-off x is included too, giving three; ∅ still doesn't appear because
    // it was not built.
    EXPECT_EQ(load_ordered_symbol_library(root, false).size(), 3u);
    EXPECT_EQ(load_symbol_library(root, false).count("x"), 1u);
    EXPECT_EQ(symbol_library_path(root), built_symbols_path(root));

    // A rebuilt file (new modification time) is read again without clearing.
    write_built(root, {{"⊥", symbol("⊥", {PERP, ANGLE})}});
    // Two writes this close together could get the same time stamp, and the change would go
    // unnoticed. Moving the time 5 seconds ahead makes the difference certain.
    fs::last_write_time(built_symbols_path(root), fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ordered = load_ordered_symbol_library(root);
    ASSERT_EQ(ordered.size(), 1u);
    EXPECT_EQ(ordered[0].second->variants.size(), 2u);

    // The active root serves calls without a root until the cache is cleared.
    EXPECT_EQ(load_ordered_symbol_library().size(), 1u);
    EXPECT_EQ(symbol_library_path(), built_symbols_path(symbol_library_dir()));
    // Configuring another root drops the cached content of the old one.
    TempDir other("matching");
    // The new root has no built file, so an empty result proves that the old root's symbols aren't
    // served any longer.
    configure_symbol_library_root(other.path());
    EXPECT_TRUE(load_ordered_symbol_library().empty());
    configure_symbol_library_root(root);
    EXPECT_EQ(load_ordered_symbol_library().size(), 1u);

    // Neither a missing file nor broken JSON is an error to the caller: both give an empty
    // library, even though a good one was cached before.
    fs::remove(built_symbols_path(root));
    EXPECT_TRUE(load_ordered_symbol_library(root).empty());
    symbols_test::write_file(built_symbols_path(root), "{ not json");
    fs::last_write_time(built_symbols_path(root), fs::file_time_type::clock::now() + std::chrono::seconds(9));
    EXPECT_TRUE(load_ordered_symbol_library(root).empty());
    clear_symbol_library_cache();
}

// Several recognitions load and match at once while the GUI clears the cache.
TEST(SymbolLibraryCache, ConcurrentLoadsShareOnlyTheCache) {
    TempDir dir("matching");
    const fs::path root = dir.path();
    save_library_config(root, {{{"⊥", "", "p", true, "template"}}});
    write_built(root, {{"⊥", symbol("⊥", {PERP})}});
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // Each round makes its own list because matching writes ids into it; a list shared
                // between threads would be a data race.
                std::vector<LineSegment> lines = place(PERP, 10, 2, 10);
                found += static_cast<int>(
                    match_symbols_in_bbox(BOX, {}, lines, load_ordered_symbol_library(root), 0).size());
            }
        });
    }
    // Clears may fall between a load and its match, or during either. This thread adds nothing to
    // the count, so the total doesn't depend on timing.
    threads.emplace_back([] {
        for (int i = 0; i < 50; ++i) {
            clear_symbol_library_cache();
        }
    });
    for (auto& t : threads) {
        t.join();
    }
    // Four threads with 50 rounds and one symbol each make 200. A lower number means that some
    // load came back empty or a match was lost.
    EXPECT_EQ(found.load(), 200);
    clear_symbol_library_cache();
}

// A symbol captured from one drawing, built, and found on another at twice its size.
TEST(Matching, CapturedSampleFoundOnFixtureDrawing) {
    TempDir dir("matching");
    const fs::path root = dir / "符号库";
    fixture::PdfBuilder source;
    auto& page = source.add_page(fixture::PageSetup::a4_landscape());
    page.line({100, 110}, {110, 110}).line({105, 100}, {105, 110}); // ⊥, 10 pt
    page.text("A", {130, 110}, 10);
    source.save(dir / "source.pdf");
    const pdf::Document doc = pdf::Document::open(dir / "source.pdf");
    // The capture box ends at x = 115, so the letter at x = 130 stays out of the sample.
    // Registering stores the sample; the rebuild is what makes it available to the loader.
    const LibraryOutcome added =
        register_new_symbol(root, "⊥", "垂直度", doc, 0, {95, 95, 115, 115}, "source.pdf");
    ASSERT_TRUE(added.success) << added.message;
    ASSERT_TRUE(rebuild_symbol_library(root).success);

    fixture::PdfBuilder target;
    auto& t = target.add_page(fixture::PageSetup::a4_landscape());
    t.rect({200, 300, 300, 330});                                // a frame around it
    t.line({210, 325}, {230, 325}).line({220, 305}, {220, 325}); // ⊥, 20 pt
    t.line({240, 325}, {260, 325});                              // a lone stroke
    target.save(dir / "target.pdf");
    const pdf::Document page_doc = pdf::Document::open(dir / "target.pdf");
    std::vector<LineSegment> lines = extract_lines_fully_in_bbox(page_doc, 0, {195, 295, 305, 335});
    // Four frame edges, two lines of the symbol and the lone stroke make seven.
    ASSERT_EQ(lines.size(), 7u);
    clear_symbol_library_cache();
    const auto atoms =
        match_symbols_in_bbox({195, 295, 305, 335}, {}, lines, load_ordered_symbol_library(root), 0);
    // The frame's edges and the lone stroke are horizontal lines that could serve as a base, but
    // none has a stem at its middle, so exactly one symbol is left.
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_EQ(atoms[0].value, "⊥");
    // The coordinates have been through a PDF file and back, so they are compared with a small
    // margin instead of exactly.
    EXPECT_NEAR(atoms[0].x, 210, 1e-3);
    EXPECT_NEAR(atoms[0].y, 305, 1e-3);
    EXPECT_NEAR(atoms[0].w, 20, 1e-3);
    clear_symbol_library_cache();
}

} // namespace
} // namespace kestrona
