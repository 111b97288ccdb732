// The enhanced reading mode: each of its changes measured alone on small drawings
// (strict reading, the change alone, every change), the mode setting kept in the
// settings' extra object, and the comparison used by kestrona-cli eval.
#include <gtest/gtest.h>

#include "core/pdf/document.h"
#include "core/recognition/enhanced_text.h"
#include "core/recognition/pipeline.h"
#include "core/recognition/reading_agreement.h"
#include "core/recognition/stacked_deviations.h"
#include "core/extraction/symbol_font_maps.h"
#include "core/settings/recognition_mode.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"
#include "tests/support/atoms.h"

namespace kestrona {
namespace {

using fixture::Font;

// Reads `box` with default settings in `mode`, the enhanced mode narrowed to `levers`.
std::string read_box(const std::filesystem::path& file, const BBox& box, RecognitionMode mode,
                     EnhancedLevers levers = ALL_ENHANCED_LEVERS) {
    AppSettings settings;
    set_recognition_mode(settings, mode);
    RecognitionRequest r = recognition_request_from_settings(settings, false, {});
    r.options.symbol_pass.symbol_match_enabled = false;
    r.options.enhanced_levers = levers;
    const auto doc = pdf::Document::open(file);
    return recognize_bbox(doc, 0, box, r.charset, r.options).text;
}

struct Lettering {
    const char* text;
    double x, y, size;
    Font font = Font::helvetica();
    double angle = 0.0;
};

struct LeverCase {
    const char* name;
    std::vector<Lettering> runs;
    BBox box;
    EnhancedLevers lever;
    const char* strict;   // strict mode
    const char* alone;    // enhanced mode with only this change
    const char* enhanced; // enhanced mode with every change
};

// Catches: each change missing or leaking into strict mode, and changes that undo
// one another when combined.
TEST(EnhancedReading, EachLeverAloneAndTogether) {
    const std::vector<LeverCase> cases = {
        // Trailing blanks stick out of a tight box around the lettering.
        {"trimmed inside",
         {{"12.5    ", 100, 100, 10}},
         {99, 88, 120.5, 104},
         LEVER_TRIMMED_INSIDE,
         NOT_RECOGNIZED,
         "12.5",
         "12.5"},
        // A glyph box a fraction of a point past the box still counts; a glyph cut
        // by the box does not.
        {"glyph overhang",
         {{"12.5    ", 100, 100, 10}},
         {99, 88, 118.7, 104},
         LEVER_TRIMMED_INSIDE,
         NOT_RECOGNIZED,
         "12.5",
         "12.5"},
        {"glyph cut",
         {{"12.5    ", 100, 100, 10}},
         {99, 88, 117.0, 104},
         LEVER_TRIMMED_INSIDE,
         NOT_RECOGNIZED,
         NOT_RECOGNIZED,
         NOT_RECOGNIZED},
        // Ø U+00D8, ⌀ U+2300 and ∅ U+2205 all read as the character set's φ.
        {"diameter Ø", {{"Ø12", 100, 100, 10}}, {95, 85, 130, 106}, LEVER_DIAMETER_SIGNS, "12", "φ12", "φ12"},
        {"diameter ⌀",
         {{"⌀12", 100, 100, 10, Font::dejavu_sans()}},
         {95, 85, 130, 106},
         LEVER_DIAMETER_SIGNS,
         "12",
         "φ12",
         "φ12"},
        {"diameter ∅",
         {{"∅12", 100, 100, 10, Font::dejavu_sans()}},
         {95, 85, 130, 106},
         LEVER_DIAMETER_SIGNS,
         "12",
         "φ12",
         "φ12"},
        // A hidden layer over the visible lettering: the same glyphs twice.
        {"duplicate glyphs",
         {{"±0.1", 100, 100, 10}, {"±0.1", 100.3, 100, 10}},
         {95, 85, 130, 106},
         LEVER_DUPLICATE_GLYPHS,
         "±0.1±0.1",
         "±0.1",
         "±0.1"},
        // A dropped character between two kept runs leaves a separator.
        {"separator",
         {{"13.5 3X", 100, 100, 10}},
         {95, 85, 150, 106},
         LEVER_NO_MEANING_CHANGE,
         "13.53X",
         "13.5 3X",
         "13.5 3X"},
        {"digit x digit",
         {{"M4x0.7", 100, 100, 10}},
         {95, 85, 140, 106},
         LEVER_NO_MEANING_CHANGE,
         "M40.7",
         "M4×0.7",
         "M4x0.7"},
        // Words and units that belong to the dimension.
        {"attached words",
         {{"6,00 DEEP", 100, 100, 10}},
         {95, 85, 160, 106},
         LEVER_ATTACHED_WORDS,
         "6,00DEE",
         "6,00DEEP",
         "6,00 DEEP"},
        {"attached CJK",
         {{"完全贯穿", 100, 100, 10, Font::chinese()}, {"M3", 75, 100, 10}},
         {70, 85, 150, 106},
         LEVER_ATTACHED_WORDS,
         "M3",
         "M3完全贯穿",
         "M3完全贯穿"},
        {"attached Cyrillic",
         {{"4 отв. M6", 100, 100, 10, Font::dejavu_sans()}},
         {95, 85, 160, 106},
         LEVER_ATTACHED_WORDS,
         "4 .M6",
         "4отв.M6",
         "4 отв. M6"},
        {"dual dimension in brackets",
         {{"12.7 [.500]", 100, 100, 10}},
         {95, 85, 170, 106},
         LEVER_ATTACHED_WORDS,
         "12.7.500",
         "12.7[.500]",
         "12.7 [.500]"},
        // Deviations at the nominal's size, 0 over -0,02, the sign its own text.
        {"stacked same size",
         {{"3,99", 100, 100, 10}, {"0", 122, 95, 10}, {"-", 122, 106, 10}, {"0,02", 125.4, 106, 10}},
         {95, 80, 150, 110},
         LEVER_STACKED_GEOMETRY,
         "3,99 -0,02",
         "3,99(0,-0,02)",
         "3,99(0,-0,02)"},
        // The same reading up the page: the upper deviation stands one line to the left.
        {"stacked vertical",
         {{"3,99", 300, 300, 10, Font::helvetica(), -90.0},
          {"0", 290, 278, 10, Font::helvetica(), -90.0},
          {"-", 300, 278, 10, Font::helvetica(), -90.0},
          {"0,02", 300, 274.6, 10, Font::helvetica(), -90.0}},
         {275, 250, 305, 305},
         LEVER_STACKED_GEOMETRY,
         "3,99-0,02",
         "3,99(0,-0,02)",
         "3,99(0,-0,02)"},
    };
    fixture::TempFolder dir("enhanced_levers");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        for (const Lettering& run : c.runs) {
            page.text(run.text, {run.x, run.y}, run.size, run.angle, run.font);
        }
        const auto file = dir / (std::string(c.name) + ".pdf");
        pdf.save(file);
        EXPECT_EQ(read_box(file, c.box, RecognitionMode::Strict), c.strict);
        EXPECT_EQ(read_box(file, c.box, RecognitionMode::Enhanced, c.lever), c.alone);
        EXPECT_EQ(read_box(file, c.box, RecognitionMode::Enhanced), c.enhanced);
        EXPECT_EQ(read_box(file, c.box, RecognitionMode::Enhanced, 0), c.strict)
            << "no lever: strict reading";
    }
}

// A text atom over [x0, x1) × [y0, y1), and the values of atoms in order.
Atom text(const char* value, double x0, double y0, double x1, double y1) {
    return test_support::text_atom(value, x0, y0, x1 - x0, y1 - y0);
}

std::vector<std::string> values(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    for (const Atom& a : atoms) {
        out.push_back(a.value);
    }
    return out;
}

// Catches: a deviation pair joined to a nominal it does not stand beside, a pair
// side by side taken as stacked, a lone sign left apart from its number.
TEST(EnhancedReading, StackedDeviationsNeedAPairBesideTheNominal) {
    using Values = std::vector<std::string>;
    EXPECT_EQ(values(merge_stacked_deviations({text("20", 0, 0, 12, 10), text("+0.1", 13, -3, 25, 4),
                                               text("-", 13, 6, 16, 13), text("0.2", 16.5, 6, 25, 13)})),
              (Values{"20(+0.1,-0.2)"}));
    // Too far right, side by side, or not numbers: left alone.
    EXPECT_EQ(values(merge_stacked_deviations(
                  {text("20", 0, 0, 12, 10), text("+0.1", 40, -3, 52, 4), text("-0.2", 40, 6, 52, 13)})),
              (Values{"20", "+0.1", "-0.2"}));
    EXPECT_EQ(values(merge_stacked_deviations(
                  {text("20", 0, 0, 12, 10), text("+0.1", 13, 0, 25, 10), text("-0.2", 26, 0, 38, 10)})),
              (Values{"20", "+0.1", "-0.2"}));
    EXPECT_EQ(values(merge_stacked_deviations(
                  {text("20", 0, 0, 12, 10), text("A", 13, -3, 25, 4), text("B", 13, 6, 25, 13)})),
              (Values{"20", "A", "B"}));
    for (const char* value : {"0", "-0,02", "+0.027", "±0.1", "- 0.05°", "0°"}) {
        EXPECT_TRUE(is_deviation_text(value)) << value;
    }
    for (const char* value : {"", "-", "A", "0.1.2", "3X", "H8", ".5"}) {
        EXPECT_FALSE(is_deviation_text(value)) << value;
    }
}

// Catches: the short upper line of an image-read stack, written over the lower
// line's digits further right than a line's usual start, left alone; a stack taken
// by a number before the one it stands beside; far lines taken without the switch.
TEST(EnhancedReading, FarStackLinesJoinOverTheNearOne) {
    using Values = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<Atom> atoms;
        bool far_lines;
        Values expected;
    } cases[] = {
        {"upper line over the lower one's digits",
         {text("60°", 0, 0, 14, 12), text("0°", 30, -6, 39, 5), text("-0.05°", 20, 7, 50, 18)},
         true,
         {"60°(0°,-0.05°)"}},
        {"without the switch",
         {text("60°", 0, 0, 14, 12), text("0°", 30, -6, 39, 5), text("-0.05°", 20, 7, 50, 18)},
         false,
         {"60°", "0°", "-0.05°"}},
        {"far and over nothing",
         {text("60°", 0, 0, 14, 12), text("0°", 36, -6, 45, 5), text("-0.05", 16, 7, 30, 18)},
         true,
         {"60°", "0°", "-0.05"}},
        {"a number between the nominal and its stack",
         {text("9", 0, 0, 10, 10), text("22", 10, 0, 22, 10), text("0", 28, -5, 32, 2),
          text("-0.052", 23, 4, 50, 11)},
         true,
         {"9", "22(0,-0.052)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values(merge_stacked_deviations(c.atoms, false, c.far_lines)), c.expected);
    }
}

// Catches: symbol fonts matched by a part of their name, or case-sensitively.
TEST(EnhancedReading, SymbolFontsByName) {
    EXPECT_EQ(symbol_font_char("AIGDT"), U'φ');
    EXPECT_EQ(symbol_font_char("isocpeur"), U'φ');
    EXPECT_EQ(symbol_font_char("ISOCPEUR-Italic"), U'φ');
    EXPECT_FALSE(symbol_font_char("Helvetica"));
    EXPECT_FALSE(symbol_font_char("AIGDTX"));
    // Sign-only fonts put their signs on letter codes; ISOCPEUR is lettering too.
    EXPECT_TRUE(is_sign_only_font("aigdt"));
    EXPECT_TRUE(is_sign_only_font("AMGDT,Bold"));
    EXPECT_FALSE(is_sign_only_font("ISOCPEUR"));
    EXPECT_FALSE(is_sign_only_font("SimSun"));
}

// Catches: an absent or unknown value not read as enhanced, the key written outside
// extra, or other extra members lost.
TEST(RecognitionModeSetting, StoredInExtra) {
    AppSettings s;
    EXPECT_EQ(recognition_mode(s), RecognitionMode::Enhanced);
    s.extra["other"] = 3;
    set_recognition_mode(s, RecognitionMode::Strict);
    EXPECT_EQ(s.extra["recognition_mode"], "strict");
    EXPECT_EQ(s.extra["other"], 3);
    EXPECT_EQ(recognition_mode(s), RecognitionMode::Strict);
    EXPECT_EQ(recognition_request_from_settings(s, false, {}).options.mode, RecognitionMode::Strict);
    const AppSettings back = AppSettings::from_dict(s.to_dict());
    EXPECT_EQ(recognition_mode(back), RecognitionMode::Strict);
    struct {
        nlohmann::ordered_json value;
        RecognitionMode mode;
    } table[] = {{"enhanced", RecognitionMode::Enhanced},
                 {" STRICT ", RecognitionMode::Strict},
                 {"fast", RecognitionMode::Enhanced},
                 {42, RecognitionMode::Enhanced},
                 {nullptr, RecognitionMode::Enhanced}};
    for (const auto& row : table) {
        AppSettings t;
        t.extra["recognition_mode"] = row.value;
        EXPECT_EQ(recognition_mode(t), row.mode) << row.value.dump();
    }
}

// Catches: white space between numbers dropped, diameter signs compared as written,
// and an empty annotation not matching the nothing-read text.
TEST(ReadingAgreement, ComparesAsAPersonReads) {
    struct {
        const char* reading;
        const char* expected;
        bool agrees;
    } table[] = {
        {"Ø9,14 ±0,02", "Ø9,14±0,02", true}, {"⌀3.30", "φ3.30", true},      {"∅6", "Ø6", true},
        {"13.53X", "13.5 3X", false},        {"13.5  3X", "13.5 3X", true}, {"1.6 1.8", "1.61.8", false},
        {"4 x CHAMFER", "4xCHAMFER", true},  {NOT_RECOGNIZED, "", true},    {"12", "", false},
        {"R0,50", "R0.50", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(reading_agrees(row.reading, row.expected), row.agrees)
            << row.reading << " / " << row.expected;
    }
    EXPECT_TRUE(zone_agrees("B3", "B3", ""));
    EXPECT_TRUE(zone_agrees("B4", "B3", "B4"));
    EXPECT_FALSE(zone_agrees("?", "B3", ""));
}

} // namespace
} // namespace kestrona
