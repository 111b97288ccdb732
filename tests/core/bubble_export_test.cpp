// The bubble PDF: numbering, geometry of circle and number, placement on rotated
// and offset pages as another reader sees it, the copy's metadata, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>

#include "core/export/bubble_export.h"
#include "core/pdf/document.h"
#include "core/pdf/text_layer.h"
#include "core/store/sidecar_pointer.h"
#include "tests/core/sidecar_test_support.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempProgramDir;

DimEntry flat_entry(int page, const std::string& text, std::array<double, 4> bbox) {
    DimEntry e;
    e.page = page;
    e.zone = "A1";
    e.text = text;
    e.bbox = bbox;
    return e;
}

DimEntry turned_entry(int page, double cx, double cy, double w, double h, double angle) {
    DimEntry e = flat_entry(page, "R5", {0, 0, 0, 0});
    const double a = angle * std::numbers::pi / 180.0;
    const double hw = (std::abs(std::cos(a)) * w + std::abs(std::sin(a)) * h) / 2.0;
    const double hh = (std::abs(std::sin(a)) * w + std::abs(std::cos(a)) * h) / 2.0;
    e.bbox = {cx - hw, cy - hh, cx + hw, cy + hh};
    e.angle = angle;
    e.box_cx = cx;
    e.box_cy = cy;
    e.box_w = w;
    e.box_h = h;
    return e;
}

// Catches: placeholders or blank rows numbered, rows without a box given a bubble
// or skipped in the numbering.
TEST(BubbleItems, NumberedAsTheTable) {
    const std::vector<DimEntry> entries = {
        flat_entry(0, "10", {1, 1, 5, 5}),      flat_entry(0, "  ", {1, 1, 5, 5}),
        flat_entry(0, "识别中…", {1, 1, 5, 5}), flat_entry(0, "未识别到", {1, 1, 5, 5}),
        flat_entry(0, "no box", {0, 0, 0, 0}),  flat_entry(1, "R2", {2, 2, 6, 6}),
    };
    const auto items = bubble_items_for_entries(entries);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[1].number, 3);
    EXPECT_EQ(items[1].entry.text, "R2");
}

// Catches: circle on the wrong side, wrong line width or font size rule, and the
// label's bounds not centred on the circle after turning.
TEST(BubbleGeometry, CircleLineWidthAndFontSize) {
    const Rect bounds{-2, -9, 6, 3}; // centre (2, -3)
    const auto mark = bubble_mark_for_item({flat_entry(0, "x", {80, 45, 120, 55}), 7}, bounds);
    EXPECT_NEAR(mark.centre.x, 74.2, 1e-9);
    EXPECT_NEAR(mark.centre.y, 50.0, 1e-9);
    EXPECT_NEAR(mark.radius, 5.0, 1e-9);
    EXPECT_EQ(mark.line_width, 1.0);
    EXPECT_EQ(mark.font_size, 6.0);
    EXPECT_EQ(mark.label, "7");
    EXPECT_NEAR(mark.text_origin.x, 74.2 - 2, 1e-9);
    EXPECT_NEAR(mark.text_origin.y, 50.0 + 3, 1e-9);
    EXPECT_NEAR(mark.color.r, 220.0 / 255.0, 1e-12);

    const DimEntry tall = flat_entry(0, "x", {0, 0, 100, 20}); // diameter 20
    EXPECT_EQ(bubble_font_size_for_item({tall, 9}), 11.0);
    EXPECT_EQ(bubble_font_size_for_item({tall, 10}), 8.0);
    EXPECT_EQ(bubble_font_size_for_item({flat_entry(0, "x", {0, 0, 100, 10}), 12}), 6.0);
    EXPECT_NEAR(bubble_mark_for_item({tall, 1}, bounds).line_width, 1.6, 1e-12);

    // Text running up the page: bubble below the box, label turned by -90, and the
    // bounds centre (2, -3) turned to (-3, -2) around the circle centre.
    const auto up = bubble_mark_for_item({turned_entry(0, 100, 50, 40, 10, -90), 1}, bounds);
    EXPECT_NEAR(up.centre.x, 100.0, 1e-9);
    EXPECT_NEAR(up.centre.y, 50.0 + 25.8, 1e-9);
    EXPECT_EQ(up.text_angle, -90.0);
    EXPECT_NEAR(up.text_origin.x, 100.0 - (-3), 1e-9);
    EXPECT_NEAR(up.text_origin.y, 75.8 - (-2), 1e-9);
}

