// The drawn-box entry point and the row rules: which rows are saved, the zone
// display, the boxes excluded from recognition, the display box shrunk to the
// content, the rows of single and multi-cluster outcomes, and a recognition through
// the entry point on a generated drawing (expansion and exclusion included).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/boxes/drawn_box.h"
#include "core/settings/recognition_mode.h"
#include "core/common/program_folders.h"
#include "core/store/entry_rules.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

DimEntry entry(int page, const std::string& text, std::array<double, 4> bbox,
               const std::string& zone = "B3") {
    DimEntry e;
    e.page = page;
    e.text = text;
    e.zone = zone;
    e.bbox = bbox;
    return e;
}

PageGrid two_by_two() {
    PageGrid g;
    g.rows.set("A", 100.0);
    g.rows.set("B", 300.0);
    g.cols.set("1", 100.0);
    g.cols.set("2", 300.0);
    g.row_boxes.set("A", {5, 95, 10, 105});
    g.row_boxes.set("B", {5, 295, 10, 305});
    g.col_boxes.set("1", {95, 5, 105, 10});
    g.col_boxes.set("2", {295, 5, 305, 10});
    return g;
}

// Catches: a placeholder or blank row saved, counted or exported; white space
// around a placeholder letting it through.
TEST(EntryRules, PersistableTexts) {
    const struct {
        const char* text;
        bool persistable;
    } cases[] = {
        {"12", true},       {" Ø25 ", true},     {"", false},           {" \u3000", false},
        {"识别中…", false}, {"未识别到", false}, {" 未识别到 ", false}, {"未识别到x", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_persistable_text(c.text), c.persistable) << c.text;
        EXPECT_EQ(is_invalid_for_confirmation(c.text), !c.persistable) << c.text;
    }
    const std::vector<DimEntry> rows{entry(0, "1", {}), entry(0, "识别中…", {}), entry(1, "", {}),
                                     entry(2, "3", {})};
    const auto saved = saved_entries(rows);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].text, "1");
    EXPECT_EQ(saved[1].text, "3");
}

// Catches: a page prefix on the first page, a 0-based page number, untrimmed zones.
TEST(EntryRules, ZoneDisplay) {
    EXPECT_EQ(zone_display(entry(0, "x", {}, "B3")), "B3");
    EXPECT_EQ(zone_display(entry(2, "x", {}, "B2")), "P3-B2");
    EXPECT_EQ(zone_display(entry(0, "x", {}, " C1 ")), "C1");
}

// Catches: rows of other pages, pending rows or rows without a box excluded; the
// exclusion applied with duplicate prevention off.
TEST(DrawnBox, ExcludedBoxesArePageSavedRowsWithABox) {
    AppSettings settings;
    settings.prevent_duplicate_recognition = true;
    const std::vector<DimEntry> rows{entry(0, "1", {1, 2, 3, 4}), entry(1, "2", {5, 6, 7, 8}),
                                     entry(0, "识别中…", {9, 9, 10, 10}), entry(0, "4", {0, 0, 0, 0}),
                                     entry(0, "5", {11, 12, 13, 14})};
    const auto boxes = excluded_boxes_for_page(rows, 0, settings);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (BBox{1, 2, 3, 4}));
    EXPECT_EQ(boxes[1], (BBox{11, 12, 13, 14}));
    settings.prevent_duplicate_recognition = false;
    EXPECT_TRUE(excluded_boxes_for_page(rows, 0, settings).empty());
}

// Catches: shrinking a placeholder's box, shrinking with the setting off or without a
// reference height, or by the wrong amount.
TEST(DrawnBox, DisplayBoxShrinksToTheContent) {
    AppSettings settings;
    settings.shrink_bbox_after_recognition = true;
    settings.shrink_bbox_margin_font_ratio = 10.0;
    const BBox box{100, 100, 160, 120};
    const BBox shrunk = display_oriented_for_content(box, 10.0, "12", 0, 0, 0, 0, 0, settings).aabb();
    EXPECT_NEAR(shrunk.x0, 101.0, 1e-9);
    EXPECT_NEAR(shrunk.y1, 119.0, 1e-9);
    const struct {
        bool on;
        double ref;
        const char* text;
    } unchanged[] = {{false, 10.0, "12"}, {true, 0.0, "12"}, {true, 10.0, "未识别到"}};
    for (const auto& c : unchanged) {
        settings.shrink_bbox_after_recognition = c.on;
        const BBox got = display_oriented_for_content(box, c.ref, c.text, 0, 0, 0, 0, 0, settings).aabb();
        EXPECT_NEAR(got.x0, 100.0, 1e-9) << c.text;
        EXPECT_NEAR(got.x1, 160.0, 1e-9) << c.text;
    }
}

