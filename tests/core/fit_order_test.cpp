// Fits and one-sided deviations read in the order they are drawn: Ø10H7(+0,018),
// Ø30H7/g6 and Ø10H7(+0.018,0), whatever the sizes, the brackets and the slant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/recognition/stacked_deviations.h"
#include "tests/support/atoms.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

using fixture::Font;

// One run of a callout in its own frame: (along, down) from the callout's origin.
struct Lettering {
    const char* text;
    double along;
    double down;
    double size;
};

struct FitCase {
    const char* name;
    std::vector<Lettering> runs;
    bool bar; // a fraction bar drawn as a line between stacked classes
    double angle;
    const char* enhanced; // every lever
    const char* without;  // the fit lever off
};

class FitOrder : public test_support::ReadingTest {
  protected:
    FitOrder() : ReadingTest("fit_order") {}

    // Draws the case turned by its angle about (300, 300); the box holds it with room.
    BBox draw(const std::filesystem::path& file, const FitCase& c) {
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        const double a = c.angle * 3.14159265358979323846 / 180.0;
        auto at = [&](double along, double down) {
            return Point{300.0 + along * std::cos(a) - down * std::sin(a),
                         300.0 + along * std::sin(a) + down * std::cos(a)};
        };
        BBox box{1e9, 1e9, -1e9, -1e9};
        for (const Lettering& l : c.runs) {
            const fixture::TextRun run{l.text,  at(l.along, l.down), l.size,
                                       c.angle, Font::dejavu_sans(), fixture::BLACK};
            page.text(run);
            const Rect r = pdf.text_bounds(run);
            box = BBox{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                       std::max(box.y1, r.y1)};
        }
        if (c.bar) {
            page.line(at(20.0, -1.5), at(30.0, -1.5), 0.3);
        }
        pdf.save(file);
        return BBox{box.x0 - 4.0, box.y0 - 4.0, box.x1 + 4.0, box.y1 + 4.0};
    }

    std::string read_with(const std::filesystem::path& file, const BBox& box, EnhancedLevers levers) {
        RecognitionRequest r = request(RecognitionMode::Enhanced);
        r.options.enhanced_levers = levers;
        return recognize(file, box, r).text;
    }
};

