// Fuzz target: the settings reader. Any text loads as a record (defaults for what
// is damaged); the record's file text loads back to the same record.
#include <cstdlib>

#include "core/settings/settings_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    AppSettings settings = settings_from_text(std::string(fuzz::as_text(data, size)));
    const std::string text = settings_file_text(settings);
    if (settings_file_text(settings_from_text(text)) != text) {
        std::abort();
    }
    return 0;
}
