// ISO 286 limit deviations and ISO 2768-1 general tolerances against values of the
// standards' printed tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/inspection/general_tolerance.h"
#include "core/inspection/iso286.h"

using namespace kestrona;

namespace {

struct FitCase {
    const char* tolerance_class;
    double size;
    double upper_um; // ES or es
    double lower_um; // EI or ei
};

// Printed limit deviations in µm. Every hole and shaft letter, the grade-dependent
// j, k, K, M and N columns, the Δ cases (K, M, N up to IT8; P to ZC up to IT7), the
// M6 exception, sizes on range bounds and above 500 mm.
const FitCase FIT_CASES[] = {
    // Holes A to H: EI = −es.
    {"H7", 10, 15, 0},     // 10 lies in "over 6 up to 10"
    {"H7", 10.001, 18, 0}, // just over the bound
    {"A11", 10, 370, 280},
    {"B11", 20, 290, 160},
    {"C11", 40, 280, 120},
    {"CD8", 5, 64, 46},
    {"D9", 25, 117, 65},
    {"E8", 50, 89, 50},
    {"EF7", 8, 33, 18},
    {"F7", 30, 41, 20},
    {"FG6", 2, 10, 4},
    {"G6", 100, 34, 12},
    {"H11", 200, 290, 0},
    {"H7", 600, 70, 0},
    {"F7", 1000, 176, 86},
    // JS, J.
    {"JS7", 15, 9, -9},
    {"JS6", 30, 6.5, -6.5},
    {"J6", 5, 5, -3},
    {"J7", 40, 14, -11},
    {"J8", 100, 34, -20},
    // K, M, N with Δ up to IT8; without Δ up to 3 mm and above IT8.
    {"K7", 20, 6, -15},
    {"K6", 50, 3, -13},
    {"K8", 10, 6, -16},
    {"K7", 2, 0, -10},
    {"M7", 30, 0, -21},
    {"M8", 60, 5, -41},
    {"M6", 280, -9, -41}, // the standard's exception
    {"M7", 600, -26, -96},
    {"N7", 25, -7, -28},
    {"N9", 25, 0, -52},
    {"N6", 2, -4, -10},
    {"N7", 600, -44, -114},
    // P to ZC: Δ up to IT7, none above.
    {"P7", 20, -14, -35},
    {"P9", 20, -22, -74},
    {"P6", 40, -21, -37},
    {"P7", 700, -88, -168},
    {"R7", 70, -32, -62},
    {"S7", 100, -58, -93},
    {"T7", 40, -39, -64},
    {"U7", 20, -33, -54},
    {"U6", 2, -18, -24},
    {"V7", 16, -32, -50},
    {"X7", 12, -33, -51},
    {"Y7", 28, -67, -88},
    {"Z8", 10, -42, -64},
    {"ZA9", 5, -42, -72},
    {"ZB10", 45, -242, -342},
    {"ZC11", 2, -60, -120},
    // Shafts a to h: upper deviation es.
    {"a11", 10, -280, -370},
    {"b11", 20, -160, -290},
    {"c11", 40, -120, -280},
    {"cd6", 5, -46, -54},
    {"d9", 25, -65, -117},
    {"e8", 50, -50, -89},
    {"ef7", 8, -18, -33},
    {"f7", 30, -20, -41},
    {"fg5", 2, -4, -8},
    {"g6", 10, -5, -14},
    {"h6", 18, 0, -11},
    {"g6", 600, -22, -66},
    // js, j, k.
    {"js6", 30, 6.5, -6.5},
    {"j5", 40, 6, -5},
    {"j6", 10, 7, -2},
    {"j7", 50, 15, -10},
    {"k6", 50, 18, 2},
    {"k8", 50, 39, 0},
    {"k6", 2, 6, 0},
    // m to zc: lower deviation ei.
    {"m6", 25, 21, 8},
    {"n6", 40, 33, 17},
    {"p6", 60, 51, 32},
    {"r6", 70, 62, 43},
    {"s6", 100, 93, 71},
    {"t6", 40, 64, 48},
    {"u6", 20, 54, 41},
    {"v6", 16, 50, 39},
    {"x6", 12, 51, 40},
    {"y6", 28, 88, 75},
    {"z6", 10, 51, 42},
    {"za7", 5, 54, 42},
    {"zb8", 45, 281, 242},
    {"zc9", 2, 85, 60},
    {"s6", 1000, 526, 470},
};

TEST(Iso286, LimitDeviationsMatchThePrintedTables) {
    for (const auto& c : FIT_CASES) {
        SCOPED_TRACE(std::string(c.tolerance_class) + " " + std::to_string(c.size));
        const auto d = tolerance_class_deviations(c.tolerance_class, c.size);
        ASSERT_TRUE(d.has_value());
        EXPECT_NEAR(d->upper, c.upper_um / 1000.0, 1e-9);
        EXPECT_NEAR(d->lower, c.lower_um / 1000.0, 1e-9);
    }
}

// Where the standard gives nothing, nothing comes back (never a guessed value).
TEST(Iso286, ClassesOutsideTheStandardGiveNothing) {
    const struct {
        const char* tolerance_class;
        double size;
    } cases[] = {
        {"T7", 20},                                                             // t starts over 24 mm
        {"H7", 3200},                                                           // beyond 3150 mm
        {"H7", 0},    {"H7", -5},   {"H7", NAN}, {"H7", INFINITY}, {"H19", 10}, // no grade 19
        {"H99", 10},  {"Q7", 10},   {"Hh7", 10}, {"Js7", 10},      {"H", 10},
        {"7", 10},    {"a11", 600}, // a only up to 500 mm
        {"J7", 600},                // J only up to 500 mm
        {"j6", 600},  {"cd8", 20},  // cd, ef, fg only up to 10 mm
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tolerance_class) + " " + std::to_string(c.size));
        EXPECT_FALSE(tolerance_class_deviations(c.tolerance_class, c.size).has_value());
    }
}

