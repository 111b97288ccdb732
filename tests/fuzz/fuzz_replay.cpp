// Seed replay for the fuzz targets, built with the normal compiler so that every
// test run feeds the seed corpora through the same entry points as the fuzzers:
//   kestrona-fuzz-replay TARGET PATH…   (files, or folders whose files are seeds)
// Each target's LLVMFuzzerTestOneInput is compiled under its own name here.
// Exits 0 when every seed ran, 2 on a usage error, 1 when a path has no seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#define KESTRONA_FUZZ_TARGET(name) extern "C" int name(const std::uint8_t*, std::size_t);
KESTRONA_FUZZ_TARGET(kestrona_fuzz_sidecar)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_settings)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_library_config)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_built_library)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_xlsx_template)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_recognition)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_characteristic)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_sheet)
KESTRONA_FUZZ_TARGET(kestrona_fuzz_oversized)

namespace {

using Target = int (*)(const std::uint8_t*, std::size_t);

const std::map<std::string, Target> TARGETS = {
    {"sidecar", kestrona_fuzz_sidecar},
    {"settings", kestrona_fuzz_settings},
    {"library_config", kestrona_fuzz_library_config},
    {"built_library", kestrona_fuzz_built_library},
    {"xlsx_template", kestrona_fuzz_xlsx_template},
    {"recognition", kestrona_fuzz_recognition},
    {"characteristic", kestrona_fuzz_characteristic},
    {"sheet", kestrona_fuzz_sheet},
    {"oversized", kestrona_fuzz_oversized},
};

std::vector<std::filesystem::path> seed_files(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
        for (const auto& item : std::filesystem::directory_iterator(path)) {
            if (item.is_regular_file()) {
                files.push_back(item.path());
            }
        }
    } else if (std::filesystem::is_regular_file(path)) {
        files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || TARGETS.count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: kestrona-fuzz-replay sidecar|settings|library_config|built_library|"
                             "xlsx_template|recognition|characteristic|sheet|oversized PATH...\n");
        return 2;
    }
    const Target target = TARGETS.at(argv[1]);
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const auto files = seed_files(argv[i]);
        if (files.empty()) {
            std::fprintf(stderr, "no seed at %s\n", argv[i]);
            ++failures;
        }
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            std::printf("%s: %s (%zu bytes)\n", argv[1], file.string().c_str(), bytes.size());
        }
    }
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
