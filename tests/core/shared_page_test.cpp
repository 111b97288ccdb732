// SharedPage: a page recorded once and replayed by several threads at the same time
// (tiles, text, segments), the tiles' pixels and their place, and the process's kept
// pages following the file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/pdf/path_segments.h"
#include "core/pdf/shared_page.h"
#include "core/pdf/text_layer.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace {

using kestrona::pdf::PixelRect;
using kestrona::pdf::Rgb32Image;
using kestrona::pdf::SharedPage;

// A 200 x 100 page: a black square at (20..40, 20..40) and one text run.
void write_page(const std::filesystem::path& path, const char* label) {
    kestrona::fixture::PdfBuilder builder;
    builder.add_page(200, 100)
        .fill_rect({20, 20, 40, 40}, kestrona::fixture::BLACK)
        .text(label, {100, 60}, 12);
    builder.save(path);
}

// B, G, R of a pixel of the tile.
int grey_at(const Rgb32Image& image, int x, int y) {
    const auto* p =
        &image
             .pixels[static_cast<size_t>(y) * static_cast<size_t>(image.stride) + static_cast<size_t>(x) * 4];
    EXPECT_EQ(p[3], 255); // opaque: Qt's RGB32
    return (p[0] + p[1] + p[2]) / 3;
}

std::string page_text(const kestrona::pdf::TextLayer& layer) {
    std::string text;
    for (const auto& block : layer.blocks) {
        for (const auto& line : block.lines) {
            for (const auto& span : line.spans) {
                text += span.text;
            }
        }
    }
    return text;
}

} // namespace

// Catches: a tile drawn at the wrong place (the region's offset ignored), not on
// white, or larger than asked.
TEST(SharedPage, TilesShowTheirOwnPartOfThePage) {
    kestrona::fixture::TempFolder dir("kestrona-shared-page");
    write_page(dir / "page.pdf", "A1");
    const SharedPage page(dir / "page.pdf", 0);
    EXPECT_DOUBLE_EQ(page.page_rect().width(), 200.0);
    // Scale 2: the square covers pixels 40..80; the tile starting at (30, 30) has it
    // from (10, 10) to (50, 50).
    const Rgb32Image tile = page.render(2.0, PixelRect{30, 30, 130, 90});
    ASSERT_EQ(tile.width, 100);
    ASSERT_EQ(tile.height, 60);
    EXPECT_LT(grey_at(tile, 20, 20), 20);
    EXPECT_GT(grey_at(tile, 5, 5), 235);
    EXPECT_GT(grey_at(tile, 60, 20), 235);
    EXPECT_TRUE(page.render(2.0, PixelRect{0, 0, 0, 10}).pixels.empty());
}

// Catches: replays bound to the recording thread's context (MuPDF contexts are per
// thread; sharing one would corrupt its error stack or crash under load).
TEST(SharedPage, ThreadsReplayOneRecordAtOnce) {
    kestrona::fixture::TempFolder dir("kestrona-shared-page");
    write_page(dir / "page.pdf", "A1");
    const auto page = std::make_shared<const SharedPage>(dir / "page.pdf", 0);
    const size_t segments = kestrona::pdf::page_path_segments(page->capture()).size();
    ASSERT_GT(segments, 0u);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                bool ok = false;
                if (t % 3 == 0) {
                    const Rgb32Image tile = page->render(1.5, PixelRect{0, 0, 300, 150});
                    ok = tile.width == 300 && grey_at(tile, 45, 45) < 20;
                } else if (t % 3 == 1) {
                    ok = page_text(kestrona::pdf::read_text_layer(page->capture())) == "A1";
                } else {
                    ok = kestrona::pdf::page_path_segments(page->capture()).size() == segments;
                }
                good += ok ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(good.load(), 120);
}

// Catches: a second recording of an unchanged page, or an old record served after
// the file changed.
TEST(SharedPage, KeptPagesFollowTheFile) {
    kestrona::fixture::TempFolder dir("kestrona-shared-page");
    const auto file = dir / "page.pdf";
    write_page(file, "A1");
    kestrona::pdf::clear_shared_pages();
    const auto first = kestrona::pdf::shared_page(file, 0);
    EXPECT_EQ(kestrona::pdf::shared_page(file, 0), first);

    write_page(file, "B22"); // another size, so another key even within one clock tick
    const auto changed = kestrona::pdf::shared_page(file, 0);
    EXPECT_NE(changed, first);
    EXPECT_EQ(page_text(kestrona::pdf::read_text_layer(changed->capture())), "B22");
    EXPECT_EQ(page_text(kestrona::pdf::read_text_layer(first->capture())),
              "A1"); // still whole for its holders
    EXPECT_THROW(kestrona::pdf::shared_page(file, 3), kestrona::pdf::PdfError);
    EXPECT_THROW(kestrona::pdf::shared_page(dir / "missing.pdf", 0), kestrona::pdf::PdfError);
}
