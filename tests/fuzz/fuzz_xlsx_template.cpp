// Fuzz target: the xlsx template reader and writer. Any file either opens as a
// workbook whose active sheet takes cells, or is refused with a message.
#include "core/export/cell_map.h"
#include "core/export/xlsx_workbook.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const std::filesystem::path path = fuzz::scratch_path("template.xlsx");
    fuzz::write_input(path, data, size);
    try {
        XlsxWorkbook book(path, ZipArchive::Mode::Edit);
        XlsxSheet& sheet = book.active_sheet();
        const CellPos d2 = sheet.merge_anchor(cell_position("D2"));
        sheet.set_text(d2, "φ8±0.1");
        sheet.set_number(sheet.merge_anchor(cell_position("B4")), "12.5");
        (void)book.save();
    } catch (const std::exception&) {
        // refused: the message is the user's
    }
    return 0;
}
