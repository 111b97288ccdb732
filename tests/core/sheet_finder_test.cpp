// Whole-sheet finding on a generated A3 sheet: what the finder keeps (dimensions on
// their dimension lines, a two-line callout as one) and what it leaves out by the
// sheet's structure (margin grid labels, a ruled title block, a scale note, a value
// after a label, a part name, a section label); the numbering order; the kind of a
// reading; the one-to-one matching of found and listed boxes; kestrona-cli sheet and
// eval on a sheet list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/boxes/dimension_kind.h"
#include "core/boxes/sheet_dimensions.h"
#include "core/boxes/sheet_matching.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/recognition/page_reading.h"
#include "core/recognition/reading_agreement.h"
#include "tests/core/process_support.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A dimension value on its own dimension line with extension lines that end in the
// open, like a CAD export draws it.
void dimension(fixture::PageBuilder& page, const std::string& value, double x, double baseline) {
    page.text(value, {x, baseline}, 10);
    page.line({x - 40, baseline + 3}, {x + 60, baseline + 3});
    page.line({x - 40, baseline - 12}, {x - 40, baseline + 8});
    page.line({x + 60, baseline - 12}, {x + 60, baseline + 8});
}

struct Sheet {
    fixture::TempFolder dir{"sheet_finder"};
    fs::path file = dir / "sheet.pdf";

    Sheet() {
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a3_landscape());
        page.rect_lines({30, 30, 1160, 812});
        // Margin grid labels outside the frame.
        page.text("A", {15, 200}, 10);
        page.text("B", {15, 600}, 10);
        page.text("1", {300, 24}, 10);
        page.text("2", {900, 24}, 10);
        // Title block: rules that end on rules, labels and values in the cells.
        for (double y : {700.0, 728.0, 756.0, 784.0}) {
            page.line({800, y}, {1160, y});
        }
        for (double x : {800.0, 900.0, 1000.0}) {
            page.line({x, 700}, {x, 812});
        }
        page.text("Drawn", {805, 718}, 9);
        page.text("2024-01-05", {905, 718}, 9);
        page.text("Part no", {805, 746}, 9);
        page.text("4711", {905, 746}, 9);
        page.text("Mass", {805, 774}, 9);
        page.text("12.5", {905, 774}, 9);
        page.text("Sheet", {1005, 774}, 9);
        page.text("1", {1100, 774}, 9);
        // A data table of the part: parameters in ruled cells count.
        for (double y : {100.0, 120.0, 140.0}) {
            page.line({950, y}, {1100, y});
        }
        for (double x : {950.0, 1030.0, 1100.0}) {
            page.line({x, 100}, {x, 140});
        }
        page.text("Module", {955, 114}, 9);
        page.text("M=0.5", {1035, 114}, 9);
        page.text("Teeth", {955, 134}, 9);
        page.text("Z=10", {1035, 134}, 9);
        // Dimensions, two of them stacked on their own lines.
        dimension(page, "25.4", 200, 300);
        dimension(page, "40", 500, 300);
        dimension(page, "60", 500, 330);
        // A two-line callout on a leader.
        page.text("Ø5", {700, 200}, 10);
        page.text("2X", {700, 213}, 10);
        page.line({690, 216}, {650, 260});
        // Furniture inside the frame.
        page.text("SCALE 1:2", {200, 600}, 10);
        page.text("Scale", {400, 650}, 10);
        page.text("2.000", {435, 650}, 10);
        page.text("PIN1", {400, 500}, 10);
        page.text("X1-X1", {600, 500}, 10);
        pdf.save(file);
    }
};

