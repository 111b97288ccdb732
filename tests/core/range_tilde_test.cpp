// A tilde between two numbers is the range mark of the dimension (1.66~1.7).
#include <gtest/gtest.h>

#include <string>

#include "core/recognition/pipeline.h"
#include "tests/support/file_reading.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

// A character set without the tilde, as the default one: the tilde is dropped.
std::string read(const std::filesystem::path& file, const BBox& box, RecognitionMode mode,
                 EnhancedLevers levers = ALL_ENHANCED_LEVERS) {
    return test_support::read_file_box(file, box, mode, levers, std::string("0123456789.,+-")).text;
}

// Catches: the tilde of a range dropped (two numbers left, a different reading), a
// tilde that is no range (before a word, alone) turned into one, strict changed.
TEST(RangeTilde, KeptBetweenTwoNumbers) {
    const struct {
        const char* name;
        const char* text;
        const char* enhanced;
        const char* without; // the lever off: dropped, a separator left
    } cases[] = {
        {"range with a space", "1.66 ~1.7", "1.66~1.7", "1.66 1.7"},
        {"range without spaces", "1.29~1.34", "1.29~1.34", "1.29 1.34"},
        {"not between numbers", "~1.7", "1.7", "1.7"},
    };
    fixture::TempFolder dir("range_tilde");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".pdf");
        test_support::write_one_text_drawing(file, c.text, fixture::Font::dejavu_sans());
        const BBox box{290, 285, 380, 305};
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced), c.enhanced);
        EXPECT_EQ(read(file, box, RecognitionMode::Enhanced, ALL_ENHANCED_LEVERS & ~LEVER_RANGE_TILDE),
                  c.without);
        EXPECT_EQ(read(file, box, RecognitionMode::Strict).find('~'), std::string::npos)
            << "strict unchanged";
    }
}

} // namespace
} // namespace kestrona
