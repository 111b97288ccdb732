// Many recognitions at once on one file, each thread with its own Document, while
// another thread rebuilds the symbol library and empties the caches. Every result
// must be one a single thread gets: with the library, or (while symbols.json is being
// replaced) without it. Run under ThreadSanitizer with the "tsan" preset:
//   cmake --preset tsan && cmake --build build-tsan --target recognition_stress_test
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"
#include "core/symbols/sample_writing.h"
#include "core/symbols/symbol_matching.h"
#include "symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

using fixture::PdfBuilder;

// Together these give 4 × 12 = 48 recognitions. A worker picks box (round + t) % 3, so its 12
// rounds visit each of the three boxes four times, and neighbouring threads start on different
// boxes.
constexpr int THREADS = 4;
constexpr int ROUNDS = 12;

TEST(RecognitionStress, ConcurrentRecognitionsWhileLibraryRebuilds) {
    symbols_test::TempDir dir("recognition_stress");
    // The override comes before symbol_library_dir() is called, so the library this test rebuilds
    // again and again lies in the temporary folder. It is shared by the whole process, which is
    // why it is set before the threads start and reset after they have joined.
    set_program_dir_override(dir.path());
    clear_symbol_library_cache();
    clear_page_reading_cache();
    const auto root = symbol_library_dir();
    std::filesystem::create_directories(root / "垂直度");
    write_lines_to_tight_sample_pdf({symbols_test::seg(0, 8, 8, 8), symbols_test::seg(4, 8, 4, 0)},
                                    root / "垂直度" / "样本1.pdf");
    save_library_config(root, LibraryConfig{{SymbolConfigEntry{"⊥", "垂直度", "垂直度"}}});
    ASSERT_TRUE(rebuild_symbol_library(root).success);

    // A frame with the symbol, a stacked tolerance, a vertical dimension.
    PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a3_landscape());
    const double cy = 200.0 - 3.88;
    page.rect({100, cy - 6, 160, cy + 6});
    page.line({114, cy - 6}, {114, cy + 6});
    // These two strokes are the sample's own segments moved by (103, cy - 4): (0, 8)-(8, 8)
    // becomes (103, cy + 4)-(111, cy + 4). The symbol stands left of the frame's divider at x =
    // 114.
    page.line({103, cy + 4}, {111, cy + 4});
    page.line({107, cy + 4}, {107, cy - 4});
    page.text("0.02", {116, 200}, 10);
    page.text("20", {300, 200}, 10);
    page.text("+0.1", {312, 196}, 5);
    page.text("-0.2", {312, 201}, 5);
    page.text("48.5", {500, 300}, 10, -90.0);
    const auto file = dir / "stress.pdf";
    pdf.save(file);
    // The order matters: the index of a box here is also its index in expected and
    // expected_without.
    const std::vector<BBox> boxes{{95, 180, 165, 205}, {295, 185, 335, 206}, {485, 270, 505, 305}};

    AppSettings strict;
    set_recognition_mode(strict, RecognitionMode::Strict);
    RecognitionRequest request = recognition_request_from_settings(strict, false, {});
    request.options.symbol_library_root = root;
    RecognitionRequest without_symbols = request;
    // Matching switched off stands for the moment when the library cannot be read; apart from this
    // flag both requests are equal.
    without_symbols.options.symbol_pass.symbol_match_enabled = false;

    std::vector<RecognitionOutcome> expected;
    std::vector<RecognitionOutcome> expected_without;
    {
        // The reference results come from one thread before any rebuild runs, and this Document is
        // closed before the workers open theirs.
        const auto doc = pdf::Document::open(file);
        for (const BBox& box : boxes) {
            expected.push_back(recognize_bbox(doc, 0, box, request.charset, request.options));
            expected_without.push_back(
                recognize_bbox(doc, 0, box, without_symbols.charset, without_symbols.options));
        }
    }
    // Fixed texts keep the stress phase from comparing against references that are wrong
    // themselves. A failed ASSERT returns here, before there is a thread left unjoined.
    ASSERT_EQ(expected[0].text, "⊥丨0.02");
    ASSERT_EQ(expected[1].text, "20(+0.1,-0.2)");
    ASSERT_EQ(expected[2].text, "48.5");

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> rebuilds{0};
    std::thread rebuilder([&] {
        while (!done.load()) {
            if (!rebuild_symbol_library(root).success) {
                // 1000 is more than the 48 mismatches the workers can add, so the total tells the
                // two apart: 2003 would mean two failed rebuilds and three wrong results.
                mismatches.fetch_add(1000);
            }
            clear_symbol_library_cache();
            clear_page_reading_cache();
            rebuilds.fetch_add(1);
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < ROUNDS; ++round) {
                const auto doc = pdf::Document::open(file);
                const std::size_t k = static_cast<std::size_t>(round + t) % boxes.size();
                const auto got = recognize_bbox(doc, 0, boxes[k], request.charset, request.options);
                // The whole outcome must equal one of the two references, so a mixture of both
                // counts as a mismatch.
                if (got != expected[k] && got != expected_without[k]) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    // The flag may be set only after the workers have joined, so that rebuilding goes on as long
    // as they run. Joining the rebuilder first would never return, since its loop ends on this
    // flag.
    done = true;
    rebuilder.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Without a completed rebuild the workers would have met no competition, and zero mismatches
    // would prove nothing.
    EXPECT_GT(rebuilds.load(), 0);
    clear_symbol_library_cache();
    clear_page_reading_cache();
    set_program_dir_override({});
}

} // namespace
} // namespace kestrona
