// gen_demo_drawing OUT.pdf [--list]: writes the two-sheet demo drawing
// (samples/demo-drawing.pdf); with --list also prints its dimensions as JSON
// (page 0-based, box in page points, text, zone, angle, kind, drawn symbols).
#include <cstdio>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>

#include "core/common/program_folders.h"
#include "tools/fixture/drawings.h"

int main(int argc, char** argv) {
    const bool list = argc == 3 && std::strcmp(argv[2], "--list") == 0;
    if (argc != 2 && !list) {
        std::fprintf(stderr, "usage: gen_demo_drawing OUT.pdf [--list]\n");
        return 2;
    }
    try {
        kestrona::fixture::write_demo_drawing(kestrona::path_from_utf8(argv[1]));
        if (list) {
            nlohmann::ordered_json out = nlohmann::ordered_json::array();
            for (const auto& d : kestrona::fixture::demo_drawing_dimensions()) {
                out.push_back({{"page", d.page},
                               {"box", {d.box.x0, d.box.y0, d.box.x1, d.box.y1}},
                               {"text", d.text},
                               {"zone", d.zone},
                               {"angle", d.angle},
                               {"kind", d.kind},
                               {"drawn", d.drawn}});
            }
            std::printf("%s\n", out.dump(2).c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_demo_drawing: %s\n", e.what());
        return 1;
    }
    return 0;
}
