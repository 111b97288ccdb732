// gen_starter_symbols CORPUS_DIR OUT_DIR: writes the starter symbol library shipped in
// samples/starter-symbols: one sample per listed symbol, cut with our own sample
// writer from drawings whose licences allow redistribution (see NOTICE.md there),
// then builds the library. OUT_DIR must not exist yet.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/symbols/built_library.h"
#include "core/symbols/sample_writing.h"

namespace {

struct StarterSample {
    const char* file;   // in CORPUS_DIR
    int page;           // 0-based
    kestrona::BBox box; // page points as displayed, around the symbol's paths only
    const char* output; // what the symbol reads as
    const char* name;
};

// BSD-3-Clause drawing (open-dynamic-robot-initiative/open_robot_actuator_hardware).
constexpr const char* PULLEY = "pulley-gdt-stacked-tol-solidworks2017-a4.pdf";

const StarterSample SAMPLES[] = {
    {PULLEY, 0, {184.5, 52.0, 194.5, 63.8}, "φ", "直径"},   // before 9,14 ±0,02
    {PULLEY, 0, {203.8, 71.7, 211.5, 80.8}, "φ", "直径"},   // inside the top tolerance frame
    {PULLEY, 0, {180.5, 69.2, 195.5, 84.2}, "◎", "同轴度"}, // first cell of the top frame
    {PULLEY, 0, {749.7, 287.5, 760.8, 298.6}, "↧", "深度"}, // hole callout 1,20 ↧1,5mm
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_starter_symbols CORPUS_DIR OUT_DIR\n");
        return 2;
    }
    try {
        const auto corpus = kestrona::path_from_utf8(argv[1]);
        const auto root = kestrona::path_from_utf8(argv[2]);
        if (std::filesystem::exists(root)) {
            std::fprintf(stderr, "gen_starter_symbols: %s exists\n", argv[2]);
            return 2;
        }
        std::filesystem::create_directories(root);
        for (const StarterSample& s : SAMPLES) {
            const auto doc = kestrona::pdf::Document::open(corpus / s.file);
            const auto outcome =
                kestrona::register_new_symbol(root, s.output, s.name, doc, s.page, s.box, s.file);
            if (!outcome.success) {
                const auto again = kestrona::append_symbol_sample(root, s.output, doc, s.page, s.box, s.file);
                if (!again.success) {
                    std::fprintf(stderr, "gen_starter_symbols: %s: %s\n", s.output, again.message.c_str());
                    return 1;
                }
            }
            std::printf("%s: %d segments\n", s.output, kestrona::count_lines_in_bbox(doc, s.page, s.box));
        }
        const auto built = kestrona::rebuild_symbol_library(root);
        std::printf("%s\n", built.message.c_str());
        return built.success ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_starter_symbols: %s\n", e.what());
        return 1;
    }
}
