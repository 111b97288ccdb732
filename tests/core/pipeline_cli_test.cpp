// kestrona-cli recognize: the outcome as JSON with every field, the drawn box
// enlarged by the settings (not with --raw), the Alt bypass, usage errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "process_support.h"
#include "symbols_test_support.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona {
namespace {

struct Run {
    int status = 0;
    std::string out;
};

Run run_cli(const std::string& args) {
    const process_test::ProcessResult run = process_test::run_cli_words(args);
    return Run{run.exit_code, run.out};
}

TEST(RecognizeCli, PrintsEveryFieldOfTheOutcome) {
    symbols_test::TempDir dir("recognize_cli");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text("Zz12", {100, 100}, 10);
    pdf.save(dir / "a.pdf");
    // Left without --box on purpose: each call below appends its own, and the last check runs it
    // bare as the usage error. The trailing space keeps appended options apart.
    const std::string base = "--program-dir '" + path_to_utf8(dir.path()) + "' recognize '" +
                             path_to_utf8(dir / "a.pdf") + "' --page 1 --mode strict ";
    const auto plain = run_cli(base + "--box 90,85,140,105");
    ASSERT_EQ(plain.status, 0);
    // ordered_json keeps the keys as printed. Plain json would sort them, and the list below could
    // no longer check their order.
    const auto j = nlohmann::ordered_json::parse(plain.out);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    // Compares names and order together, so a missing, extra or moved field fails.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"text", "content_bbox", "ref_font_height", "clusters",
                                        "content_angle", "content_box_cx", "content_box_cy", "content_box_w",
                                        "content_box_h", "line_limit_exceeded", "line_count"}));
    // The box surrounds all of "Zz12", yet strict mode keeps just the digits. The --bypass run
    // below, on the same box, returns the letters too.
    EXPECT_EQ(j["text"], "12");
    // Fatal, because the next line indexes the first cluster.
    ASSERT_EQ(j["clusters"].size(), 1u);
    EXPECT_EQ(j["clusters"][0].size(), 7u);
    EXPECT_EQ(nlohmann::ordered_json::parse(run_cli(base + "--box 90,85,140,105 --bypass").out)["text"],
              "Zz12");
    // This box is far from the text at (100, 100). An empty result still has to print parseable
    // JSON, with the placeholder text and a null content_bbox.
    const auto none = nlohmann::ordered_json::parse(run_cli(base + "--box 300,300,310,310 --raw").out);
    EXPECT_EQ(none["text"], "未识别到");
    EXPECT_TRUE(none["content_bbox"].is_null());
    EXPECT_NE(run_cli(base).status, 0); // no --box
}

} // namespace
} // namespace kestrona
