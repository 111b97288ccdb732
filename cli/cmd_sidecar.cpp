// kestrona-cli sidecar FILE.pdf [--resave]: loads the PDF's sidecar as the app does on
// opening (this may write the pointer into the PDF) and prints the data, the sidecar
// path in use and the hints; --resave then saves the data back as the app does
// before closing, and adds the written path and its hints under "saved".
#include "cli/command.h"
#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/store/sidecar_store.h"

namespace kestrona::cli {
namespace {

nlohmann::ordered_json hint_list(const std::vector<std::string>& hints) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& hint : hints) {
        list.push_back(hint);
    }
    return list;
}

int run_sidecar(Invocation& inv) {
    const std::string file = inv.take_positional("FILE.pdf");
    const bool resave = inv.take_flag("--resave");
    inv.expect_done();
    const auto pdf_path = path_from_utf8(file);
    auto doc = pdf::Document::open(pdf_path);
    auto loaded = load_sidecar(pdf_path, doc);
    nlohmann::ordered_json out;
    out["path"] = path_to_utf8(loaded.path);
    out["hints"] = hint_list(loaded.hints);
    if (resave) {
        const auto saved = save_sidecar(pdf_path, loaded.data, doc);
        out["saved"] = {{"path", path_to_utf8(saved.path)}, {"hints", hint_list(saved.hints)}};
    }
    out["data"] = loaded.data.to_dict();
    print_json(out);
    return 0;
}

const CommandRegistrar registrar("sidecar", "sidecar FILE.pdf [--resave]", run_sidecar);

} // namespace
} // namespace kestrona::cli
