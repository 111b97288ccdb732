// Fuzz target: whole-sheet finding on mutated PDFs. Opening may fail with a message;
// finding the dimensions of the first page, in both reading modes, never crashes.
#include "core/boxes/sheet_dimensions.h"
#include "core/pdf/document.h"
#include "core/settings/recognition_mode.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const std::filesystem::path path = fuzz::scratch_path("sheet.pdf");
    fuzz::write_input(path, data, size);
    try {
        const pdf::Document doc = pdf::Document::open(path);
        for (RecognitionMode mode : {RecognitionMode::Strict, RecognitionMode::Enhanced}) {
            AppSettings settings;
            set_recognition_mode(settings, mode);
            (void)find_dimensions(doc, 0, settings);
        }
    } catch (const std::exception&) {
        // a file MuPDF cannot open, or a page it cannot read, is refused with its message
    }
    return 0;
}
