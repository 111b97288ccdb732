// kestrona-cli bubbles FILE.pdf --out OUT.pdf: writes the bubble PDF for the entries
// of the PDF's sidecar (loaded as the app does on opening, which may write the
// pointer), numbered as the table numbers them, and prints how many were drawn.
#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/export/bubble_export.h"
#include "core/pdf/document.h"
#include "core/store/sidecar_store.h"

namespace kestrona::cli {
namespace {

int run_bubbles(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    const auto out = inv.take_option("--out");
    inv.expect_done();
    if (!out) {
        throw UsageError("bubbles needs --out OUT.pdf");
    }
    const auto pdf_path = path_from_utf8(file);
    std::vector<BubbleItem> items;
    {
        auto doc = pdf::Document::open(pdf_path);
        items = bubble_items_for_entries(load_sidecar(pdf_path, doc).data.entries);
    }
    const int count = export_bubbles_to_pdf(pdf_path, path_from_utf8(*out), items);
    print_json({{"file", file}, {"out", *out}, {"count", count}});
    return 0;
}

const CommandRegistrar registrar("bubbles", "bubbles FILE.pdf --out OUT.pdf", run_bubbles);

} // namespace
} // namespace kestrona::cli