std::vector<std::string> texts(const std::vector<SheetCandidate>& candidates) {
    std::vector<std::string> out;
    for (const SheetCandidate& c : candidates) {
        out.push_back(c.text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Catches: furniture offered as a dimension, a dimension lost with it, stacked
// dimensions merged, a callout split over its lines, zones and kinds not filled in.
TEST(SheetFinder, KeepsDimensionsLeavesFurniture) {
    const Sheet sheet;
    const auto doc = pdf::Document::open(sheet.file);
    AppSettings settings;
    const SheetResult result = find_dimensions(doc, 0, settings);
    ASSERT_FALSE(result.cancelled);
    const std::vector<std::string> found = texts(result.candidates);
    ASSERT_EQ(found.size(), 6u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0], "25.4");
    EXPECT_EQ(found[1], "40");
    EXPECT_EQ(found[2], "60");
    EXPECT_EQ(found[3], "M=0.5");
    EXPECT_EQ(found[4], "Z=10");
    EXPECT_TRUE(reading_agrees(found[5], "Ø5 2X")) << found[5];
    for (const SheetCandidate& c : result.candidates) {
        if (c.text == "25.4") {
            EXPECT_EQ(c.zone, "A1");
            EXPECT_EQ(c.kind, "linear");
            EXPECT_LT(c.box.x0, 200.0);
            EXPECT_GT(c.box.x1, 215.0);
        }
        if (c.text.rfind("φ", 0) == 0 || c.text.rfind("Ø", 0) == 0) {
            EXPECT_EQ(c.kind, "hole-callout");
        }
    }
}

// Catches: a cancel ignored, the progress never reported.
TEST(SheetFinder, ProgressAndCancel) {
    const Sheet sheet;
    const auto doc = pdf::Document::open(sheet.file);
    SheetOptions options;
    std::size_t calls = 0;
    options.progress = [&](std::size_t, std::size_t) { return ++calls < 2; };
    const SheetResult result = find_dimensions(doc, 0, AppSettings{}, options);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(calls, 2u);
    EXPECT_LE(result.candidates.size(), 1u);
}

// Catches: a page without text or without lines failing instead of finding nothing.
TEST(SheetFinder, EmptyPages) {
    fixture::TempFolder dir{"sheet_finder_empty"};
    fixture::PdfBuilder pdf;
    pdf.add_page(fixture::PageSetup::a4_landscape());
    auto& lines_only = pdf.add_page(fixture::PageSetup::a4_landscape());
    for (int i = 0; i < 200; ++i) {
        lines_only.line({10.0 + i, 10}, {10.0 + i, 500});
    }
    pdf.save(dir / "empty.pdf");
    const auto doc = pdf::Document::open(dir / "empty.pdf");
    EXPECT_TRUE(find_dimensions(doc, 0, AppSettings{}).candidates.empty());
    EXPECT_TRUE(find_dimensions(doc, 1, AppSettings{}).candidates.empty());
}

SheetCandidate candidate(const char* zone, double x, double y) {
    SheetCandidate c;
    c.zone = zone;
    c.box = {x, y, x + 20, y + 10};
    c.text = std::string(zone) + "@" + std::to_string(static_cast<int>(x)) + "," +
             std::to_string(static_cast<int>(y));
    return c;
}

// Catches: zones sorted as text (A10 before A2), rows read bottom-up or right to
// left, the clockwise setting ignored.
TEST(SheetFinder, NumberingOrder) {
    const std::vector<SheetCandidate> input{candidate("B1", 50, 500),  candidate("A10", 900, 50),
                                            candidate("A2", 300, 80),  candidate("A2", 200, 82),
                                            candidate("A2", 250, 150), candidate("A1", 60, 60)};
    const BBox page{0, 0, 1000, 700};
    EXPECT_EQ(texts(in_numbering_order(input, page, SheetOrder::ByZone)).size(), input.size());
    std::vector<std::string> order;
    for (const auto& c : in_numbering_order(input, page, SheetOrder::ByZone)) {
        order.push_back(c.text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A1@60,60", "A2@200,82", "A2@300,80", "A2@250,150",
                                               "A10@900,50", "B1@50,500"}));
    order.clear();
    for (const auto& c : in_numbering_order(input, page, SheetOrder::Clockwise)) {
        order.push_back(c.text);
    }
    // From the top left corner round: along the top, then down the right, back along
    // the bottom.
    EXPECT_EQ(order.front(), "A1@60,60");
    EXPECT_EQ(order[order.size() - 2], "A10@900,50") << ::testing::PrintToString(order);
    EXPECT_EQ(order.back(), "B1@50,500");
}

// Catches: a kind read off the wrong sign or word.
TEST(SheetFinder, KindOfReading) {
    const std::vector<std::pair<const char*, const char*>> cases{{"25.4", "linear"},
                                                                 {"240 MAX.", "linear"},
                                                                 {"Ø5", "diameter"},
                                                                 {"φ16(0,-0.1)", "diameter"},
                                                                 {"Ø4.22 2X", "hole-callout"},
                                                                 {"Ø6,00 -30,00 DEEP", "hole-callout"},
                                                                 {"3 x M3 ↧10", "hole-callout"},
                                                                 {"2-M3", "hole-callout"},
                                                                 {"M4x0.7 - 6H", "thread"},
                                                                 {"4-40 UNC - 2B", "thread"},
                                                                 {"R10,00", "radius"},
                                                                 {"8XR1.5", "radius"},
                                                                 {"37.5°", "angle"},
                                                                 {"0,30 x 60°", "chamfer"},
                                                                 {"C0.5", "chamfer"},
                                                                 {"Z=10", "other"},
                                                                 {"Max 0.5 mm", "note"},
                                                                 {"Ra 3.2", "surface-finish"},
                                                                 {"⊥丨0.02", "gdt-frame"}};
    for (const auto& [reading, kind] : cases) {
        EXPECT_EQ(dimension_kind(reading, false), kind) << reading;
    }
    EXPECT_EQ(dimension_kind("0.05 A", true), "gdt-frame");
}

// Catches: a found box matched twice, matches taken in list order instead of by
// closeness, a box matched without holding the other's centre.
TEST(SheetFinder, MatchingOneToOneClosestFirst) {
    const std::vector<BBox> listed{{0, 0, 20, 10}, {4, 0, 24, 10}, {100, 100, 110, 110}};
    const std::vector<BBox> found{{3, 0, 23, 10}, {200, 200, 210, 210}, {101, 100, 130, 110}};
    const auto m = match_sheet_boxes(listed, found);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_FALSE(m[0].has_value()); // found[0] is closer to listed[1]
    EXPECT_EQ(m[1], std::optional<std::size_t>(0));
    EXPECT_FALSE(m[2].has_value()); // found[2]'s centre (115.5) lies outside listed[2]
}

std::string quoted(const fs::path& p) {
    return "'" + path_to_utf8(p) + "'";
}

// Catches: the sheet command's JSON shape changed, eval not taking a sheet list or a
// folder of them, figures counted wrongly.
TEST(SheetFinder, SheetAndEvalCommands) {
    const Sheet sheet;
    const fs::path program = sheet.dir / "program";
    fs::create_directories(program);
    const auto run = process_test::run_cli_words("--program-dir " + quoted(program) + " sheet " +
                                                 quoted(sheet.file) + " --page 1 --mode enhanced");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Json out = Json::parse(run.out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out["file"], path_to_utf8(sheet.file));
    EXPECT_EQ(out["page"], 1);
    ASSERT_EQ(out["dimensions"].size(), 6u);
    const Json& first = out["dimensions"][0];
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first["box"].size(), 4u);
    EXPECT_TRUE(first["text"].is_string() && first["zone"].is_string() && first["kind"].is_string());

    fs::create_directories(sheet.dir / "lists");
    Json dims = Json::array();
    dims.push_back(
        {{"id", "a"}, {"box", {195, 287, 225, 305}}, {"human", "25.4"}, {"zone", "A1"}, {"kind", "linear"}});
    dims.push_back(
        {{"id", "b"}, {"box", {495, 287, 515, 305}}, {"human", "41"}, {"zone", "A1"}, {"kind", "linear"}});
    dims.push_back(
        {{"id", "c"}, {"box", {10, 10, 12, 12}}, {"human", "9"}, {"zone", "A1"}, {"kind", "linear"}});
    std::ofstream(sheet.dir / "lists" / "sheet.p1.json")
        << Json({{"file", path_to_utf8(sheet.file)}, {"page", 1}, {"dimensions", dims}}).dump();
    const auto eval = process_test::run_cli_words("--program-dir " + quoted(program) + " eval " +
                                                  quoted(sheet.dir / "lists"));
    ASSERT_EQ(eval.exit_code, 0) << eval.err;
    const Json e = Json::parse(eval.out);
    EXPECT_EQ(e["total"]["listed"], 3);
    EXPECT_EQ(e["total"]["found"], 6);
    EXPECT_EQ(e["total"]["matched"], 2);
    EXPECT_EQ(e["total"]["read_right"], 1);
    EXPECT_EQ(e["total"]["zone_cases"], 2);
    EXPECT_EQ(e["total"]["zone_agreed"], 2);
    EXPECT_EQ(e["sheets"][0]["missed"][0]["id"], "c");
}

} // namespace
} // namespace kestrona
