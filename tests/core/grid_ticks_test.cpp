// Zone fields from the frame's ticks: the cell borders a row of ticks gives, frames
// of the A sizes drawn with ticks and no text labels (as stroked-text exports are),
// rotated pages, labels placed off the cells' centres, the cells in the sidecar
// object and in zones, and a table that is no zone field.
#include <gtest/gtest.h>

#include <cmath>

#include "core/pdf/document.h"
#include "core/store/grid_from_image.h"
#include "core/store/grid_ticks.h"
#include "core/store/grid_zone.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

using Edges = std::vector<double>;

// Catches: centring marks taken as cell borders, a table's columns taken for a zone
// field, the frame's own corners counted as ticks.
TEST(GridTicks, CellBordersFromATickRow) {
    struct Case {
        const char* what;
        double end; // the frame runs from 20 to here
        std::vector<double> ticks;
        Edges expected;
    };
    const std::vector<Case> cases = {
        {"even ticks", 390, {100, 200, 300}, {20, 100, 200, 300, 390}},
        {"the corners are no ticks", 390, {20.5, 100, 200, 300, 389.8}, {20, 100, 200, 300, 390}},
        {"a centring mark halving a cell",
         590,
         {100, 200, 300, 350, 400, 500},
         {20, 100, 200, 300, 400, 500, 590}},
        {"unevenly spaced (a table)", 390, {60, 100, 230, 300}, {}},
        {"one tick: two cells are no field", 390, {200}, {}},
        {"cells narrower than a zone", 70, {30, 40, 50, 60}, {}},
        {"an end cell twice as wide as the rest", 390, {250, 300, 350}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell_edges_from_ticks(20, c.end, c.ticks, 20.0), c.expected) << c.what;
    }
}

constexpr double MM = 72.0 / 25.4;
constexpr GridRoutes TICKS_ONLY{false, true};

enum class TickStyle {
    AcrossField, // a border, an inner frame, and dividers across the field between them
    Outward,     // one frame line, short marks into the margin
    Inward,      // one frame line, short marks into the drawing area
};

// An ISO 5457 frame on a sheet of w × h mm: the inner frame 20 mm from the left
// edge and 10 mm from the others, 5 mm of zone field outside it, ticks every 50 mm
// from the frame's centre lines. The ticks' positions (page points) are returned.
struct Frame {
    std::vector<double> x_ticks;
    std::vector<double> y_ticks;
    Rect inner;
};

Frame draw_frame(fixture::PageBuilder& page, TickStyle style) {
    const double w = page.width();
    const double h = page.height();
    Frame f;
    f.inner = {20 * MM, 10 * MM, w - 10 * MM, h - 10 * MM};
    const Rect outer{f.inner.x0 - 5 * MM, f.inner.y0 - 5 * MM, f.inner.x1 + 5 * MM, f.inner.y1 + 5 * MM};
    page.rect(f.inner, 0.7);
    if (style == TickStyle::AcrossField) {
        page.rect(outer, 0.35);
    }
    const double cx = (f.inner.x0 + f.inner.x1) / 2.0;
    const double cy = (f.inner.y0 + f.inner.y1) / 2.0;
    for (double x = cx - std::floor((cx - f.inner.x0) / (50 * MM) - 0.2) * 50 * MM; x < f.inner.x1 - 10 * MM;
         x += 50 * MM) {
        f.x_ticks.push_back(x);
    }
    for (double y = cy - std::floor((cy - f.inner.y0) / (50 * MM) - 0.2) * 50 * MM; y < f.inner.y1 - 10 * MM;
         y += 50 * MM) {
        f.y_ticks.push_back(y);
    }
    const double len = style == TickStyle::AcrossField ? 5 * MM : 1.5 * MM;
    const double out = style == TickStyle::Inward ? -1.0 : 1.0;
    for (double x : f.x_ticks) {
        page.line({x, f.inner.y0}, {x, f.inner.y0 - out * len}, 0.35);
        page.line({x, f.inner.y1}, {x, f.inner.y1 + out * len}, 0.35);
    }
    for (double y : f.y_ticks) {
        page.line({f.inner.x0, y}, {f.inner.x0 - out * len, y}, 0.35);
        page.line({f.inner.x1, y}, {f.inner.x1 + out * len, y}, 0.35);
    }
    return f;
}

