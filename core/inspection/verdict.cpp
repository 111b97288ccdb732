// Measured values against limits.
#include "core/inspection/verdict.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

// A value on a limit passes: limits and values are compared to a nanometre.
constexpr double EPSILON = 1e-9;

// Yields a number only when the whole trimmed text is one: "12,5" gives 12.5, while "1,234.5"
// becomes "1.234.5", stops at the second point and gives nothing.
std::optional<double> measured_number(std::string_view text) {
    std::string ascii(trim_white_space(text));
    for (char& c : ascii) {
        if (c == ',') {
            c = '.';
        }
    }
    // from_chars accepts a leading minus but no plus, so "+0.02" would fail without this.
    if (!ascii.empty() && ascii[0] == '+') {
        ascii.erase(0, 1);
    }
    if (ascii.empty() || ascii.size() > 32) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The end check refuses trailing text such as "12.5mm"; isfinite refuses "inf" and "nan",
    // which from_chars parses.
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::vector<double>> parse_measured_values(std::string_view text) {
    std::vector<double> values;
    std::string part;
    const std::string separator_full = "；";
    std::string unified(text);
    // The full-width separator takes several bytes in UTF-8, so it becomes ";" first and the split
    // below can search for one char.
    for (size_t at = unified.find(separator_full); at != std::string::npos;
         at = unified.find(separator_full)) {
        unified.replace(at, separator_full.size(), ";");
    }
    size_t start = 0;
    while (start <= unified.size()) {
        // With no separator left, find gives npos; clamped to the size, it makes this the last
        // piece and start then passes the size, ending the loop.
        const size_t end = std::min(unified.find(';', start), unified.size());
        const std::string_view piece = trim_white_space(std::string_view(unified).substr(start, end - start));
        if (!piece.empty()) {
            const auto v = measured_number(piece);
            if (!v) {
                return std::nullopt;
            }
            values.push_back(*v);
        }
        start = end + 1;
    }
    return values;
}

Verdict judge_measured(const Characteristic& characteristic, std::string_view measured) {
    if (is_blank(measured) || !characteristic.has_limits()) {
        return Verdict::None;
    }
    const auto values = parse_measured_values(measured);
    if (!values) {
        return Verdict::Invalid;
    }
    // Text holding separators alone, such as ";", is not blank but has no values.
    if (values->empty()) {
        return Verdict::None;
    }
    // Limits are tested before the count, so one bad value fails the characteristic even while
    // places are unmeasured. An absent limit is not tested.
    for (double v : *values) {
        if ((characteristic.upper && v > *characteristic.upper + EPSILON) ||
            (characteristic.lower && v < *characteristic.lower - EPSILON)) {
            return Verdict::Fail;
        }
    }
    // Values beyond the count are judged too, but do not prevent a pass.
    if (static_cast<int>(values->size()) < characteristic.count) {
        return Verdict::Incomplete;
    }
    return Verdict::Pass;
}

std::string verdict_text(Verdict verdict, const Characteristic& characteristic, std::string_view measured) {
    switch (verdict) {
    case Verdict::Pass:
        return "合格";
    case Verdict::Fail:
        return "不合格";
    case Verdict::Incomplete: {
        // The verdict carries no count, so the text is parsed again: "1;2" for four places shows
        // 2/4.
        const auto values = parse_measured_values(measured);
        const size_t have = values ? values->size() : 0;
        return "待测 " + std::to_string(have) + "/" + std::to_string(characteristic.count);
    }
    case Verdict::Invalid:
        return "数值无效";
    case Verdict::None:
        break;
    }
    return {};
}

} // namespace kestrona
