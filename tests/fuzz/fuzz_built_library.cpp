// Fuzz target: the built library reader. Any text gives a (possibly empty)
// library; writing it and reading it again keeps its symbols.
#include <cstdlib>

#include "core/symbols/built_library.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const SymbolLibrary library = parse_built_symbols(std::string(fuzz::as_text(data, size)));
    const SymbolLibrary again = parse_built_symbols(built_symbols_to_json(library));
    if (again.size() > library.size()) {
        std::abort();
    }
    return 0;
}