// The zone a person reads for the middle of cell (row, col), both from 0.
std::string iso_zone(std::size_t row, std::size_t col) {
    return std::string(1, std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ")[row]) + std::to_string(col + 1);
}

// The cell borders along one axis: the frame's ends around the ticks.
Edges borders(double start, const std::vector<double>& ticks, double end) {
    Edges out{start};
    out.insert(out.end(), ticks.begin(), ticks.end());
    out.push_back(end);
    return out;
}

// The middle of cell (row, col) of the frame, as a small box.
std::array<double, 4> cell_box(const Frame& f, std::size_t row, std::size_t col) {
    const Edges xs = borders(f.inner.x0, f.x_ticks, f.inner.x1);
    const Edges ys = borders(f.inner.y0, f.y_ticks, f.inner.y1);
    // Near the cell's border, where the nearest tick-less guess would go wrong.
    const double x = xs[col] + 0.2 * (xs[col + 1] - xs[col]);
    const double y = ys[row] + 0.8 * (ys[row + 1] - ys[row]);
    return {x - 3, y - 2, x + 3, y + 2};
}

// Catches: ticks missed on one of the A sizes or frame styles, I or O used as zone
// letters, cells counted off by one at the frame's ends.
TEST(GridTicks, FramesWithTicksAndNoLabelsGiveIsoZones) {
    struct Sheet {
        const char* name;
        double w_mm;
        double h_mm;
        TickStyle style;
    };
    const std::vector<Sheet> sheets = {
        {"A4 portrait, across the field", 210, 297, TickStyle::AcrossField},
        {"A4 landscape, outward marks", 297, 210, TickStyle::Outward},
        {"A3 landscape, inward marks", 420, 297, TickStyle::Inward},
        {"A2 landscape", 594, 420, TickStyle::AcrossField},
        {"A1 landscape", 841, 594, TickStyle::Outward},
        {"A0 landscape", 1189, 841, TickStyle::AcrossField},
    };
    fixture::TempFolder dir("kestrona-ticks");
    for (const Sheet& s : sheets) {
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(s.w_mm * MM, s.h_mm * MM);
        const Frame f = draw_frame(page, s.style);
        page.line({f.inner.x0 + 40, f.inner.y0 + 60}, {f.inner.x0 + 200, f.inner.y0 + 60}, 0.5); // a part
        pdf.save(dir / "sheet.pdf");
        const auto doc = pdf::Document::open(dir / "sheet.pdf");
        // The ticks alone (no labels to read from the margins' image).
        const GridReading read = read_page_grid(doc, 0, TICKS_ONLY);
        ASSERT_EQ(read.labels, GridLabelSource::Ticks) << s.name;
        EXPECT_TRUE(read.cells_from_ticks) << s.name;
        EXPECT_FALSE(read.grid.letters_across) << s.name;
        ASSERT_EQ(read.grid.cols.size(), f.x_ticks.size() + 1) << s.name;
        ASSERT_EQ(read.grid.rows.size(), f.y_ticks.size() + 1) << s.name;
        for (std::size_t row : {std::size_t{0}, f.y_ticks.size() / 2, f.y_ticks.size()}) {
            for (std::size_t col : {std::size_t{0}, f.x_ticks.size() / 2 + 1, f.x_ticks.size()}) {
                EXPECT_EQ(zone_for_bbox(cell_box(f, row, col), read.grid), iso_zone(row, col))
                    << s.name << " cell " << row << "," << col;
            }
        }
        // The lever off: no grid without labels.
        EXPECT_TRUE(read_page_grid(doc, 0, GridRoutes{false, false}).grid.empty()) << s.name;
    }
}

// Catches: zones of a /Rotate page taken from the unrotated content: the grid is
// the sheet as displayed.
TEST(GridTicks, RotatedPagesAreReadAsDisplayed) {
    fixture::TempFolder dir("kestrona-ticks");
    for (const int rotate : {90, 270}) {
        fixture::PdfBuilder pdf;
        // Landscape as displayed, a portrait media box turned.
        auto& page = pdf.add_page(420 * MM, 297 * MM, rotate);
        const Frame f = draw_frame(page, TickStyle::AcrossField);
        pdf.save(dir / "turned.pdf");
        const auto doc = pdf::Document::open(dir / "turned.pdf");
        const GridReading read = read_page_grid(doc, 0, TICKS_ONLY);
        ASSERT_EQ(read.labels, GridLabelSource::Ticks) << rotate;
        EXPECT_EQ(read.grid.cols.size(), f.x_ticks.size() + 1) << rotate;
        EXPECT_EQ(read.grid.rows.size(), f.y_ticks.size() + 1) << rotate;
        EXPECT_EQ(zone_for_bbox(cell_box(f, 1, 2), read.grid), "B3") << rotate;
    }
}

// Catches: labels placed off their cells' centres (as some templates print them)
// giving the zone of the neighbouring cell near a border.
TEST(GridTicks, TextLabelsNameTheCellsTheyLieIn) {
    fixture::TempFolder dir("kestrona-ticks");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(297 * MM, 210 * MM);
    const Frame f = draw_frame(page, TickStyle::AcrossField);
    const Edges xs = borders(f.inner.x0, f.x_ticks, f.inner.x1);
    const Edges ys = borders(f.inner.y0, f.y_ticks, f.inner.y1);
    // Labels at a quarter of each cell, not at its centre.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        page.text(std::to_string(i + 1), {xs[i] + 0.25 * (xs[i + 1] - xs[i]), f.inner.y0 - 1.5 * MM}, 8);
    }
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        page.text(std::string(1, static_cast<char>('A' + i)),
                  {f.inner.x0 - 4 * MM, ys[i] + 0.3 * (ys[i + 1] - ys[i])}, 8);
    }
    pdf.save(dir / "labels.pdf");
    const auto doc = pdf::Document::open(dir / "labels.pdf");
    const GridReading read = read_page_grid(doc, 0, GridRoutes{});
    EXPECT_EQ(read.labels, GridLabelSource::Text);
    EXPECT_TRUE(read.cells_from_ticks);
    // Right of the middle of cell 2, nearer to label 3 than to label 2.
    const double x = xs[1] + 0.9 * (xs[2] - xs[1]);
    const double y = ys[1] + 0.5 * (ys[2] - ys[1]);
    EXPECT_EQ(zone_for_bbox({x - 2, y - 2, x + 2, y + 2}, read.grid), "B2");
    EXPECT_EQ(zone_for_bbox({x - 2, y - 2, x + 2, y + 2}, detect_page_grid(doc, 0)), "B3"); // labels alone
}

