// The starter symbol library travels with the executables: a build copies it beside
// them, so a build folder outside the source tree (which counts as an installed
// copy) reads as well as one inside it; where it is missing, the library status
// says so once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/common/program_folders.h"
#include "tests/core/process_support.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path STARTER = fs::path("samples") / "starter-symbols" / "built" / "symbols.json";

// Catches: executables built without the starter library beside them.
TEST(StarterSymbolsBeside, TheBuildPutsThemBesideTheCommandLineTool) {
    const fs::path cli = path_from_utf8(test_paths::cli_path());
    EXPECT_TRUE(fs::is_regular_file(cli.parent_path() / STARTER)) << path_to_utf8(cli.parent_path());
}

// Catches: a copy of the program without the starter library reading worse with no
// word said.
TEST(StarterSymbolsBeside, AMissingLibraryIsNamedInTheStatus) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "runs a copy of the executable outside the build (its DLLs stay behind on Windows)";
    }
    fixture::TempFolder dir("kestrona-starter");
    const fs::path program = dir / "program";
    fs::create_directories(program);
    const fs::path cli = path_from_utf8(test_paths::cli_path());
    fs::copy_file(cli, program / cli.filename());
    const auto status = [&] {
        const auto run = process_test::run_process(
            program / cli.filename(), {"--program-dir", path_to_utf8(dir / "data"), "library", "status"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return Json::parse(run.out);
    };
    const Json missing = status();
    ASSERT_TRUE(missing.contains("starter_notice")) << missing.dump();
    EXPECT_NE(missing["starter_notice"].get<std::string>().find("未找到内置符号库"), std::string::npos);
    fs::copy(cli.parent_path() / "samples", program / "samples", fs::copy_options::recursive);
    EXPECT_FALSE(status().contains("starter_notice"));
}

} // namespace
} // namespace kestrona
