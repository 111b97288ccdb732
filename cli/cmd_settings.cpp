// kestrona-cli settings: the settings of the program folder as they are loaded.
#include "cli/command.h"
#include "core/settings/settings_file.h"

namespace kestrona::cli {
namespace {

int run_settings(Invocation& inv) {
    inv.expect_done();
    print_json(load_settings().to_dict());
    return 0;
}

const CommandRegistrar registrar("settings", "settings", run_settings);

} // namespace
} // namespace kestrona::cli
