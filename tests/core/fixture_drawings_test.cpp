// The generated drawings hold what their generators report: every placed dimension
// box contains exactly its own text (read back by mutool, no foreign characters),
// zones follow the margin labels as read back, the committed demo sample is current,
// and the dense sheet reaches its segment and text counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/path_segments.h"
#include "tests/core/process_support.h"
#include "tools/fixture/drawings.h"
#include "tools/fixture/mutool_readback.h"
#include "tools/fixture/temp_folder.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;
using namespace kestrona::fixture;
using kestrona::path_from_utf8;
using kestrona::path_to_utf8;
using kestrona::Point;
using kestrona::Rect;
namespace process_test = kestrona::process_test;

namespace {

// Splits UTF-8 into characters, dropping white space and the characters that only
// the tolerance assembly adds: "(", ",", ")".
std::vector<std::string> text_chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        const std::string ch = s.substr(i, n);
        if (ch != " " && ch != "(" && ch != "," && ch != ")") {
            out.push_back(ch);
        }
        i += n;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Characters whose box centre lies inside `box`.
std::vector<std::string> chars_in(const std::vector<ReadLine>& lines, const Rect& box) {
    std::string joined;
    for (const auto& l : lines) {
        for (const auto& c : l.chars) {
            const double cx = (c.box.x0 + c.box.x1) / 2.0;
            const double cy = (c.box.y0 + c.box.y1) / 2.0;
            if (cx >= box.x0 && cx <= box.x1 && cy >= box.y0 && cy <= box.y1) {
                joined += c.c;
            }
        }
    }
    return text_chars(joined);
}

// Zone from the labels mutool reads in the left and top margin strips.
std::string zone_from_labels(const std::vector<ReadLine>& lines, const Rect& box) {
    std::map<std::string, double> rows, cols;
    for (const auto& l : lines) {
        if (l.chars.size() != 1) {
            continue;
        }
        const auto& c = l.chars.front();
        const double cx = (c.box.x0 + c.box.x1) / 2.0;
        const double cy = (c.box.y0 + c.box.y1) / 2.0;
        if (c.c.size() == 1 && c.c[0] >= 'A' && c.c[0] <= 'Z' && cx < 30.0) {
            rows[c.c] = cy;
        } else if (c.c.size() == 1 && c.c[0] >= '1' && c.c[0] <= '9' && cy < 30.0) {
            cols[c.c] = cx;
        }
    }
    auto nearest = [](const std::map<std::string, double>& m, double v) {
        std::string best;
        double d = 1e300;
        for (const auto& [k, pos] : m) {
            if (std::abs(pos - v) < d) {
                d = std::abs(pos - v);
                best = k;
            }
        }
        return best;
    };
    return nearest(rows, (box.y0 + box.y1) / 2.0) + nearest(cols, (box.x0 + box.x1) / 2.0);
}

fs::path temp_dir() {
    static const TempFolder folder("kestrona_fixture_drawings");
    return folder.path();
}

// Catches: a box that misses part of its dimension (tolerances, symbols), a box that
// catches a neighbour's text, text that does not read back, zones computed from the
// wrong label positions, and a committed sample that no longer matches its generator.
TEST(FixtureDrawings, DemoSampleBoxesHoldExactlyTheirDimensions) {
    if (!mutool_available()) {
        GTEST_SKIP() << "mutool not installed (never on Windows)";
    }
    const fs::path sample =
        path_from_utf8(kestrona::test_paths::source_dir()) / "samples" / "demo-drawing.pdf";
    const auto doc = kestrona::pdf::Document::open(sample);
    ASSERT_EQ(doc.page_count(), 2);
    const auto dims = demo_drawing_dimensions();
    std::map<std::string, int> kinds;
    for (int page = 0; page < 2; ++page) {
        EXPECT_NEAR(doc.page_rect(page).width(), A3_WIDTH, 0.01);
        EXPECT_NEAR(doc.page_rect(page).height(), A3_HEIGHT, 0.01);
        const auto lines = mutool_text_lines(sample, page);
        for (const auto& d : dims) {
            if (d.page != page) {
                continue;
            }
            SCOPED_TRACE(d.text);
            ++kinds[d.kind];
            EXPECT_EQ(chars_in(lines, d.box), text_chars(d.text));
            EXPECT_EQ(d.zone, zone_from_labels(lines, d.box));
        }
    }
    // The pieces the drawing promises are there.
    for (const char* kind :
         {"linear", "diameter", "radius", "angle", "thread", "frame", "datum", "label", "note"}) {
        EXPECT_GT(kinds[kind], 0) << kind;
    }
    auto has = [&](const std::string& text, double angle) {
        return std::any_of(dims.begin(), dims.end(),
                           [&](const PlacedDimension& d) { return d.text == text && d.angle == angle; });
    };
    EXPECT_TRUE(has("Ø25(+0.021,0)", 0.0));
    EXPECT_TRUE(has("80", -90.0));
    EXPECT_TRUE(has("30°", 0.0));
    EXPECT_TRUE(has("4×M8x1.25-6H", 0.0));
    EXPECT_TRUE(has("A-A", 0.0));
    EXPECT_TRUE(has("1. 未注倒角C0.5，共4处", 0.0));
    EXPECT_TRUE(has("Ø20(-0.007,-0.020)", -90.0));
}

// Catches: margin labels missing on one side, the title block losing its Chinese
// labels, and the stacked tolerance drawn at the main text's size.
TEST(FixtureDrawings, DemoSheetCarriesGridOnAllMarginsAndTitleBlock) {
    if (!mutool_available()) {
        GTEST_SKIP() << "mutool not installed (never on Windows)";
    }
    const fs::path file = temp_dir() / u8"演示.pdf";
    write_demo_drawing(file);
    const auto lines = mutool_text_lines(file, 0);
    int left = 0, right = 0, top = 0, bottom = 0;
    std::string all;
    double tol_size = 0.0, main_size = 0.0;
    for (const auto& l : lines) {
        all += l.text + "\n";
        if (l.text == "+0.021") {
            tol_size = l.size;
        }
        if (l.text == "Ø25") {
            main_size = l.size;
        }
        if (l.chars.size() != 1) {
            continue;
        }
        const Point o = l.chars.front().origin;
        const bool letter = l.text[0] >= 'A' && l.text[0] <= 'F';
        const bool digit = l.text[0] >= '1' && l.text[0] <= '8';
        left += letter && o.x < 30.0;
        right += letter && o.x > A3_WIDTH - 30.0;
        top += digit && o.y < 30.0;
        bottom += digit && o.y > A3_HEIGHT - 30.0;
    }
    EXPECT_EQ(left, 6);
    EXPECT_EQ(right, 6);
    EXPECT_EQ(top, 8);
    EXPECT_EQ(bottom, 8);
    for (const char* label : {"名称", "材料", "比例", "图号", "法兰板", "1:1"}) {
        EXPECT_NE(all.find(label), std::string::npos) << label;
    }
    EXPECT_GT(main_size, 0.0);
    EXPECT_LT(tol_size, 0.8 * main_size);
    EXPECT_GT(tol_size, 0.0);
}

// Catches: the dense sheet falling under its promised load or reporting counts that
// the page does not hold, and its sample boxes not matching their text.
TEST(FixtureDrawings, DenseSheetReachesItsLoad) {
    const fs::path file = temp_dir() / "dense.pdf";
    const auto sheet = write_dense_drawing(file);
    EXPECT_GE(sheet.segment_count, 60000);
    EXPECT_GE(sheet.text_count, 5000);
    ASSERT_GE(sheet.dimensions.size(), 1000u);
    const auto doc = kestrona::pdf::Document::open(file);
    EXPECT_NEAR(doc.page_rect(0).width(), A0_WIDTH, 0.01);
    EXPECT_NEAR(doc.page_rect(0).height(), A0_HEIGHT, 0.01);
    EXPECT_GE(static_cast<long>(kestrona::pdf::page_path_segments(doc, 0).size()), sheet.segment_count);
    if (!mutool_available()) {
        return;
    }
    const auto lines = mutool_text_lines(file, 0);
    EXPECT_GE(static_cast<long>(lines.size()), 5000);
    for (size_t i = 0; i < sheet.dimensions.size(); i += 97) {
        const auto& d = sheet.dimensions[i];
        SCOPED_TRACE(d.text);
        EXPECT_EQ(chars_in(lines, d.box), text_chars(d.text));
        EXPECT_LT(d.box.width(), 80.0);
        EXPECT_LT(d.box.height(), 80.0);
    }
}

// Catches: a demo box whose reported text is not what recognition reads from it (the
// text semantics later tests rely on). Runs kestrona-cli recognize with the Alt
// bypass, so the character set and keyword filters do not enter.
TEST(FixtureDrawings, DemoBoxesRecogniseToTheirText) {
    const fs::path sample =
        path_from_utf8(kestrona::test_paths::source_dir()) / "samples" / "demo-drawing.pdf";
    const TempFolder program("kestrona_fixture_cli");
    for (const auto& d : demo_drawing_dimensions()) {
        SCOPED_TRACE(d.text);
        char box[160];
        std::snprintf(box, sizeof box, "%.2f,%.2f,%.2f,%.2f", d.box.x0, d.box.y0, d.box.x1, d.box.y1);
        const std::string output =
            process_test::run_cli({"--program-dir", path_to_utf8(program.path()), "recognize",
                                   path_to_utf8(sample), "--page", std::to_string(d.page + 1), "--box", box,
                                   "--bypass", "--mode", "strict"})
                .out;
        const auto json = nlohmann::json::parse(output, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << output;
        EXPECT_EQ(json.value("text", std::string()), d.text);
    }
}

} // namespace
