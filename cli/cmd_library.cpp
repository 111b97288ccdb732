// kestrona-cli library status|build [--root DIR]: the symbol library's rows with
// their status and variant count, or a build with its message and success (exit 1
// when the build fails); the status carries a "notice" when library_config.json
// cannot be read and config.ini stands in for it. The default root is the program
// folder's symbol library.
#include "cli/command.h"
#include "core/symbols/starter_symbols.h"
#include "core/common/program_folders.h"
#include "core/symbols/built_library.h"
#include "core/symbols/library_config.h"

namespace kestrona::cli {
namespace {

nlohmann::ordered_json status_json(const std::filesystem::path& root) {
    const LibraryConfigLoad load = load_library_config_with_notice(root);
    const LibraryConfig& config = load.config;
    const SymbolLibrary built = load_built_symbols(root);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const SymbolConfigEntry& entry : config.symbols) {
        const SymbolConfigEntry n = normalize_symbol_entry(entry);
        const RowStatus status = row_status(root, n, built);
        rows.push_back({{"char", n.char_},
                        {"name", n.name},
                        {"folder", n.folder},
                        {"enabled", n.enabled},
                        {"match_mode", n.match_mode},
                        {"status", status.status},
                        {"variant_count", status.variant_count}});
    }
    nlohmann::ordered_json out = {{"root", path_to_utf8(root)}, {"summary", format_built_summary(root)}};
    if (!load.notice.empty()) {
        out["notice"] = load.notice;
    }
    if (const std::string starter = starter_symbols_notice(); !starter.empty()) {
        out["starter_notice"] = starter;
    }
    out["symbols"] = rows;
    return out;
}

int run_library(Invocation& inv) {
    const std::string action = inv.take_positional("status|build");
    const auto root_text = inv.take_option("--root");
    inv.expect_done();
    const std::filesystem::path root =
        resolve_library_root(root_text ? path_from_utf8(*root_text) : symbol_library_dir());
    if (action == "status") {
        print_json(status_json(root));
        return 0;
    }
    if (action == "build") {
        const LibraryOutcome outcome = rebuild_symbol_library(root);
        print_json(
            {{"root", path_to_utf8(root)}, {"success", outcome.success}, {"message", outcome.message}});
        return outcome.success ? 0 : 1;
    }
    throw UsageError("unknown library action: " + action + " (expected status or build)");
}

const CommandRegistrar registrar("library", "library status|build [--root DIR]", run_library);

} // namespace
} // namespace kestrona::cli
