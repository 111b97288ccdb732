// Fuzz target: the symbol library's configuration reader, through the file as the
// program reads it (with a config.ini beside it to fall back on). Loading never
// crashes, and a configuration it could not read is never rewritten.
#include <cstdlib>
#include <iterator>

#include "core/symbols/library_config.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const std::filesystem::path root = fuzz::scratch_path("library");
    std::filesystem::create_directories(root);
    fuzz::write_input(root / LIBRARY_CONFIG_FILENAME, data, size);
    std::ofstream(root / LIBRARY_CONFIG_INI_FILENAME, std::ios::trunc) << "[直径]\n符号=φ\n文件夹=直径\n";
    try {
        const LibraryConfigLoad load = load_library_config_with_notice(root);
        for (const SymbolConfigEntry& entry : load.config.symbols) {
            (void)normalize_symbol_entry(entry);
        }
        (void)validate_symbols(load.config.symbols);
    } catch (const LibraryValidationError&) {
    }
    // Loading never writes a configuration that is there, readable or not.
    std::ifstream in(root / LIBRARY_CONFIG_FILENAME, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after != fuzz::as_text(data, size)) {
        std::abort();
    }
    return 0;
}
