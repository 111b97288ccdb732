// Loading the shipped starter symbol library and merging it behind the user's.
#include "core/symbols/starter_symbols.h"

#include <algorithm>

#include "core/common/program_folders.h"

namespace kestrona {
namespace {

// Used for comparing only. The whole text must be the sign, so "⌀8" stays as it is.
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
    // Catching inside the initialiser makes a failed load final: the empty library is kept,
    // whereas an escaping exception would cause a retry on the next call.
    static const SymbolLibrary library = [] {
        try {
            return load_built_symbols(starter_symbol_library_dir());
        } catch (...) {
            return SymbolLibrary{};
        }
    }();
    return library;
}

SymbolLibrary with_starter_symbols(const SymbolLibrary& library) {
    SymbolLibrary out = library;
    for (const auto& [text, entry] : starter_symbol_library()) {
        // Tests the user's entries, not the growing result, so a user's "⌀" blocks a starter "φ"
        // but starter entries never block each other.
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