struct PpmImage {
    int width = 0, height = 0;
    std::string pixels;
    std::array<int, 3> at(int x, int y) const {
        const auto i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

// Renders one page with poppler's pdftoppm (a reader other than MuPDF).
std::optional<PpmImage> render_with_poppler(const fs::path& pdf, int page, int dpi,
                                            const fs::path& out_base) {
#ifdef _WIN32
    return std::nullopt; // poppler-utils is a Debian package; no POSIX shell here
#endif
    const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page + 1) +
                            " -l " + std::to_string(page + 1) + " -singlefile '" + pdf.string() + "' '" +
                            out_base.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        return std::nullopt;
    }
    const std::string data = read_file(out_base.string() + ".ppm");
    PpmImage image;
    int maxval = 0, consumed = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxval, &consumed) != 3) {
        return std::nullopt;
    }
    image.pixels = data.substr(static_cast<std::size_t>(consumed) + 1);
    return image;
}

bool is_bubble_red(std::array<int, 3> rgb) {
    return rgb[0] > 150 && rgb[1] < 120 && rgb[2] < 120;
}

// Is there bubble red within `radius` pixels of (x, y)?
bool red_near(const PpmImage& image, double x, double y, int radius) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < image.width && py < image.height &&
                is_bubble_red(image.at(px, py))) {
                return true;
            }
        }
    }
    return false;
}

