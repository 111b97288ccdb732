// Sidecar records and their file text: exact layout and number forms, tolerant
// reading, and what counts as a damaged file.
#include <gtest/gtest.h>

#include "core/store/sidecar_text.h"

namespace kestrona {
namespace {

SidecarData sample_data() {
    SidecarData data;
    data.source_pdf = "零件.pdf";
    PageGrid g10;
    g10.rows.set("A", 100.0);
    g10.rows.set("B", 250.25);
    g10.cols.set("12", 5.0);
    g10.cols.set("3", 1e-06);
    g10.row_boxes.set("A", {1.0, 2.0, 3.5, 4.0});
    data.grid_by_page[10] = g10;
    data.grid_by_page[2] = PageGrid{};
    PageGrid g1;
    g1.cols.set("1", 42.0);
    g1.col_boxes.set("1", {40.0, 10.0, 44.0, 16.0});
    data.grid_by_page[1] = g1;
    DimEntry flat;
    flat.page = 0;
    flat.zone = "B3";
    flat.text = "Ø12±0.1 中文";
    flat.bbox = {1e-06, 2.5, 100.0, 200.0};
    flat.angle = 0.3; // below 0.5: the oriented fields are not written
    flat.box_cx = 9.0;
    DimEntry turned;
    turned.page = 1;
    turned.zone = "?";
    turned.text = "R5";
    turned.bbox = {95.0, 30.0, 105.0, 70.0};
    turned.angle = -90.0;
    turned.box_cx = 100.0;
    turned.box_cy = 50.0;
    turned.box_w = 40.0;
    turned.box_h = 10.0;
    data.entries = {flat, turned};
    return data;
}

// Catches: wrong key order, pages sorted as text (10 before 2), integer-valued doubles
// written without ".0", exponent form, escaped Chinese, a trailing newline, the
// oriented fields written for a small angle, empty box maps written.
TEST(SidecarText, WritesTheExactLayout) {
    const std::string expected = R"({
  "version": 1,
  "source_pdf": "零件.pdf",
  "grid_by_page": {
    "1": {
      "rows": {},
      "cols": {
        "1": 42.0
      },
      "col_boxes": {
        "1": [
          40.0,
          10.0,
          44.0,
          16.0
        ]
      }
    },
    "2": {
      "rows": {},
      "cols": {}
    },
    "10": {
      "rows": {
        "A": 100.0,
        "B": 250.25
      },
      "cols": {
        "12": 5.0,
        "3": 1e-06
      },
      "row_boxes": {
        "A": [
          1.0,
          2.0,
          3.5,
          4.0
        ]
      }
    }
  },
  "entries": [
    {
      "page": 0,
      "zone": "B3",
      "text": "Ø12±0.1 中文",
      "bbox": [
        1e-06,
        2.5,
        100.0,
        200.0
      ]
    },
    {
      "page": 1,
      "zone": "?",
      "text": "R5",
      "bbox": [
        95.0,
        30.0,
        105.0,
        70.0
      ],
      "angle": -90.0,
      "box_cx": 100.0,
      "box_cy": 50.0,
      "box_w": 40.0,
      "box_h": 10.0
    }
  ]
})";
    EXPECT_EQ(sidecar_to_text(sample_data()), expected);
    EXPECT_EQ(sidecar_to_text(SidecarData{}),
              "{\n  \"version\": 1,\n  \"source_pdf\": \"\",\n  \"grid_by_page\": {},\n  \"entries\": []\n}");
}

// Catches: lossy double printing, map order lost on reading, oriented fields of a
// flat entry read back as non-zero.
TEST(SidecarText, RoundTripsDoublesAndOrder) {
    SidecarData data = sample_data();
    data.entries[0].bbox = {0.1 + 0.2, 1.0 / 3.0, 123456.789012345, 5e-324};
    const std::string text = sidecar_to_text(data);
    const SidecarData back = sidecar_from_text(text);
    EXPECT_EQ(sidecar_to_text(back), text);
    EXPECT_EQ(back.entries[0].bbox, data.entries[0].bbox);
    EXPECT_EQ(back.entries[0].box_cx, 0.0); // not stored for a flat entry
    EXPECT_EQ(back.grid_by_page.at(10).cols.items().front().first, "12");
    EXPECT_EQ(back.entries[1], data.entries[1]);
}

struct TolerantCase {
    const char* name;
    const char* json;
    void (*check)(const SidecarData&);
};

