// Loading the shipped starter symbol library and merging it behind the user's.
#include "core/symbols/starter_symbols.h"

#include <algorithm>

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// Loads the shipped symbols once and appends those whose output text the user's library lacks. The
// merge and the notice both go through the one cached load, and texts are compared after folding
// the diameter signs, so a user's "⌀" keeps a starter "φ" out.
std::string diameter_as_phi(const std::string& text) {
    for (const char* sign : {"Ø", "⌀", "∅"}) {
        if (text == sign) {
            return "φ";
        }
    }
    return text;
}

} // namespace

std::filesystem::path starter_symbol_library_dir() {
    return resources_root() / path_from_utf8(STARTER_SYMBOLS_RELATIVE_DIR);
}

const SymbolLibrary& starter_symbol_library() {
    static const SymbolLibrary library = [] {
        // A failed load is cached as an empty library, so later calls don't retry the folder in
        // this process.
        try {
            return load_built_symbols(starter_symbol_library_dir());
        } catch (...) {
            return SymbolLibrary{};
        }
    }();
    return library;
}

std::string starter_symbols_notice() {
    if (!starter_symbol_library().empty()) {
        return {};
    }
    return "未找到内置符号库（" + path_to_utf8(starter_symbol_library_dir()) +
           "），图纸上的部分符号将无法识别；请重新安装程序，或把 samples/starter-symbols 复制到程序旁。";
}

SymbolLibrary with_starter_symbols(const SymbolLibrary& library) {
    SymbolLibrary out = library;
    for (const auto& [text, entry] : starter_symbol_library()) {
        // Compares against the user's library, not the growing result, so starter entries never
        // displace one another.
        const bool present = std::any_of(library.begin(), library.end(), [&](const auto& own) {
            return diameter_as_phi(own.first) == diameter_as_phi(text);
        });
        if (!present && entry && !entry->variants.empty()) {
            out.emplace_back(text, entry);
        }
    }
    return out;
}

} // namespace kestrona
