// Dimension texts read as inspection characteristics, and measured values judged
// against them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/inspection/characteristic.h"
#include "core/inspection/verdict.h"

using namespace kestrona;

namespace {

using Opt = std::optional<double>;

// One text and the reading expected from it. The upper and lower fields are limits, not
// deviations: 20±0.1 is listed as 20.1 and 19.9. An empty Opt is an expectation of its own, namely
// that the value is absent. The two flags come last and default to false, so most rows can leave
// them out.
struct Case {
    const char* text;
    const char* kind;
    int count;
    Opt nominal;
    Opt upper;
    Opt lower;
    const char* unit;
    const char* fit;
    bool reference = false;
    bool basic = false;
};

// Parses the text and compares each field of the result. With the default general tolerance,
// untoleranced values are expected to have no limits. The trace names the text, since all rows
// fail on the same lines.
void expect_reads(const Case& c, const GeneralTolerance& general = {}) {
    SCOPED_TRACE(c.text);
    const Characteristic got = parse_characteristic(c.text, general);
    EXPECT_EQ(characteristic_kind_name(got.kind), c.kind);
    EXPECT_EQ(got.count, c.count);
    // Presence is compared before the value, so a limit missing on one side is reported and never
    // dereferenced. The small margin absorbs floating-point error from sums such as 25 + 0.021.
    const auto near = [](const Opt& a, const Opt& b, const char* what) {
        EXPECT_EQ(a.has_value(), b.has_value()) << what;
        if (a && b) {
            EXPECT_NEAR(*a, *b, 1e-9) << what;
        }
    };
    near(got.nominal, c.nominal, "nominal");
    near(got.upper, c.upper, "upper");
    near(got.lower, c.lower, "lower");
    EXPECT_EQ(got.unit, c.unit);
    EXPECT_EQ(got.fit, c.fit);
    EXPECT_EQ(got.reference, c.reference);
    EXPECT_EQ(got.basic, c.basic);
}

// The forms inspectors meet on drawings, each with what a person reads from it.
TEST(Characteristic, ReadsTheWrittenForms) {
    // A comma may be a decimal sign or a separator, and the whole bracket decides. In
    // Ø0,157(0,000,-0,001) the middle comma separates, giving 0.157 and 0.157 - 0.001 = 0.156. A
    // written pair of limits has no nominal, and MAX or MIN sets one limit only. Angle minutes
    // become degrees, so 30' adds 0.5. Geometric tolerance frames read as nominal 0 with limits
    // from 0 to the written value.
    const Case cases[] = {
        {"20±0.1", "linear", 1, 20, 20.1, 19.9, "mm", ""},
        {"20 +/- .1", "linear", 1, 20, 20.1, 19.9, "mm", ""},
        {"25(+0.021,0)", "linear", 1, 25, 25.021, 25, "mm", ""},
        {"37.50(-0.10,-0.20)", "linear", 1, 37.5, 37.4, 37.3, "mm", ""},
        {"Ø10H7(+0,018)", "diameter", 1, 10, 10.018, 10, "mm", "H7"}, // one-sided: the other is zero
        {"Ø13,50 H8(+0,027,0)", "diameter", 1, 13.5, 13.527, 13.5, "mm", "H8"},
        {"Ø0,157(0,000,-0,001)", "diameter", 1, 0.157, 0.157, 0.156, "mm", ""},
        {"50(+12,0)", "linear", 1, 50, 62, 50, "mm", ""},          // comma as separator
        {"Ø6,50(+0,1,0)", "diameter", 1, 6.5, 6.6, 6.5, "mm", ""}, // comma as decimal, then separator
        {"10.02/9.98", "linear", 1, {}, 10.02, 9.98, "mm", ""},
        {"1.29~1.34", "linear", 1, {}, 1.34, 1.29, "mm", ""},
        {"240 MAX.", "linear", 1, 240, 240, {}, "mm", ""},
        {"1 MIN", "linear", 1, 1, {}, 1, "mm", ""},
        {"Max 0.5 mm", "linear", 1, 0.5, 0.5, {}, "mm", ""},
        {"Ø25H7", "diameter", 1, 25, 25.021, 25, "mm", "H7"},
        {"Ø25H7/g6", "diameter", 1, 25, 25.021, 25, "mm", "H7/g6"}, // limits of the hole
        {"Ø25 g6", "diameter", 1, 25, 24.993, 24.98, "mm", "g6"},
        {"M8x1.25-6H", "thread", 1, 8, {}, {}, "mm", "6H"},
        {"M22X1.5-7H ↧完全贯穿", "thread", 1, 22, {}, {}, "mm", "7H"},
        {"4-40 UNC - 2B", "thread", 1, {}, {}, {}, "in", "2B"},
        {"30°±0°30'", "angle", 1, 30, 30.5, 29.5, "deg", ""},
        {"90°±1°", "angle", 1, 90, 91, 89, "deg", ""},
        {"120°(0°,-0.05°)", "angle", 1, 120, 120, 119.95, "deg", ""},
        {"45°", "angle", 1, 45, {}, {}, "deg", ""},
        {"C1", "chamfer", 1, 1, {}, {}, "mm", ""},
        {"1x45°", "chamfer", 1, 1, {}, {}, "mm", ""},
        {"0,30 x 60°", "chamfer", 1, 0.3, {}, {}, "mm", ""},
        {"R5", "radius", 1, 5, {}, {}, "mm", ""},
        {"SR5", "radius", 1, 5, {}, {}, "mm", ""},
        {"R19(+0.50,+0.25)", "radius", 1, 19, 19.5, 19.25, "mm", ""},
        {"4X Ø2.6", "diameter", 4, 2.6, {}, {}, "mm", ""},
        {"4× R3", "radius", 4, 3, {}, {}, "mm", ""},
        {"8XR1.5", "radius", 8, 1.5, {}, {}, "mm", ""},
        {"2X79±0.15", "linear", 2, 79, 79.15, 78.85, "mm", ""},
        {"2-M3", "thread", 2, 3, {}, {}, "mm", ""},
        {"2*Ø5.6", "diameter", 2, 5.6, {}, {}, "mm", ""},
        {"6x Ø3,10", "diameter", 6, 3.1, {}, {}, "mm", ""},
        {"Ø7.5 4X", "diameter", 4, 7.5, {}, {}, "mm", ""},
        {"R2 4 PLCS", "radius", 4, 2, {}, {}, "mm", ""},
        {"4个Ø6", "diameter", 4, 6, {}, {}, "mm", ""},
        {"10 x M3 ↧完全贯穿", "thread", 10, 3, {}, {}, "mm", ""},
        {"(20)", "linear", 1, 20, {}, {}, "mm", "", true},
        {"(65.65)", "linear", 1, 65.65, {}, {}, "mm", "", true},
        {"[25]", "linear", 1, 25, {}, {}, "mm", "", false, true},
        {"丨Ø40丨", "diameter", 1, 40, {}, {}, "mm", "", false, true},
        {".250", "linear", 1, 0.25, {}, {}, "in", ""},
        {"1.5\"", "linear", 1, 1.5, {}, {}, "in", ""},
        {"9,14±0,02", "linear", 1, 9.14, 9.16, 9.12, "mm", ""},
        {"Ra 1.6", "surface-finish", 1, 1.6, 1.6, {}, "µm", ""},
        {"◎丨Ø0,02丨A", "gdt-frame", 1, 0, 0.02, 0, "mm", ""},
        {"⌖丨Ø0.05Ⓜ丨A丨B", "gdt-frame", 1, 0, 0.05, 0, "mm", ""},
        {"Ⓟ45.80±0.10", "linear", 1, 45.8, 45.9, 45.7, "mm", ""},
        {"□7.25±0.05", "linear", 1, 7.25, 7.3, 7.2, "mm", ""},
        {"Ø4.40(PTH)", "diameter", 1, 4.4, {}, {}, "mm", ""},
        {"10.0 TYP", "linear", 1, 10, {}, {}, "mm", ""},
        {"Ø1,20 ↧1,5mm", "hole-callout", 1, 1.2, {}, {}, "mm", ""},
        {"Ø6,00 -30,00 DEEP", "hole-callout", 1, 6, {}, {}, "mm", ""},
        {"36.00mm", "linear", 1, 36, {}, {}, "mm", ""},
        {"Ø10.5 x 6 mm counterbore", "hole-callout", 1, 10.5, {}, {}, "mm", ""},
        {"Da=φ6(0,-0.1)", "diameter", 1, 6, 6, 5.9, "mm", ""}, // a labelled value that says what it is
        {"T=3.0MAX", "linear", 1, 3, 3, {}, "mm", ""},
    };
    for (const auto& c : cases) {
        // No general tolerance is passed, so a plain value such as R5 must come back without
        // limits.
        expect_reads(c);
    }
}

// Texts that are no characteristic stay text: no number may be guessed from them.
TEST(Characteristic, UnreadableTextsAreTextOnly) {
    // Ten thousand digits are far beyond the range of a double, so this text must be turned down
    // rather than read as infinity.
    const std::string long_text(10000, '9');
    // Several rows are near misses of readable forms: 20± lacks its tolerance, 4X is a count
    // without a value, and 10.02/12.5 is refused although 10.02/9.98 reads as limits. A label such
    // as H= blocks the reading, while T=3.0MAX and Da=φ6(0,-0.1) are read because the value itself
    // says what it is.
    const char* cases[] = {
        "Ø1e308H7",
        "H99",
        "Ø10H99",
        "Ø5000H7",
        "±0.002\"",
        "26/0.24mm",
        "A=20°",
        "H=3.0",
        "M=0.5",
        "Z=10",
        "OPEN HINGE TORQUE:3.3±0.5 kg-f/cm",
        "TORX T5 M2X4.2 OD4.6 T=0.8",
        "技术要求",
        "Ø",
        "",
        "   ",
        "20±",
        "20±-0.1",
        "(20",
        "4X",
        "Ø10H7/H7",
        "Ωmega 12 ш",
        "12 3X 4X",
        "10.02/12.5",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto c = parse_characteristic(text);
        EXPECT_EQ(c.kind, CharacteristicKind::TextOnly);
        // A refused text must not leave a half-read number behind, because a later judgement could
        // take it for a limit.
        EXPECT_FALSE(c.nominal || c.upper || c.lower);
    }
    EXPECT_EQ(parse_characteristic(long_text).kind, CharacteristicKind::TextOnly);
    // The byte 0xFF never occurs in UTF-8, so this checks that long, malformed input ends as plain
    // text.
    EXPECT_EQ(parse_characteristic(std::string(5000, '\xff')).kind, CharacteristicKind::TextOnly);
}

// Untoleranced values take the general tolerance; written ones and fits keep theirs.
TEST(Characteristic, GeneralToleranceFillsOnlyUntolerancedValues) {
    // The class name must be one the parser reads, since the result is dereferenced at once.
    const GeneralTolerance m = *parse_general_tolerance("ISO 2768-m");
    // The tolerance depends on size and kind. 40 gets ±0.3 and 30 still ±0.2, while R5 gets ±0.5
    // because radii and chamfers have their own table. Written tolerances, fits and reference
    // values in brackets are left as they are.
    const Case cases[] = {
        {"40", "linear", 1, 40, 40.3, 39.7, "mm", ""},
        {"30", "linear", 1, 30, 30.2, 29.8, "mm", ""}, // 30 is in "over 6 up to 30"
        {"Ø12", "diameter", 1, 12, 12.2, 11.8, "mm", ""},
        {"R5", "radius", 1, 5, 5.5, 4.5, "mm", ""},
        {"C1", "chamfer", 1, 1, 1.2, 0.8, "mm", ""},
        {"20±0.05", "linear", 1, 20, 20.05, 19.95, "mm", ""},
        {"Ø10H7", "diameter", 1, 10, 10.015, 10, "mm", "H7"},
        {"(20)", "linear", 1, 20, {}, {}, "mm", "", true},
        {"45°", "angle", 1, 45, {}, {}, "deg", ""},    // the leg is unknown
        {"0.3", "linear", 1, 0.3, {}, {}, "mm", ""},   // below 0.5 mm
        {".250", "linear", 1, 0.25, {}, {}, "in", ""}, // a metric table never applies to inches
    };
    for (const auto& c : cases) {
        expect_reads(c, m);
    }
    // A copy, so the shared tolerance keeps its unknown leg. With a leg of 25 mm the angle gets
    // ±0.5 degrees, hence 44.5 to 45.5.
    GeneralTolerance with_leg = m;
    with_leg.angle_leg_mm = 25;
    expect_reads({"45°", "angle", 1, 45, 45.5, 44.5, "deg", ""}, with_leg);
}

TEST(Verdict, JudgesValuesAgainstLimitsAndCount) {
    const Characteristic toleranced = parse_characteristic("20±0.1");
    // Four values are expected, each between 4.95 and 5.05.
    const Characteristic four = parse_characteristic("4X Ø5±0.05");
    const Characteristic text = parse_characteristic("技术要求");
    // The rows point at the characteristics above, which must therefore outlive the table. Values
    // are split at semicolons, ASCII or full-width, and a comma counts as a decimal sign. Three
    // good values out of four are incomplete, but a single 5.06 exceeds 5.05 and fails at once.
    // Empty input, or a text without limits, gives no verdict at all.
    const struct {
        const Characteristic* c;
        const char* measured;
        Verdict verdict;
        const char* shown;
    } cases[] = {
        {&toleranced, "20.05", Verdict::Pass, "合格"},
        {&toleranced, "20.1", Verdict::Pass, "合格"}, // a value on the limit passes
        {&toleranced, "20,1", Verdict::Pass, "合格"},
        {&toleranced, "20.11", Verdict::Fail, "不合格"},
        {&toleranced, "19.89", Verdict::Fail, "不合格"},
        {&toleranced, "", Verdict::None, ""},
        {&toleranced, "abc", Verdict::Invalid, "数值无效"},
        {&four, "5.01;4.99;5.02", Verdict::Incomplete, "待测 3/4"},
        {&four, "5.01; 4.99；5.02;5.04", Verdict::Pass, "合格"},
        {&four, "5.06", Verdict::Fail, "不合格"}, // a bad value fails before all are in
        {&text, "12", Verdict::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        const Verdict v = judge_measured(*c.c, c.measured);
        EXPECT_EQ(v, c.verdict);
        // The shown text needs the characteristic and the measured string as well as the verdict,
        // because an incomplete one states its progress, such as 3/4.
        EXPECT_EQ(verdict_text(v, *c.c, c.measured), c.shown);
    }
    // MAX sets no lower limit, so even -100 passes and only a value above 6 fails.
    const Characteristic at_most = parse_characteristic("6 MAX");
    EXPECT_EQ(judge_measured(at_most, "-100"), Verdict::Pass);
    EXPECT_EQ(judge_measured(at_most, "6.01"), Verdict::Fail);
}

} // namespace
