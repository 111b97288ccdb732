// Fuzz target: the sidecar reader. Any text either reads as a record or is refused
// as damage; a record that reads writes a text that reads back to the same record.
#include <cstdlib>

#include "core/store/sidecar_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    SidecarData record;
    try {
        record = sidecar_from_text(fuzz::as_text(data, size));
    } catch (const SidecarFormatError&) {
        return 0;
    }
    const std::string text = sidecar_to_text(record);
    if (sidecar_to_text(sidecar_from_text(text)) != text) {
        std::abort(); // the written form does not read back
    }
    return 0;
}
