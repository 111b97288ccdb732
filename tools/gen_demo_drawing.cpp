// gen_demo_drawing OUT.pdf: writes the two-sheet demo drawing (samples/demo-drawing.pdf).
#include <cstdio>
#include <exception>

#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_demo_drawing OUT.pdf\n");
        return 2;
    }
    try {
        kestrona::fixture::write_demo_drawing(kestrona::path_from_utf8(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_demo_drawing: %s\n", e.what());
        return 1;
    }
    return 0;
}
