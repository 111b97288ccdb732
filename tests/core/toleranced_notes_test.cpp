// Notes that state a toleranced value: kept by the contains-keywords in the enhanced
// mode (alone, or a number whose tolerance follows on its line), where labels and
// scales that the keywords are meant for are still dropped.
#include <gtest/gtest.h>

#include <string>

#include "core/recognition/toleranced_notes.h"
#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

// Catches: a tolerance not seen beside a unit sign, a decimal comma taken for the
// separator of a stack, and labels, counts and fits taken for tolerances.
TEST(TolerancedNotes, TellsAToleranceFromOtherText) {
    const struct {
        const char* text;
        bool toleranced;
    } cases[] = {
        {"TORQUE:3.3±0.5 kg-f/cm", true},
        {"ANGLE IS 105°±3°", true},
        {"37.50(-0.10,-0.20)", true},
        {"Ø13,50 H8(+0,027,0)", true},
        {"47(+1.5,0)", true},
        {"±0.1", false},        // no value before it
        {"3.3± kg", false},     // no tolerance after it
        {"SCALE 1:2", false},   //
        {"Ø6,50(+0,1)", false}, // one deviation, its comma a decimal comma
        {"(15)", false},
        {"M22X1.5-7H", false},
        {"SECTION II-II", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(states_tolerance(c.text), c.toleranced) << c.text;
    }
}

class TolerancedNoteReading : public test_support::ReadingTest {
  protected:
    TolerancedNoteReading() : ReadingTest("toleranced_notes") {}
};

// Catches: the contains-keywords (":" and "II" by default) dropping a note that states
// a toleranced value, or a number whose tolerance is drawn as the next piece of its
// line; keeping a scale or a number whose next piece is far off; the lever switched
// off reading differently from before.
TEST_F(TolerancedNoteReading, KeptWhereTheLineStatesATolerance) {
    struct Piece {
        const char* text;
        double x;
    };
    const struct {
        const char* name;
        Piece first;
        Piece second; // text "" for none
        const char* enhanced;
        const char* before; // the lever off
    } cases[] = {
        {"one note",
         {"OPEN HINGE TORQUE:3.3±0.5 kg-f/cm", 100.0},
         {"", 0.0},
         "OPEN HINGE TORQUE:3.3±0.5 kg-f/cm",
         NOT_RECOGNIZED},
        {"tolerance drawn apart",
         {"HIINGE ANGLE IS 105", 100.0},
         {"°±3°", 222.0},
         "HIINGE ANGLE IS 105 °±3°",
         "°±3°"},
        {"tolerance far off", {"HIINGE ANGLE IS 105", 100.0}, {"°±3°", 290.0}, "°±3°", "°±3°"},
        {"a scale", {"SCALE 1:2", 100.0}, {"", 0.0}, NOT_RECOGNIZED, NOT_RECOGNIZED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text(c.first.text, {c.first.x, 300.0}, 10.0, 0.0, fixture::Font::helvetica());
        if (*c.second.text != '\0') {
            page.text(c.second.text, {c.second.x, 300.0}, 10.0, 0.0, fixture::Font::helvetica());
        }
        const auto file = dir_ / (std::string(c.name) + ".pdf");
        pdf.save(file);
        const BBox box{95.0, 285.0, 330.0, 306.0};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), c.enhanced);
        RecognitionRequest off = request(RecognitionMode::Enhanced);
        off.options.enhanced_levers = ALL_ENHANCED_LEVERS & ~LEVER_TOLERANCED_NOTES;
        EXPECT_EQ(recognize(file, box, off).text, c.before) << "the lever off";
    }
}

} // namespace
} // namespace kestrona
