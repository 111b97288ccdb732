// The store's kestrona-cli commands end to end: sidecar (with --resave), grid, zone
// and bubbles, run as a separate process against a temporary program folder.
#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/store/sidecar_text.h"
#include "tests/core/process_support.h"
#include "tests/core/sidecar_test_support.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;

// Runs the command-line program as a separate process on a temporary program folder, parses the
// JSON it prints and checks its fields and the files it leaves. Each test builds its PDFs first
// and then issues commands in an order that matters, because later ones read the sidecars that
// earlier steps wrote. The program folder is passed on each call, which keeps the runs of one test
// on the same data.
Json run_cli(const testing_support::TempProgramDir& dir, const std::string& args) {
    const std::string line = "--program-dir '" + path_to_utf8(dir.root() / "prog") + "' " + args;
    const process_test::ProcessResult run = process_test::run_cli_words(line);
    // EXPECT is needed because ASSERT cannot be used in a function that returns a value. After a
    // failed run, output that is not JSON makes the parse below throw, which also ends the test.
    EXPECT_EQ(run.exit_code, 0) << line << "\n" << run.err;
    return Json::parse(run.out);
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path_to_utf8(path) + "'";
}

// Catches changes of the fixed command interfaces and their JSON fields.
TEST(SidecarCli, SidecarGridZoneAndBubbles) {
    testing_support::TempProgramDir dir;
    const auto pdf = dir.file("图.pdf");
    fixture::PdfBuilder builder;
    auto& page = builder.add_page(fixture::PageSetup::a4_landscape());
    for (int i = 0; i < 3; ++i) {
        page.text(std::string(1, static_cast<char>('A' + i)), {8, 150.0 + 150.0 * i}, 8);
    }
    for (int n = 1; n <= 4; ++n) {
        page.text(std::to_string(n), {200.0 * n - 100.0, 12}, 8);
    }
    builder.save(pdf);

    const Json first = run_cli(dir, "sidecar " + quoted(pdf));
    EXPECT_EQ(first["hints"], Json::array());
    EXPECT_EQ(first["data"]["source_pdf"], "图.pdf");
    EXPECT_FALSE(first.contains("saved"));

    SidecarData data;
    DimEntry entry;
    entry.zone = "B2";
    entry.text = "Ø8";
    // The centre of this box is (300, 295). Row label B was drawn at y 300 and column label 2 at x
    // 300, so B2 is the zone the zone command must find for the same box.
    entry.bbox = {280, 290, 320, 300};
    data.entries = {entry, entry};
    data.entries[1].text = "R3";
    std::filesystem::create_directories(dir.data());
    testing_support::write_file(dir.data() / u8"图.pdf.dim.json", sidecar_to_text(data));

    const Json resaved = run_cli(dir, "sidecar " + quoted(pdf) + " --resave");
    EXPECT_EQ(resaved["path"], path_to_utf8(dir.data() / path_from_utf8("图.pdf.dim.json")));
    EXPECT_EQ(resaved["saved"]["path"], resaved["path"]);
    EXPECT_EQ(resaved["saved"]["hints"], Json::array());
    EXPECT_EQ(resaved["data"]["entries"].size(), 2u);

    // Pages are counted from 1 on the command line but from 0 in the output.
    const Json grid = run_cli(dir, "grid " + quoted(pdf) + " --page 1");
    EXPECT_EQ(grid["page"], 0);
    EXPECT_EQ(grid["summary"], "行 ABC，列 1 2 3 4");
    EXPECT_TRUE(grid.contains("row_boxes"));
    const Json all = run_cli(dir, "grid " + quoted(pdf));
    EXPECT_EQ(all["pages"].size(), 1u);

    const Json zone = run_cli(dir, "zone " + quoted(pdf) + " --page 1 --box 280,290,320,300");
    EXPECT_EQ(zone["zone"], "B2");

    // The count of 2 comes from the two entries in the sidecar written above, although they share
    // one box.
    const Json bubbles = run_cli(dir, "bubbles " + quoted(pdf) + " --out " + quoted(dir.file("out.pdf")));
    EXPECT_EQ(bubbles["count"], 2);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out.pdf")));
}

// Catches: the command taking a copied PDF's rows away from the original instead of
// copying them (it must report what the app reports).
TEST(SidecarCli, CopiedPdfReportsTheCopy) {
    testing_support::TempProgramDir dir;
    const auto a = dir.file("a.pdf");
    testing_support::write_fixture_pdf(a);
    // The resave puts a sidecar for a.pdf on disk first; without it there would be nothing to copy
    // for b.pdf.
    run_cli(dir, "sidecar " + quoted(a) + " --resave");
    const auto b = dir.file("b.pdf");
    std::filesystem::copy_file(a, b);
    const Json copied = run_cli(dir, "sidecar " + quoted(b));
    EXPECT_EQ(copied["hints"], Json::array({"PDF 为副本，已复制 sidecar 为 b.pdf.dim.json"}));
    EXPECT_EQ(copied["path"], path_to_utf8(dir.data() / "b.pdf.dim.json"));
    const Json original = run_cli(dir, "sidecar " + quoted(a));
    EXPECT_EQ(original["hints"], Json::array());
    EXPECT_EQ(original["path"], path_to_utf8(dir.data() / "a.pdf.dim.json"));
}

} // namespace
} // namespace kestrona
