// gen_dense_drawing OUT.pdf: writes the dense A0 benchmark sheet and prints its size.
#include <cstdio>
#include <exception>

#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"

int main(int argc, char** argv) {
    // An option is no file name: "gen_dense_drawing --help" wrote a drawing called --help.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: gen_dense_drawing OUT.pdf\n");
        return 2;
    }
    try {
        const auto sheet = kestrona::fixture::write_dense_drawing(kestrona::path_from_utf8(argv[1]));
        std::printf("segments %ld, text runs %ld, dimension boxes %zu\n", sheet.segment_count,
                    sheet.text_count, sheet.dimensions.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_dense_drawing: %s\n", e.what());
        return 1;
    }
    return 0;
}
