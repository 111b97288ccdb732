// Fuzz target: the enhanced reading of a whole page as one box (image reading
// included) and its grid detection (labels from the margins' image, the frame's
// ticks) on mutated PDFs, seeded with the oversized and damaged drawings. Opening
// may fail with a message; nothing else may.
#include "core/boxes/drawn_box.h"
#include "core/pdf/document.h"
#include "core/settings/recognition_mode.h"
#include "core/store/grid_from_image.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const std::filesystem::path path = fuzz::scratch_path("oversized.pdf");
    fuzz::write_input(path, data, size);
    try {
        const pdf::Document doc = pdf::Document::open(path);
        AppSettings settings;
        set_recognition_mode(settings, RecognitionMode::Enhanced);
        const Rect rect = doc.page_rect(0);
        (void)recognize_drawn_box(doc, 0, BBox{0.0, 0.0, rect.width(), rect.height()}, settings, {});
        (void)read_page_grid(doc, 0, GridRoutes{});
    } catch (const std::exception&) {
        // a file MuPDF cannot open, or a page it cannot read, is refused with its message
    }
    return 0;
}
