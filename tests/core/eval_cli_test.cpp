// kestrona-cli eval: annotated boxes read and compared (misses listed, agreement and
// zone figures, the corpus folder beside the annotation file or --corpus, --mode,
// usage errors), the --mode flag of recognize, and the agreement on the shared
// development annotations in enhanced mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/core/process_support.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"
#include "tests/support/test_paths.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// What enhanced mode reaches on ../shared/annotations/dev.json (81 cases, 62 zones).
constexpr int MIN_DEV_AGREED = 79;
constexpr int MIN_DEV_ZONES_AGREED = 50;

struct CliRun {
    int status = 0;
    std::string out;
};

CliRun run_cli(const std::string& args) {
    const process_test::ProcessResult run = process_test::run_cli_words(args);
    return CliRun{run.exit_code, run.out};
}

std::string quoted(const fs::path& p) {
    return "'" + path_to_utf8(p) + "'";
}

// A sheet with a margin grid (A, B down the left, 1, 2 along the top) and three
// dimensions; the annotation file lies in <dir>/annotations, the sheet in <dir>/corpus.
struct Annotated {
    fixture::TempFolder dir{"eval_cli"};
    fs::path program = dir / "program";
    fs::path annotations = dir / "annotations" / "cases.json";

    Annotated() {
        fs::create_directories(program);
        fs::create_directories(dir / "annotations");
        fs::create_directories(dir / "corpus");
        fixture::PdfBuilder pdf;
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text("A", {10, 150}, 10);
        page.text("B", {10, 450}, 10);
        page.text("1", {200, 20}, 10);
        page.text("2", {600, 20}, 10);
        page.text("12.5", {200, 150}, 10);
        page.text("Ø8", {600, 450}, 10);
        page.text("13.5 3X", {600, 150}, 10);
        pdf.save(dir / "corpus" / "sheet.pdf");
        const Json cases = Json::array({
            {{"id", "plain"},
             {"file", "sheet.pdf"},
             {"page", 1},
             {"box", {195, 135, 225, 155}},
             {"human", "12.5"},
             {"zone", "A1"}},
            {{"id", "diameter"},
             {"file", "sheet.pdf"},
             {"page", 1},
             {"box", {595, 435, 625, 455}},
             {"human", "Ø8"},
             {"zone", "B2"}},
            {{"id", "separator"},
             {"file", "sheet.pdf"},
             {"page", 1},
             {"box", {595, 135, 645, 155}},
             {"human", "13.5 3X"},
             {"zone", "B1"},
             {"zone_alt", ""}},
        });
        std::ofstream(annotations) << cases.dump(1);
    }
    std::string eval(const std::string& extra) const {
        return "--program-dir " + quoted(program) + " eval " + quoted(annotations) + " " + extra;
    }
};

std::vector<std::string> ids(const Json& misses) {
    std::vector<std::string> out;
    for (const auto& m : misses) {
        out.push_back(m["id"]);
    }
    return out;
}

// Catches: misses not listed, figures counted wrongly, zones compared without their
// cases, the mode flag ignored.
TEST(EvalCli, ComparesEveryCaseAndCountsZones) {
    const Annotated a;
    const CliRun strict = run_cli(a.eval("--mode strict"));
    ASSERT_EQ(strict.status, 0) << strict.out;
    const Json s = Json::parse(strict.out);
    EXPECT_EQ(s["mode"], "strict");
    EXPECT_EQ(s["cases"], 3);
    EXPECT_EQ(s["agreed"], 1);
    EXPECT_EQ(ids(s["misses"]), (std::vector<std::string>{"diameter", "separator"}));
    EXPECT_EQ(s["misses"][0]["reading"], "8");
    EXPECT_EQ(s["zone_cases"], 3);
    EXPECT_EQ(s["zone_agreed"], 2);
    EXPECT_EQ(ids(s["zone_misses"]), (std::vector<std::string>{"separator"}));
    EXPECT_EQ(s["zone_misses"][0]["reading"], "A2");

    const Json e = Json::parse(run_cli(a.eval("--mode enhanced")).out);
    EXPECT_EQ(e["mode"], "enhanced");
    EXPECT_EQ(e["agreed"], 3);
    EXPECT_TRUE(e["misses"].empty());
    EXPECT_DOUBLE_EQ(e["agreement"].get<double>(), 1.0);
    // Without --mode the settings decide: absent means enhanced.
    EXPECT_EQ(Json::parse(run_cli(a.eval("")).out)["agreed"], 3);
    // One lever alone.
    EXPECT_EQ(Json::parse(run_cli(a.eval("--levers 3")).out)["agreed"], 2);
}

