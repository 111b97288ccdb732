// kestrona-cli limits TEXT [--general CLASS]: a dimension text as an inspection
// characteristic (kind, count, nominal, deviations, limits, unit, fit, basic,
// reference). Absent values are null; a text that cannot be read is kind
// "text-only" with every number null.
#include "cli/command.h"
#include "core/inspection/characteristic.h"

namespace kestrona::cli {
namespace {

nlohmann::ordered_json number_or_null(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json text_or_null(const std::string& value) {
    return value.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value);
}

int run_limits(Invocation& inv) {
    const auto general_text = inv.take_option("--general");
    const std::string text = inv.take_positional("TEXT");
    inv.expect_done();
    GeneralTolerance general;
    if (general_text) {
        const auto parsed = parse_general_tolerance(*general_text);
        if (!parsed) {
            throw UsageError("--general expects a class such as ISO2768-m or GB/T1804-c, not '" +
                             *general_text + "'");
        }
        general = *parsed;
    }
    const Characteristic c = parse_characteristic(text, general);
    const bool text_only = c.kind == CharacteristicKind::TextOnly;
    nlohmann::ordered_json out;
    out["kind"] = std::string(characteristic_kind_name(c.kind));
    out["count"] = text_only ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(c.count);
    out["nominal"] = number_or_null(c.nominal);
    out["upper_deviation"] = number_or_null(c.upper_deviation);
    out["lower_deviation"] = number_or_null(c.lower_deviation);
    out["upper"] = number_or_null(c.upper);
    out["lower"] = number_or_null(c.lower);
    out["unit"] = text_or_null(c.unit);
    out["fit"] = text_or_null(c.fit);
    out["basic"] = c.basic;
    out["reference"] = c.reference;
    print_json(out);
    return 0;
}

const CommandRegistrar registrar("limits", "limits TEXT [--general ISO2768-m]", run_limits);

} // namespace
} // namespace kestrona::cli