// Catches bubbles drawn in unrotated space, with the media box origin left in, or
// moved by a page content that leaves its graphics state changed; numbers not
// turned with the dimension; the copy carrying the source's sidecar pointer.
TEST(BubbleExport, PlacedAsDisplayedOnRotatedAndOffsetPages) {
    TempProgramDir dir;
    const fixture::PageSetup setups[] = {
        {600, 400, 0, {}},
        {600, 400, 90, {}},
        {600, 400, 270, {100, 200}},
        {400, 600, 180, {-50, 30}},
    };
    fixture::PdfBuilder builder;
    for (const auto& setup : setups) {
        auto& page = builder.add_page(setup);
        page.text("x", {10, 20}, 8);
        page.raw_content("1 0 0 1 50 50 cm 2 0 0 2 0 0 cm\n"); // left unclosed on purpose
    }
    builder.set_keywords("drawing, pdf-dim-sidecar=src.pdf.dim.json, rev B");
    const auto source = dir.file("src.pdf");
    builder.save(source);
    const std::string source_bytes = read_file(source);

    std::vector<BubbleItem> items;
    for (int page = 0; page < 4; ++page) {
        items.push_back({turned_entry(page, 300, 200, 60, 20, 0), 3});
        items.push_back({turned_entry(page, 150, 120, 60, 20, -90), 12});
        items.push_back({turned_entry(page, 200, 300, 60, 20, 30), 7});
    }
    items.push_back({flat_entry(9, "beyond", {1, 1, 9, 9}), 99}); // no such page
    const auto out = dir.file("输出/气泡.pdf");                   // folder created on the way
    EXPECT_EQ(export_bubbles_to_pdf(source, out, items), 12);
    EXPECT_EQ(read_file(source), source_bytes) << "the source must not change";

    const auto copy = pdf::Document::open(out);
    EXPECT_EQ(copy.keywords(), "drawing, rev B");
    EXPECT_FALSE(read_sidecar_key(copy));
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(copy.page_rect(page).width(), setups[page].width, 1e-3);
        // The numbers, read back by MuPDF: text, place and direction.
        std::map<std::string, std::pair<Rect, Point>> labels;
        for (const auto& block : pdf::read_text_layer_direct(copy, page).blocks) {
            for (const auto& line : block.lines) {
                for (const auto& span : line.spans) {
                    if (span.color == 0xDC2626) { // the bubble colour, read back exactly
                        labels[span.text] = {span.box, line.dir};
                    }
                }
            }
        }
        ASSERT_EQ(labels.size(), 3u);
        for (const auto& item : items) {
            if (item.entry.page != page) {
                continue;
            }
            const auto mark = bubble_mark_for_item(item, {});
            const auto& [box, dir_vec] = labels.at(std::to_string(item.number));
            const double cx = (box.x0 + box.x1) / 2.0, cy = (box.y0 + box.y1) / 2.0;
            EXPECT_NEAR(cx, mark.centre.x, 0.3 * mark.font_size) << item.number;
            EXPECT_NEAR(cy, mark.centre.y, 0.3 * mark.font_size) << item.number;
            const double a = item.entry.angle * std::numbers::pi / 180.0;
            EXPECT_NEAR(dir_vec.x, std::cos(a), 1e-3) << item.number;
            EXPECT_NEAR(dir_vec.y, std::sin(a), 1e-3) << item.number;
        }
    }
    // Another reader: poppler's render shows the circles where they belong, unfilled.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const int dpi = 144;
        const double scale = dpi / 72.0;
        const auto image = render_with_poppler(out, page, dpi, dir.root() / ("page" + std::to_string(page)));
        if (!image) {
            GTEST_SKIP() << "pdftoppm not available (never on Windows)";
        }
        EXPECT_EQ(image->width, static_cast<int>(std::ceil(setups[page].width * scale - 0.01)));
        for (const auto& item : items) {
            if (item.entry.page != page) {
                continue;
            }
            const auto mark = bubble_mark_for_item(item, {});
            for (const double deg : {0.0, 90.0, 180.0, 270.0}) {
                const double x = mark.centre.x + mark.radius * std::cos(deg * std::numbers::pi / 180.0);
                const double y = mark.centre.y + mark.radius * std::sin(deg * std::numbers::pi / 180.0);
                EXPECT_TRUE(red_near(*image, x * scale, y * scale, 2)) << item.number << " at " << deg;
            }
            // Halfway between centre and rim there is neither fill nor number.
            EXPECT_FALSE(
                red_near(*image, (mark.centre.x + mark.radius * 0.75) * scale, mark.centre.y * scale, 0))
                << item.number;
        }
    }
}

// Catches: files written for nothing, the source overwritten by its own copy, a
// failed save leaving a half-written destination.
TEST(BubbleExport, EmptyListSameFileAndFailures) {
    TempProgramDir dir;
    const auto source = dir.file("s.pdf");
    testing_support::write_fixture_pdf(source);
    const auto out = dir.file("none.pdf");
    EXPECT_EQ(export_bubbles_to_pdf(source, out, {}), 0);
    EXPECT_FALSE(fs::exists(out));

    const std::vector<BubbleItem> items = {{flat_entry(0, "1", {100, 100, 140, 110}), 1}};
    const std::string before = read_file(source);
    EXPECT_THROW(export_bubbles_to_pdf(source, source, items), std::invalid_argument);
    EXPECT_THROW(export_bubbles_to_pdf(source, dir.root() / "." / "s.pdf", items), std::invalid_argument);
    EXPECT_EQ(read_file(source), before);

    EXPECT_THROW(export_bubbles_to_pdf(dir.file("missing.pdf"), out, items), pdf::PdfError);
    EXPECT_FALSE(fs::exists(out));
    fs::create_directories(dir.file("blocked"));
    testing_support::write_file(dir.file("blocked.pdf"), "x");
    EXPECT_ANY_THROW(export_bubbles_to_pdf(source, dir.file("blocked.pdf/out.pdf"), items));
    // Only entries on existing pages count.
    EXPECT_EQ(export_bubbles_to_pdf(source, out, {{flat_entry(3, "1", {1, 1, 9, 9}), 1}, items[0]}), 1);
    EXPECT_TRUE(pdf::Document::open(out).page_count() == 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()), 5)
        << "no temporary files left behind";
}

} // namespace
} // namespace kestrona