// Catches: the corpus folder taken from the working directory, --corpus ignored, bad
// arguments accepted.
TEST(EvalCli, CorpusFolderAndUsage) {
    const Annotated a;
    const fs::path moved = a.dir / "elsewhere";
    fs::rename(a.dir / "corpus", moved);
    const Json missing = Json::parse(run_cli(a.eval("--mode strict")).out);
    EXPECT_EQ(missing["agreed"], 0);
    EXPECT_EQ(missing["misses"].size(), 3u);
    EXPECT_EQ(Json::parse(run_cli(a.eval("--mode strict --corpus " + quoted(moved))).out)["agreed"], 1);
    EXPECT_EQ(run_cli(a.eval("--mode fast")).status, 2);
    EXPECT_EQ(run_cli(a.eval("--levers 99")).status, 2);
    EXPECT_EQ(run_cli(a.eval("--levers 0")).status, 2);
    EXPECT_EQ(run_cli(a.eval("--levers 1,x")).status, 2);
    EXPECT_EQ(run_cli("--program-dir " + quoted(a.program) + " eval " + quoted(a.dir / "none.json")).status,
              1);
}

// Catches: recognize --mode not reaching the recognition, or a bad value accepted.
TEST(EvalCli, RecognizeModeFlag) {
    const Annotated a;
    const std::string base = "--program-dir " + quoted(a.program) + " recognize " +
                             quoted(a.dir / "corpus" / "sheet.pdf") + " --page 1 --box 595,435,625,455 ";
    EXPECT_EQ(Json::parse(run_cli(base + "--mode strict").out)["text"], "8");
    EXPECT_EQ(Json::parse(run_cli(base + "--mode enhanced").out)["text"], "φ8");
    EXPECT_EQ(run_cli(base + "--mode other").status, 2);
}

// The development annotations in enhanced mode: the agreement reached stays.
TEST(EvalCli, DevelopmentAnnotationsInEnhancedMode) {
    const fs::path dev = fs::path(test_paths::corpus_dir()) / ".." / "annotations" / "dev.json";
    if (!fs::exists(dev) || !fs::exists(test_paths::corpus_dir())) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "shared annotations missing: " << dev;
        }
        GTEST_SKIP() << "shared annotations not present: " << dev;
    }
    const fixture::TempFolder program("eval_dev");
    const CliRun run =
        run_cli("--program-dir " + quoted(program.path()) + " eval " + quoted(dev) + " --mode enhanced");
    ASSERT_EQ(run.status, 0);
    const Json j = Json::parse(run.out);
    EXPECT_EQ(j["cases"], 81);
    EXPECT_GE(j["agreed"].get<int>(), MIN_DEV_AGREED) << run.out;
    EXPECT_GE(j["zone_agreed"].get<int>(), MIN_DEV_ZONES_AGREED) << run.out;
}

// Catches: a sheet list (one file and page, every dimension a case) or a folder of
// them refused, or its cases read on another file or page.
TEST(EvalCli, SheetListsAndTheirFolder) {
    const Annotated a;
    const Json cases = Json::parse(std::ifstream(a.annotations));
    Json dims = Json::array();
    for (Json c : cases) {
        c.erase("file");
        c.erase("page");
        dims.push_back(c);
    }
    const fs::path sheets = a.dir / "annotations" / "sheets";
    fs::create_directories(sheets);
    std::ofstream(sheets / "sheet.p1.json")
        << Json{{"file", "sheet.pdf"}, {"page", 1}, {"dimensions", dims}}.dump(1);
    std::ofstream(sheets / "README.md") << "not read\n";
    const std::string base = "--program-dir " + quoted(a.program) + " eval ";
    for (const fs::path& target : {sheets / "sheet.p1.json", sheets}) {
        SCOPED_TRACE(target.string());
        const Json out = Json::parse(run_cli(base + quoted(target) + " --mode enhanced").out);
        EXPECT_EQ(out["cases"], 3);
        EXPECT_EQ(out["agreed"], 3) << "the corpus beside the annotations folder";
    }
}

} // namespace
} // namespace kestrona
