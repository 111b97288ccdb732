// Short numbers of outlined lettering read from their image: a turned number of
// one or two digits and a decimal point, and two numbers one over the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tests/support/ghostscript.h"
#include "tests/support/ocr_tools.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using test_support::outline;

struct Lettering {
    const char* text;
    double x, y;  // where it starts, page points (y down)
    double angle; // degrees, from across the page towards its foot
};

// The lettering outlined into a file of its own; its box read from the image.
std::string read_outlined(const fixture::TempFolder& dir, const std::string& name,
                          const std::vector<Lettering>& lettering, const BBox& box, EnhancedLevers levers) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    for (const Lettering& l : lettering) {
        page.text(l.text, {l.x, l.y}, 10.0, l.angle, fixture::Font::dejavu_sans());
    }
    const auto text_file = dir / (name + ".text.pdf");
    pdf.save(text_file);
    const auto file = dir / (name + ".pdf");
    if (!outline(text_file, file)) {
        ADD_FAILURE() << "outlining failed";
        return {};
    }
    // The image alone, as on a raster page: no vector sign finders.
    return test_support::read_file_box(file, box, RecognitionMode::Enhanced, levers).text;
}

// Catches: a turned ".7" read along the diagonal from its point to the 7, its point
// lost; a turned number of two digits read otherwise than before; the lever not
// switching it.
TEST(OcrShortNumbers, ATurnedShortNumberIsReadAlongItsDigits) {
    REQUIRE_OCR_TOOLS();
    const struct {
        const char* text;
        const char* name;
        bool lever; // read wrong without the lever
    } cases[] = {{".7", "dot7", true}, {"1.5", "one5", false}, {"9.3", "nine3", false}};
    fixture::TempFolder dir("ocr_short_numbers");
    const EnhancedLevers all = ALL_ENHANCED_LEVERS & ~(LEVER_STARTER_SYMBOLS | LEVER_DEPTH_ARROWS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const BBox box{300 - 10, 300 - 20, 300 + 4, 300 + 3};
        const std::vector<Lettering> up = {{c.text, 300, 300, -90.0}};
        EXPECT_EQ(read_outlined(dir, c.name, up, box, all), c.text);
        if (c.lever) {
            EXPECT_NE(read_outlined(dir, c.name, up, box, all & ~LEVER_OCR_SHORT_NUMBERS), c.text)
                << "without the lever the reader's guess stays";
        }
    }
}

// Catches: two numbers of one size, one over the other and set off to the right,
// made a nominal with a stack ("1(6,1.8)") or cut at the upper one's decimal
// point (lettered with a wide space after it).
TEST(OcrShortNumbers, TwoNumbersOneOverTheOtherStayNumbers) {
    REQUIRE_OCR_TOOLS();
    fixture::TempFolder dir("ocr_two_numbers");
    const std::vector<Lettering> two = {{"1.", 300, 300, 0.0}, {"6", 311, 300, 0.0}, {"1.8", 310, 314, 0.0}};
    const BBox box{296, 290, 330, 318};
    EXPECT_EQ(read_outlined(dir, "two", two, box, ALL_ENHANCED_LEVERS), "1.6 1.8");
}

} // namespace
} // namespace kestrona
