// gen_oversized_inputs OUT_DIR: writes the oversized and damaged drawings (an A0
// sheet of strokes, 10,000 tiny images, a 20,000 × 20,000 px raster page, damaged
// image streams) that the fuzz seeds and the resource measurements use.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "core/common/program_folders.h"
#include "tools/fixture/hostile_pdfs.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') { // an option is no folder name
        std::fprintf(stderr, "usage: gen_oversized_inputs OUT_DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = kestrona::path_from_utf8(argv[1]);
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : kestrona::fixture::oversized_input_pdfs()) {
            std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "gen_oversized_inputs: cannot write %s\n", name.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_oversized_inputs: %s\n", e.what());
        return 1;
    }
    return 0;
}