TEST(Iso286, StandardToleranceGrades) {
    EXPECT_EQ(standard_tolerance_um("7", 10), 15);
    EXPECT_EQ(standard_tolerance_um("7", 10.5), 18);
    EXPECT_EQ(standard_tolerance_um("01", 3), 0.3);
    EXPECT_EQ(standard_tolerance_um("0", 500), 6);
    EXPECT_EQ(standard_tolerance_um("18", 3150), 33000);
    EXPECT_EQ(standard_tolerance_um("6", 2500.1), 135);
    EXPECT_FALSE(standard_tolerance_um("01", 600)); // IT01 and IT0 end at 500 mm
    EXPECT_FALSE(standard_tolerance_um("14", 1));   // IT14 to IT18 not used up to 1 mm
    EXPECT_EQ(standard_tolerance_um("14", 1.5), 250);
    EXPECT_FALSE(standard_tolerance_um("07", 10));
}

// ISO 2768-1 table 1 at every range bound: the bound belongs to the range below.
TEST(GeneralTolerance, LinearDeviationsAtEveryBound) {
    const struct {
        double size;
        std::optional<double> f;
        std::optional<double> m;
    } cases[] = {
        {0.4, {}, {}},    {0.5, 0.05, 0.1},  {3, 0.05, 0.1},     {3.01, 0.05, 0.1},  {6, 0.05, 0.1},
        {6.01, 0.1, 0.2}, {30, 0.1, 0.2},    {30.01, 0.15, 0.3}, {120, 0.15, 0.3},   {120.5, 0.2, 0.5},
        {400, 0.2, 0.5},  {400.5, 0.3, 0.8}, {1000, 0.3, 0.8},   {1000.5, 0.5, 1.2}, {2000, 0.5, 1.2},
        {2000.5, {}, 2},  {4000, {}, 2},     {4000.5, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(general_linear_deviation('f', c.size), c.f);
        EXPECT_EQ(general_linear_deviation('m', c.size), c.m);
    }
    EXPECT_EQ(general_linear_deviation('c', 30), 0.5);
    EXPECT_FALSE(general_linear_deviation('v', 3)); // v has no value up to 3 mm
    EXPECT_EQ(general_linear_deviation('v', 3.5), 0.5);
    EXPECT_FALSE(general_linear_deviation('x', 30));
}

TEST(GeneralTolerance, EdgesAndAngles) {
    EXPECT_EQ(general_edge_deviation('m', 0.5), 0.2);
    EXPECT_EQ(general_edge_deviation('m', 3), 0.2);
    EXPECT_EQ(general_edge_deviation('m', 5), 0.5);
    EXPECT_EQ(general_edge_deviation('c', 10), 2);
    EXPECT_FALSE(general_edge_deviation('m', 0.3));
    EXPECT_EQ(general_angle_deviation('m', 10), 1);
    EXPECT_EQ(general_angle_deviation('m', 10.5), 0.5);
    EXPECT_NEAR(*general_angle_deviation('m', 100), 20.0 / 60, 1e-12);
    EXPECT_NEAR(*general_angle_deviation('v', 500), 20.0 / 60, 1e-12);
    EXPECT_FALSE(general_angle_deviation('m', 0));
}

TEST(GeneralTolerance, DesignationsAndTitleBlockNotes) {
    const struct {
        const char* text;
        const char* name; // "" when not a designation
    } designations[] = {
        {"ISO2768-m", "ISO 2768-m"},
        {"ISO 2768-mK", "ISO 2768-mK"},
        {"iso 2768 f", "ISO 2768-f"},
        {"GB/T 1804-m", "GB/T 1804-m"},
        {"GBT1804-c", "GB/T 1804-c"},
        {"GB/T1804-v", "GB/T 1804-v"},
        {"ISO2768-x", ""},
        {"GB/T 1804-mK", ""},
        {"ISO 2768", ""},
        {"", ""},
        {"m", ""},
    };
    for (const auto& d : designations) {
        SCOPED_TRACE(d.text);
        const auto t = parse_general_tolerance(d.text);
        EXPECT_EQ(t ? general_tolerance_name(*t) : std::string(), d.name);
    }
    const struct {
        const char* text;
        const char* name;
    } notes[] = {
        {"技术要求：1. 未注公差按GB/T 1804-m。2. 去毛刺", "GB/T 1804-m"},
        {"GENERAL TOLERANCES ISO 2768-mK UNLESS OTHERWISE STATED", "ISO 2768-mK"},
        {"未注线性尺寸公差 GB/T1804-f，", "GB/T 1804-f"},
        {"SCALE 1:2  ISO 128", ""},
    };
    for (const auto& n : notes) {
        SCOPED_TRACE(n.text);
        const auto t = find_general_tolerance_note(n.text);
        EXPECT_EQ(t ? general_tolerance_name(*t) : std::string(), n.name);
    }
}

} // namespace
