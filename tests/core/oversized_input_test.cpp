// Oversized and damaged drawings: an A0 sheet read as one box, a page of 10,000 tiny
// images, a 20,000 × 20,000 px raster page and damaged image streams are read in the
// enhanced mode (image reading included) and their grids detected without a crash,
// with a capped render, the row kept (未识别到) and a message that says why.
#include <gtest/gtest.h>

#include <algorithm>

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
        if ((name == "tiny-images-10000.pdf" || name == "raster-20000.pdf") && ocr::ocr_available()) {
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

// Catches: a dark scan or a filled area sent to OCR (minutes on one box), or a
// callout's own ink refused.
TEST(OversizedInput, TooMuchInkIsNoCallout) {
    const auto probe = [](double ink_share) {
        pdf::GrayImage image;
        image.width = 100;
        image.height = 100;
        image.pixels.assign(10000, 255);
        std::fill_n(image.pixels.begin(), static_cast<std::size_t>(ink_share * 10000), std::uint8_t{0});
        return image;
    };
    EXPECT_FALSE(ocr_overload_notice(probe(0.0), 0));
    EXPECT_FALSE(ocr_overload_notice(probe(0.2), OCR_MAX_LETTER_BLOBS));
    EXPECT_EQ(ocr_overload_notice(probe(0.2), OCR_MAX_LETTER_BLOBS + 1), OCR_OVERLOAD_NOTICE);
    EXPECT_EQ(ocr_overload_notice(probe(0.4), 3), OCR_OVERLOAD_NOTICE);
    EXPECT_FALSE(ocr_overload_notice(pdf::GrayImage{}, 0));
}

} // namespace
} // namespace kestrona
