// kestrona-cli against hostile input: devices and FIFOs in a drawing's place, page
// numbers beyond an int, NUL characters in a file name, and a page of many segments
// whose JSON is streamed in the same layout as every other command's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/boxes/drawn_box.h"
#include "core/pdf/document.h"
#include "tests/core/process_support.h"
#include "tests/support/test_files.h"
#include "tools/fixture/hostile_pdfs.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Catches: Document::open reading a device or a FIFO forever (the test would hang
// until ctest's timeout instead of failing at once).
TEST(CliHostileInput, DevicesAndFifosAreNoDrawings) {
    if (!process_test::has_posix_tools()) {
        GTEST_SKIP() << "devices and FIFOs of a POSIX system";
    }
    fixture::TempFolder dir("kestrona-hostile");
    const fs::path fifo = dir / "drawing.pdf";
#ifndef _WIN32
    ASSERT_EQ(mkfifo(path_to_utf8(fifo).c_str(), 0600), 0);
#endif
    for (const std::string path : {std::string("/dev/zero"), path_to_utf8(fifo)}) {
        const auto info = process_test::run_cli({"info", path});
        EXPECT_EQ(info.exit_code, 1) << path;
        EXPECT_NE(info.err.find("not a regular file"), std::string::npos) << info.err;
        // The same path as a case of an annotation file.
        const fs::path cases = dir / "cases.json";
        test_support::write_file(
            cases,
            Json::array({{{"id", "a"}, {"file", path}, {"page", 1}, {"box", {0, 0, 10, 10}}, {"human", "1"}}})
                .dump());
        // The case is a miss that names the trouble; the others would still be read.
        const auto eval = process_test::run_cli({"eval", path_to_utf8(cases)});
        ASSERT_EQ(eval.exit_code, 0) << path << eval.err;
        const std::string reading = Json::parse(eval.out)["misses"].at(0)["reading"];
        EXPECT_NE(reading.find("not a regular file"), std::string::npos) << reading;
        // An annotation file in a device's place is refused as well.
        EXPECT_EQ(process_test::run_cli({"eval", "/dev/zero"}).exit_code, 1);
    }
}

// Catches: an unchecked get<int> turning page 4294967297 into page 1, and a file
// name cut at a NUL character reading another drawing.
TEST(CliHostileInput, AnnotationPagesAndNamesAreCheckedWhole) {
    fixture::TempFolder dir("kestrona-hostile");
    fixture::PdfBuilder pdf;
    pdf.add_page(fixture::PageSetup::a4_portrait()).line({10, 10}, {20, 20});
    pdf.save(dir / "a.pdf");
    const auto eval_with = [&](const Json& page, const std::string& file) {
        const fs::path cases = dir / "cases.json";
        test_support::write_file(
            cases,
            Json::array(
                {{{"id", "x"}, {"file", file}, {"page", page}, {"box", {0, 0, 10, 10}}, {"human", "1"}}})
                .dump());
        return process_test::run_cli({"eval", path_to_utf8(cases), "--corpus", path_to_utf8(dir.path())});
    };
    EXPECT_EQ(eval_with(1, "a.pdf").exit_code, 0);
    for (const Json& page : {Json(4294967297ULL), Json(-4294967295LL), Json(0), Json(1.5), Json("1")}) {
        const auto run = eval_with(page, "a.pdf");
        EXPECT_EQ(run.exit_code, 1) << page.dump();
        EXPECT_NE(run.err.find("page (from 1)"), std::string::npos) << run.err;
    }
    const auto nul = eval_with(1, std::string("a.pdf\0.txt", 10));
    EXPECT_EQ(nul.exit_code, 1);
    EXPECT_NE(nul.err.find("NUL"), std::string::npos) << nul.err;
}

// Catches: a page that cannot be read answered with 未识别到 and success, as if the
// box were empty.
TEST(CliHostileInput, AnUnreadablePageIsAnErrorNotAnEmptyBox) {
    fixture::TempFolder dir("kestrona-hostile");
    const fs::path pdf = dir / "self-drawing.pdf";
    test_support::write_file(pdf, fixture::self_drawing_type3_pdf());
    for (const char* mode : {"strict", "enhanced"}) {
        const auto run = process_test::run_cli(
            {"recognize", path_to_utf8(pdf), "--page", "1", "--box", "0,0,300,200", "--mode", mode});
        EXPECT_EQ(run.exit_code, 1) << mode << run.out;
        EXPECT_NE(run.err.find("cannot read page 1"), std::string::npos) << run.err;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"lines", path_to_utf8(pdf), "--page", "1"},
          std::vector<std::string>{"grid", path_to_utf8(pdf), "--page", "1"}}) {
        const auto run = process_test::run_cli(args);
        EXPECT_EQ(run.exit_code, 1) << args.front() << run.out;
    }
    // In process, as the app reads a drawn box.
    const auto doc = pdf::Document::open(pdf);
    const RecognitionOutcome outcome = recognize_drawn_box(doc, 0, {0, 0, 300, 200}, AppSettings{}, {});
    EXPECT_EQ(outcome.text, NOT_RECOGNIZED);
    EXPECT_FALSE(outcome.page_error.empty());
    // A readable page has none.
    fixture::PdfBuilder plain;
    plain.add_page(fixture::PageSetup::a4_portrait()).text("25", {100, 100}, 10);
    plain.save(dir / "plain.pdf");
    const auto ok = pdf::Document::open(dir / "plain.pdf");
    EXPECT_TRUE(recognize_drawn_box(ok, 0, {90, 80, 130, 110}, AppSettings{}, {}).page_error.empty());
}

// The streamed output of `lines` is exactly what printing the whole object gives.
TEST(CliHostileInput, StreamedLinesKeepTheCommonLayout) {
    fixture::TempFolder dir("kestrona-hostile");
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_portrait());
    for (int i = 0; i < 300; ++i) {
        page.line({10.0 + i, 10}, {10.0 + i, 20.5});
    }
    pdf.add_page(fixture::PageSetup::a4_portrait());
    pdf.save(dir / "many.pdf");
    for (const std::string page_number : {"1", "2"}) {
        const auto run =
            process_test::run_cli({"lines", path_to_utf8(dir / "many.pdf"), "--page", page_number});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const Json parsed = Json::parse(run.out);
        EXPECT_EQ(run.out, parsed.dump(2) + "\n");
        EXPECT_EQ(parsed["count"], page_number == "1" ? 300 : 0);
        EXPECT_EQ(parsed["lines"].size(), parsed["count"].get<size_t>());
    }
}

} // namespace
} // namespace kestrona
