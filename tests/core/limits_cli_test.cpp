// kestrona-cli limits: the exact shape of its JSON, numbers as numbers, absent
// values as null, and the usage errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/core/process_support.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;

TEST(LimitsCli, PrintsEveryFieldInOrder) {
    const auto run = process_test::run_cli({"limits", "4X Ø10H7", "--general", "ISO2768-m"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Json out = Json::parse(run.out);
    EXPECT_EQ(out, Json::parse(R"({"kind": "diameter", "count": 4, "nominal": 10.0, "upper_deviation": 0.015,
        "lower_deviation": 0.0, "upper": 10.015, "lower": 10.0, "unit": "mm", "fit": "H7", "basic": false,
        "reference": false})"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : out.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"kind", "count", "nominal", "upper_deviation", "lower_deviation",
                                        "upper", "lower", "unit", "fit", "basic", "reference"}));
}

TEST(LimitsCli, GeneralToleranceAndTextOnly) {
    const auto general = process_test::run_cli({"limits", "40", "--general", "GB/T 1804-c"});
    ASSERT_EQ(general.exit_code, 0) << general.err;
    EXPECT_EQ(Json::parse(general.out)["upper"], 40.8);
    const auto open_side = process_test::run_cli({"limits", "(20)"});
    ASSERT_EQ(open_side.exit_code, 0) << open_side.err;
    EXPECT_EQ(Json::parse(open_side.out)["reference"], true);
    EXPECT_TRUE(Json::parse(open_side.out)["upper"].is_null());
    const auto text = process_test::run_cli({"limits", "未注圆角R2"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(Json::parse(text.out), Json::parse(R"({"kind": "text-only", "count": null, "nominal": null,
        "upper_deviation": null, "lower_deviation": null, "upper": null, "lower": null, "unit": null, "fit": null,
        "basic": false, "reference": false})"));
}

TEST(LimitsCli, UsageErrors) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"limits"},
                                               {"limits", "20", "--general", "DIN-m"},
                                               {"limits", "20", "--general"},
                                               {"limits", "20", "30"}}) {
        const auto run = process_test::run_cli(args);
        EXPECT_EQ(run.exit_code, 2) << args.back() << run.out;
        EXPECT_FALSE(run.err.empty());
    }
}

} // namespace
} // namespace kestrona
