// Marks that belong to a dimension kept as written: reference marks * and ** against
// the number, counts written 2*Ø5.6, the inch mark after a number; asterisks of notes
// dropped as before.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/reading_fixture.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

class ReferenceMarks : public test_support::ReadingTest {
  protected:
    ReferenceMarks() : ReadingTest("reference_marks") {}
};

// Catches: a mark of the dimension dropped by the character set (another reading:
// 2 5.6 for 2*Ø5.6), an asterisk of a note kept, the marks leaking into strict mode.
TEST_F(ReferenceMarks, KeptAgainstTheirNumberOnly) {
    const struct {
        const char* name;
        const char* text;
        const char* enhanced;
        const char* without; // the lever off
    } cases[] = {
        {"before", "*12.5", "*12.5", "12.5"},
        {"after", "12.5*", "12.5*", "12.5"},
        {"double before", "**12.5", "**12.5", "12.5"},
        {"double after", "12.5**", "12.5**", "12.5"},
        {"after an angle", "30°*", "30°*", "30°"},
        {"before a radius", "*R3", "*R3", "R3"},
        {"count", "2*Ø5.6", "2*φ5.6", "2 φ5.6"},
        {"inch as a double prime", "1.25″", "1.25\"", "1.25"},
        {"inch", "1.25\"", "1.25\"", "1.25\""},
        // Not the dimension's: dropped as before.
        {"before a word", "*NOTE 12", "NOTE 12", "NOTE 12"},
        {"apart", "* 12", "12", "12"},
        {"four", "****12", "12", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text(c.text, {300, 300}, 10.0, 0.0, fixture::Font::dejavu_sans());
        const auto file = dir_ / (std::string(c.name) + ".pdf");
        pdf.save(file);
        const BBox box{290, 285, 380, 305};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), c.enhanced);
        RecognitionRequest r = request(RecognitionMode::Enhanced);
        r.options.enhanced_levers = ALL_ENHANCED_LEVERS & ~LEVER_REFERENCE_MARKS;
        EXPECT_EQ(recognize(file, box, r).text, c.without);
        EXPECT_EQ(read(file, box, RecognitionMode::Strict).find('*'), std::string::npos)
            << "strict unchanged";
    }
}

} // namespace
} // namespace kestrona
