// Oversized and damaged drawings: an A0 sheet read as one box, a page of 10,000 tiny
// images, a 20,000 × 20,000 px raster page and damaged image streams are read in the
// enhanced mode (image reading included) and their grids detected without a crash,
// with a capped render, the row kept (未识别到) and a message that says why.
#include <gtest/gtest.h>

#include "core/boxes/drawn_box.h"
#include "core/ocr/text_reader.h"
#include "core/pdf/clip_render.h"
#include "core/pdf/document.h"
#include "core/recognition/ocr_caps.h"
#include "core/settings/recognition_mode.h"
#include "core/store/grid_from_image.h"
#include "tests/support/test_files.h"
#include "tools/fixture/hostile_pdfs.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

// Catches: a box read whole by OCR for minutes, a render of gigabytes, an exception
// out of a damaged image, a row dropped instead of kept as 未识别到.
TEST(OversizedInput, EveryOversizedPageIsReadWithinItsCaps) {
    fixture::TempFolder dir("kestrona-oversized");
    AppSettings settings;
    set_recognition_mode(settings, RecognitionMode::Enhanced);
    for (const auto& [name, bytes] : fixture::oversized_input_pdfs()) {
        const auto path = dir / name;
        test_support::write_file(path, bytes);
        const auto doc = pdf::Document::open(path);
        const Rect r = doc.page_rect(0);
        const BBox whole{0.0, 0.0, r.width(), r.height()};
        const RecognitionOutcome outcome = recognize_drawn_box(doc, 0, whole, settings, {});
        EXPECT_EQ(outcome.text, NOT_RECOGNIZED) << name;
        const bool told =
            outcome.line_limit_exceeded || !outcome.notice.empty() || !outcome.page_error.empty();
        if (name == "tiny-images-10000.pdf" && ocr::ocr_available()) {
            EXPECT_EQ(outcome.notice, OCR_OVERLOAD_NOTICE) << name;
        }
        if (name == "a0-strokes.pdf") {
            EXPECT_TRUE(told) << name;
        }
        EXPECT_NO_THROW((void)read_page_grid(doc, 0, GridRoutes{})) << name;
        const pdf::GrayImage image = pdf::render_box_gray(doc, 0, whole, 16.0);
        EXPECT_LE(image.pixels.size(), pdf::DEFAULT_MAX_CLIP_PIXELS) << name;
    }
}

} // namespace
} // namespace kestrona
