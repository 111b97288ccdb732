// The starter symbol library shipped with the program (samples/starter-symbols in
// the resource folder): drawing symbols sampled from freely licensed drawings with
// our own sample writer, for the enhanced reading mode to use where the user's
// library has no symbol of that output text.
//
// Read once per process and kept (the folder is read-only). Thread-safe; never
// throws (a missing or unreadable folder gives an empty library).
#pragma once

#include <filesystem>
#include <string>

#include "core/symbols/built_library.h"

namespace kestrona {

inline constexpr const char* STARTER_SYMBOLS_RELATIVE_DIR = "samples/starter-symbols";

// resources_root() / "samples/starter-symbols".
std::filesystem::path starter_symbol_library_dir();

// The built entries of the starter library in file order.
const SymbolLibrary& starter_symbol_library();

// "" while the starter library is there; else the sentence the library status
// shows once, naming the folder it was looked for in (the enhanced reading reads
// fewer signs without it).
std::string starter_symbols_notice();

// `library` followed by the starter entries whose output text it lacks (diameter
// signs Ø ⌀ ∅ φ count as one).
SymbolLibrary with_starter_symbols(const SymbolLibrary& library);

} // namespace kestrona