// Each case catches a member that should fall back to its default instead of
// failing, or a value read wrongly.
TEST(SidecarText, ReadsMissingMembersAsDefaults) {
    const TolerantCase cases[] = {
        {"empty object", "{}",
         [](const SidecarData& d) {
             EXPECT_EQ(d.version, 1);
             EXPECT_TRUE(d.grid_by_page.empty());
             EXPECT_TRUE(d.entries.empty());
         }},
        {"entry without bbox or zone", R"({"entries": [{"page": 2, "text": "5"}]})",
         [](const SidecarData& d) {
             ASSERT_EQ(d.entries.size(), 1u);
             EXPECT_EQ(d.entries[0].page, 2);
             EXPECT_EQ(d.entries[0].zone, "?");
             EXPECT_EQ(d.entries[0].bbox, (std::array<double, 4>{0, 0, 0, 0}));
         }},
        {"null oriented fields", R"({"entries": [{"angle": null, "box_w": null, "box_h": 3}]})",
         [](const SidecarData& d) {
             EXPECT_EQ(d.entries[0].angle, 0.0);
             EXPECT_EQ(d.entries[0].box_h, 3.0);
             EXPECT_EQ(d.entries[0].text, "");
         }},
        {"null and empty grids", R"({"grid_by_page": {"3": null, "4": {}, "5": []}})",
         [](const SidecarData& d) {
             ASSERT_EQ(d.grid_by_page.size(), 3u);
             for (const auto& [page, grid] : d.grid_by_page) {
                 EXPECT_TRUE(grid.empty()) << page;
             }
         }},
        {"short box members dropped", R"({"grid_by_page": {"0": {"rows": {"A": 1},
            "row_boxes": {"A": [1, 2, 3], "B": "x", "C": [1, 2, 3, 4, 5]}}}})",
         [](const SidecarData& d) {
             const auto& grid = d.grid_by_page.at(0);
             EXPECT_EQ(grid.rows.items().size(), 1u);
             ASSERT_EQ(grid.row_boxes.size(), 1u);
             EXPECT_EQ(*grid.row_boxes.find("C"), (GridBox{1, 2, 3, 4}));
         }},
        {"bbox longer than four", R"({"entries": [{"bbox": [1, 2, 3, 4, 5]}]})",
         [](const SidecarData& d) {
             EXPECT_EQ(d.entries[0].bbox, (std::array<double, 4>{1, 2, 3, 4}));
         }},
        {"unknown members ignored", R"({"extra": [1], "version": 1, "entries": [{"x": {}}]})",
         [](const SidecarData& d) { EXPECT_EQ(d.entries.size(), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(sidecar_from_text(c.json));
    }
}

// Catches damage that slips through as data (or crashes): each of these must be
// rejected as a whole.
TEST(SidecarText, RejectsDamagedText) {
    const char* damaged[] = {
        "",
        "not json",
        "{\"version\": 1,",
        "[]",
        "[{\"page\": 0}]",
        R"({"entries": [{"bbox": [1, 2, 3]}]})",
        R"({"entries": [{"bbox": "1,2,3,4"}]})",
        R"({"entries": {"page": 0}})",
        R"({"entries": [5]})",
        R"({"entries": [{"page": "0"}]})",
        R"({"entries": [{"page": 1.5}]})",
        R"({"entries": [{"page": 1e20}]})",
        R"({"entries": [{"page": 99999999999999999999}]})",
        R"({"entries": [{"bbox": [1e400, 0, 0, 0]}]})",
        R"({"entries": [{"angle": "NaN"}]})",
        R"({"entries": [{"angle": NaN}]})",
        R"({"entries": [{"zone": 3}]})",
        R"({"entries": [{"text": null}]})",
        R"({"grid_by_page": {"one": {}}})",
        R"({"grid_by_page": {"1": 7}})",
        R"({"grid_by_page": {"1": {"rows": {"A": "100"}}}})",
        R"({"grid_by_page": {"1": {"rows": [1]}}})",
        R"({"grid_by_page": {"1": {"row_boxes": {"A": [1, "2", 3, 4]}}}})",
        R"({"grid_by_page": []})",
        R"({"version": "1"})",
        R"({"source_pdf": 5})",
        "{\"source_pdf\": \"\xff\xfe\"}",
    };
    for (const char* text : damaged) {
        EXPECT_THROW(sidecar_from_text(text), SidecarFormatError) << text;
    }
}

// Catches is_valid accepting a grid with a missing map.
// Measured values and the general-tolerance class are written only when set, so a
// record without them is written exactly as before; older files read unchanged.
TEST(SidecarText, MeasuredValuesAndGeneralToleranceAreAdditive) {
    SidecarData data;
    data.source_pdf = "a.pdf";
    DimEntry plain;
    plain.text = "20±0.1";
    plain.zone = "B3";
    DimEntry measured = plain;
    measured.measured = "20.01;19.98";
    data.entries = {plain, measured};
    using Json = nlohmann::ordered_json;
    const Json written = data.to_dict();
    EXPECT_FALSE(written["entries"][0].contains("measured"));
    EXPECT_EQ(written["entries"][1]["measured"], "20.01;19.98");
    EXPECT_FALSE(written.contains("general_tolerance"));
    data.general_tolerance = "GB/T 1804-m";
    const Json with_class = data.to_dict();
    EXPECT_EQ(with_class.back(), "GB/T 1804-m"); // after every member that was there before
    EXPECT_EQ(SidecarData::from_dict(with_class), data);
    // An older file: no new members, and null where a newer one might hold nothing.
    const SidecarData old = SidecarData::from_dict(Json::parse(
        R"({"version": 1, "entries": [{"page": 0, "zone": "A1", "text": "5", "bbox": [0, 0, 1, 1],
            "measured": null}], "general_tolerance": null})"));
    EXPECT_EQ(old.entries.at(0).measured, "");
    EXPECT_EQ(old.general_tolerance, "");
    EXPECT_THROW(DimEntry::from_dict(Json::parse(R"({"measured": 5})")), SidecarFormatError);
}

TEST(PageGrid, ValidOnlyWithAllFourMaps) {
    PageGrid grid;
    EXPECT_TRUE(grid.empty());
    grid.rows.set("A", 1);
    grid.cols.set("1", 1);
    grid.row_boxes.set("A", {0, 0, 1, 1});
    EXPECT_FALSE(grid.is_valid());
    EXPECT_FALSE(grid.empty());
    grid.col_boxes.set("1", {0, 0, 1, 1});
    EXPECT_TRUE(grid.is_valid());
    grid.rows.set("A", 5); // replacing keeps the position and the size
    EXPECT_EQ(grid.rows.size(), 1u);
    EXPECT_EQ(*grid.rows.find("A"), 5.0);
}

} // namespace
} // namespace kestrona