// Catches: a one-sided deviation read before its nominal or apart from it, brackets
// around a stack left over or doubled, stacked fit classes read as two words or as
// deviations, and the rules reaching what is no fit (a number on the nominal's line,
// a symmetric ±, a shaft's class over a hole's).
TEST_F(FitOrder, ReadAsDrawn) {
    const std::vector<FitCase> cases = {
        {"one-sided raised, small",
         {{"Ø10 H7", 0, 0, 10}, {"+0,018", 36, -5, 7}},
         false,
         0,
         "φ10 H7(+0,018)",
         "φ10 H7 +0,018"},
        {"one-sided raised, the nominal's size",
         {{"Ø10 H7", 0, 0, 10}, {"+0,018", 36, -7, 10}},
         false,
         0,
         "φ10 H7(+0,018)",
         "+0,018 φ10 H7"},
        {"one-sided with its brackets",
         {{"Ø10 H7", 0, 0, 10}, {"(+0,018)", 36, -7, 10}},
         false,
         0,
         "φ10 H7(+0,018)",
         "(+0,018) φ10 H7"},
        {"one-sided in tall brackets",
         {{"Ø10 H7", 0, 0, 10}, {"(", 36, 2, 16}, {"+0,018", 41, -5, 10}, {")", 74, 2, 16}},
         false,
         0,
         "φ10 H7(+0,018)",
         "φ10 H7 +0,018"},
        {"one-sided lower",
         {{"Ø10 H7", 0, 0, 10}, {"-0,018", 36, 3, 7}},
         false,
         0,
         "φ10 H7(-0,018)",
         "φ10 H7 -0,018"},
        {"one-sided slanted",
         {{"Ø10 H7", 0, 0, 10}, {"+0,018", 36, -5, 7}},
         false,
         45,
         "φ10 H7(+0,018)",
         "φ10 H7 +0,018"},
        {"stack in brackets",
         {{"Ø10 H7", 0, 0, 10}, {"(", 36, 2, 12}, {"+0,018", 41, -4, 7}, {"0", 41, 3, 7}, {")", 64, 2, 12}},
         false,
         0,
         "φ10 H7(+0,018,0)",
         "φ10 H7(+0,018,0) ( )"},
        {"class and stack apart",
         {{"Ø10", 0, 0, 10}, {"H7", 20, 0, 10}, {"+0.018", 34, -4, 7}, {"0", 34, 3, 7}},
         false,
         0,
         "φ10H7(+0.018,0)",
         "φ10H7(+0.018,0)"},
        {"classes stacked over a bar",
         {{"Ø30", 0, 0, 10}, {"H7", 20, -4, 7}, {"g6", 20, 4, 7}},
         true,
         0,
         "φ30H7/g6",
         "φ30 H7 g6"},
        {"classes stacked with a slash",
         {{"Ø30", 0, 0, 10}, {"H7", 20, -4, 7}, {"/", 24, 0, 7}, {"g6", 20, 4, 7}},
         false,
         0,
         "φ30H7/g6",
         "φ30 H7 g6 /"},
        {"classes stacked, the nominal's size",
         {{"Ø30", 0, 0, 10}, {"H7", 20, -5.5, 10}, {"g6", 20, 5.5, 10}},
         true,
         0,
         "φ30H7/g6",
         "φ30 H7 g6"},
        {"classes stacked, slanted",
         {{"Ø30", 0, 0, 10}, {"H7", 20, -4, 7}, {"g6", 20, 4, 7}},
         true,
         45,
         "φ30H7/g6",
         "φ30 H7 g6"},
        {"classes written in one line", {{"Ø30 H7/g6", 0, 0, 10}}, false, 0, "φ30 H7/g6", "φ30 H7/g6"},
        // No fit: left as they are.
        {"signed number on the nominal's line",
         {{"Ø5,00", 0, 0, 10}, {"-17,50", 30, 0, 10}},
         false,
         0,
         "φ5,00-17,50",
         "φ5,00-17,50"},
        {"symmetric deviation raised",
         {{"10", 0, 0, 10}, {"±0,1", 13, -5, 7}},
         false,
         0,
         "10 ±0,1",
         "10 ±0,1"},
        {"shaft's class over the hole's",
         {{"Ø30", 0, 0, 10}, {"g6", 20, -4, 7}, {"H7", 20, 4, 7}},
         true,
         0,
         "φ30 g6 H7",
         "φ30 g6 H7"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir_ / (std::string(c.name) + ".pdf");
        const BBox box = draw(file, c);
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), c.enhanced);
        EXPECT_EQ(read_with(file, box, ALL_ENHANCED_LEVERS & ~LEVER_FIT_ORDER), c.without);
    }
}

// Catches: a lone deviation joined to a nominal it does not follow, or one without a
// sign taken as one-sided; classes joined when they stand side by side.
TEST(FitOrderAtoms, OnlyBesideTheNominal) {
    const auto text = test_support::text_atom_between;
    const auto values = test_support::atom_values;
    using Values = std::vector<std::string>;
    EXPECT_EQ(values(merge_stacked_deviations({text("20", 0, 0, 12, 10), text("+0.1", 13, -3, 25, 4)}, true)),
              (Values{"20(+0.1)"}));
    EXPECT_EQ(
        values(merge_stacked_deviations({text("20", 0, 0, 12, 10), text("+0.1", 13, -3, 25, 4)}, false)),
        (Values{"20", "+0.1"}));
    EXPECT_EQ(values(merge_stacked_deviations({text("20", 0, 0, 12, 10), text("+0.1", 40, -3, 52, 4)}, true)),
              (Values{"20", "+0.1"}))
        << "too far right";
    EXPECT_EQ(values(merge_stacked_deviations({text("20", 0, 0, 12, 10), text("0.1", 13, -3, 25, 4)}, true)),
              (Values{"20", "0.1"}))
        << "no sign";
    EXPECT_EQ(values(merge_stacked_deviations(
                  {text("Ø30", 0, 0, 18, 10), text("H7", 19, 0, 27, 10), text("g6", 28, 0, 36, 10)}, true)),
              (Values{"Ø30", "H7", "g6"}))
        << "side by side";
}

} // namespace
} // namespace kestrona