// Catches: a single result keeping the drawn box although a content box came back;
// the zone taken from the drawn box instead of the content; blank clusters written.
TEST(DrawnBox, RowsOfAnOutcome) {
    AppSettings settings;
    settings.shrink_bbox_after_recognition = false;
    const PageGrid grid = two_by_two();
    const BBox drawn{80, 80, 400, 400}; // centre in B2

    RecognitionOutcome nothing;
    const BoxRows empty = box_rows_for_outcome(0, drawn, nothing, &grid, settings);
    EXPECT_FALSE(empty.has_content_box);
    EXPECT_EQ(empty.single.text, "未识别到");
    EXPECT_EQ(empty.single.zone, "B2");
    EXPECT_EQ(empty.single.bbox, (std::array<double, 4>{80, 80, 400, 400}));

    RecognitionOutcome one;
    one.text = "12";
    one.content_bbox = BBox{90, 90, 110, 110};
    one.clusters.push_back({"12", {90, 90, 110, 110}});
    const BoxRows single = box_rows_for_outcome(3, drawn, one, &grid, settings);
    EXPECT_TRUE(single.has_content_box);
    EXPECT_FALSE(single.multi);
    EXPECT_EQ(single.single.zone, "A1");
    EXPECT_EQ(single.single.page, 3);
    EXPECT_EQ(single.single.bbox, (std::array<double, 4>{90, 90, 110, 110}));

    RecognitionOutcome three;
    three.text = "1 2";
    three.clusters = {{"1", {90, 90, 110, 110}}, {"  ", {200, 200, 210, 210}}, {"2", {290, 290, 310, 310}}};
    const BoxRows multi = box_rows_for_outcome(0, drawn, three, &grid, settings);
    EXPECT_TRUE(multi.multi);
    ASSERT_EQ(multi.clusters.size(), 2u);
    EXPECT_EQ(multi.clusters[0].zone, "A1");
    EXPECT_EQ(multi.clusters[1].zone, "B2");
    const DimEntry merged = merged_entry_for_clusters(0, three.clusters, 0.0, "1 2", &grid, settings);
    EXPECT_EQ(merged.bbox, (std::array<double, 4>{90, 90, 310, 310}));
    EXPECT_EQ(merged.text, "1 2");
}

// Catches: the drawn box not enlarged by selection_expand_percent (a number cut by
// the box edge lost), or a saved row's box not excluded.
TEST(DrawnBox, RecognitionExpandsAndExcludes) {
    fixture::TempFolder dir("kestrona_drawn_box_test");
    set_program_dir_override(dir.path());
    const auto file = dir / "two.pdf";
    {
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text("47", {100.0, 300.0}, 10.0);
        page.text("83", {140.0, 300.0}, 10.0);
        pdf.save(file);
    }
    const auto doc = pdf::Document::open(file);
    AppSettings settings;
    set_recognition_mode(settings, RecognitionMode::Strict);
    DrawnBoxOptions options;
    const BBox both{95, 288, 156, 304};
    EXPECT_EQ(recognize_drawn_box(doc, 0, both, settings, options).text, "47 83");
    // A box that cuts into the second number reads it once enlarged.
    const BBox tight{97, 288, 143, 304};
    settings.selection_expand_percent = 60.0;
    EXPECT_EQ(recognize_drawn_box(doc, 0, tight, settings, options).text, "47 83");
    options.expand = false;
    settings.selection_expand_percent = 0.0;
    EXPECT_EQ(recognize_drawn_box(doc, 0, tight, settings, options).text, "47");
    // The first number already recorded: excluded.
    settings.prevent_duplicate_recognition = true;
    options.expand = true;
    options.excluded = excluded_boxes_for_page({entry(0, "47", {98, 290, 112, 302})}, 0, settings);
    EXPECT_EQ(recognize_drawn_box(doc, 0, both, settings, options).text, "83");
}

} // namespace
} // namespace kestrona
