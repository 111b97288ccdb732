// Where the tests find the source tree, the shared corpus of drawings and the
// command-line tool. The values live in one file generated into the build folder
// (test_paths.cpp), so no other test file carries a path of this checkout: a
// compiler cache then shares the test objects between clones in other folders.
#pragma once

namespace kestrona::test_paths {

const char* source_dir(); // the checkout
const char* corpus_dir(); // ../shared/corpus beside it (may be missing)
const char* cli_path();   // the kestrona-cli executable of this build

} // namespace kestrona::test_paths