// Catches: a table drawn against the frame (its columns touch the frame line) read
// as a zone field.
TEST(GridTicks, ATableAgainstTheFrameIsNoZoneField) {
    fixture::TempFolder dir("kestrona-ticks");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(297 * MM, 210 * MM);
    const Rect inner{20 * MM, 10 * MM, page.width() - 10 * MM, page.height() - 10 * MM};
    page.rect(inner, 0.7);
    page.rect({inner.x0 - 5 * MM, inner.y0 - 5 * MM, inner.x1 + 5 * MM, inner.y1 + 5 * MM}, 0.35);
    // Table columns of uneven widths, crossing the field on every side.
    for (double x : {70.0, 95.0, 180.0, 205.0, 330.0, 480.0, 520.0}) {
        page.line({x, inner.y0 - 5 * MM}, {x, inner.y0 + 40}, 0.35);
        page.line({x, inner.y1 + 5 * MM}, {x, inner.y1 - 40}, 0.35);
    }
    for (double y : {60.0, 75.0, 160.0, 300.0, 330.0}) {
        page.line({inner.x0 - 5 * MM, y}, {inner.x0 + 40, y}, 0.35);
        page.line({inner.x1 + 5 * MM, y}, {inner.x1 - 40, y}, 0.35);
    }
    pdf.save(dir / "table.pdf");
    const auto doc = pdf::Document::open(dir / "table.pdf");
    const ZoneTicks ticks = detect_zone_ticks(doc, 0);
    EXPECT_FALSE(ticks.across.found());
    EXPECT_FALSE(ticks.down.found());
    EXPECT_TRUE(read_page_grid(doc, 0, TICKS_ONLY).grid.empty());
}

// Catches: the cells lost on the way through the sidecar, or a grid without them
// read differently from before.
TEST(GridTicks, CellsInTheSidecarObjectAndInZones) {
    PageGrid grid;
    for (const auto& [key, centre] : {std::pair{"A", 100.0}, std::pair{"B", 300.0}}) {
        grid.rows.set(key, centre);
        grid.row_boxes.set(key, {0, centre - 10, 10, centre + 10});
    }
    for (const auto& [key, centre] : {std::pair{"1", 150.0}, std::pair{"2", 450.0}}) {
        grid.cols.set(key, centre);
        grid.col_boxes.set(key, {centre - 10, 0, centre + 10, 10});
    }
    const PageGrid plain = PageGrid::from_dict(grid.to_dict());
    EXPECT_EQ(plain, grid);
    EXPECT_FALSE(grid.to_dict().contains("row_edges"));
    // Without cells the nearest label; with them the cell the centre lies in.
    EXPECT_EQ(zone_for_bbox({250, 190, 260, 200}, grid), "A1");
    grid.row_edges = {0, 180, 400};
    grid.col_edges = {0, 240, 600};
    EXPECT_EQ(zone_for_bbox({250, 190, 260, 200}, grid), "B2");
    EXPECT_EQ(zone_for_bbox({-50, 500, -40, 510}, grid), "B1"); // outside the frame: the end cells
    EXPECT_EQ(PageGrid::from_dict(grid.to_dict()), grid);
    nlohmann::ordered_json bad = grid.to_dict();
    bad["row_edges"] = "x";
    EXPECT_THROW(PageGrid::from_dict(bad), SidecarFormatError);
}

} // namespace
} // namespace kestrona
