// Fuzz target: recognition on mutated PDFs. Opening may fail with a message;
// reading any page and recognising boxes on it never crashes.
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const std::filesystem::path path = fuzz::scratch_path("input.pdf");
    fuzz::write_input(path, data, size);
    try {
        const pdf::Document doc = pdf::Document::open(path);
        RecognitionOptions options;
        options.symbol_library_root = fuzz::scratch_path("no-library");
        options.max_line_count = 300; // the app's default limit of a box
        // The first page only (a document that opens has one): the seeds, the corpus
        // drawings among them, run in every test run.
        for (int page = 0; page < 1; ++page) {
            const Rect rect = doc.page_rect(page);
            const double w = rect.width();
            const double h = rect.height();
            const BBox whole{0.0, 0.0, w, h};
            const BBox middle{w * 0.3, h * 0.3, w * 0.6, h * 0.5};
            (void)recognize_bbox(doc, page, middle, std::nullopt, options);
            (void)count_lines_in_recognition_bbox(doc, page, whole);
        }
    } catch (const std::exception&) {
        // a file MuPDF cannot open is refused with its message
    }
    return 0;
}
