// Truth rule, integer and float conversion of stored settings values.
#include "core/settings/settings_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/settings/app_settings.h"
#include "core/text/unicode_text.h"

namespace kestrona::settings_values {
namespace {

// Converts loosely typed JSON values into the bool, int, int64_t or double a setting holds.
// Integer settings go through integer_of, which yields an int64_t or nothing, and clamp_int and
// read_version_value then narrow that result; clamp_float works in double throughout. Strings go
// to the two text parsers, which trim white space and accept the text only if all that remains
// fits their grammar. A failed conversion travels as nullopt until the caller falls back to its
// low bound or, for the version, throws.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The bounds come first because casting a double outside the int64_t range is undefined. NaN fails
// both comparisons and would reach the cast, so callers must rule it out beforehand.
int64_t saturate_to_int64(double v) {
    // Both bounds are exact doubles; values at or beyond them saturate.
    constexpr double upper = 9223372036854775808.0; // 2^63
    if (v >= upper) {
        return std::numeric_limits<int64_t>::max();
    }
    if (v <= -upper) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(v); // truncates toward zero
}

} // namespace

bool truth_value(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<int64_t>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<uint64_t>() != 0;
    case Json::value_t::number_float:
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        // Only length counts, so the texts "0" and "false" are true.
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return !value.empty();
    default:
        return true;
    }
}

std::optional<int64_t> parse_integer_text(std::string_view text) {
    text = trim_white_space(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that INT64_MIN fits.
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    int64_t acc = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i])) {
            return std::nullopt;
        }
        const int digit = text[i] - '0';
        // The first test keeps acc * 10 from overflowing, the second keeps the digit from going
        // past min. At acc = -922337203685477580 a digit 8 lands exactly on min, while 9
        // saturates.
        if (!saturated && (acc < min / 10 || acc * 10 < min + digit)) {
            // The scan goes on after this, so a later non-digit still rejects the whole text.
            saturated = true;
        }
        if (!saturated) {
            acc = acc * 10 - digit;
        }
    }
    if (saturated) {
        return negative ? min : std::numeric_limits<int64_t>::max();
    }
    if (!negative) {
        // "9223372036854775808" reaches min without saturating, and negating min would overflow.
        return acc == min ? std::numeric_limits<int64_t>::max() : -acc;
    }
    return acc;
}

std::optional<double> parse_decimal_text(std::string_view text) {
    text = trim_white_space(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t mantissa_start = i;
    size_t int_digits = 0;
    size_t frac_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++int_digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++frac_digits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not, nor does
    // "inf", which from_chars alone would accept.
    if (int_digits == 0 && frac_digits == 0) {
        return std::nullopt;
    }
    const size_t mantissa_end = i;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exp_negative = text[i] == '-';
            ++i;
        }
        if (i == text.size()) {
            return std::nullopt;
        }
        for (; i < text.size(); ++i) {
            if (!is_digit(text[i])) {
                return std::nullopt;
            }
            // Keeps the exponent from overflowing: "1e123456789" stops growing at 123456, while
            // the remaining digits are still checked.
            if (exponent < 100000) {
                exponent = exponent * 10 + (text[i] - '0');
            }
        }
        if (exp_negative) {
            exponent = -exponent;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // from_chars takes no leading plus, so the sign is left out here and applied at the end, which
    // also gives -0 for a tiny negative text.
    const std::string_view body = text.substr(mantissa_start);
    double value = 0.0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Decide overflow versus underflow from the decimal magnitude.
        const std::string_view mantissa = text.substr(mantissa_start, mantissa_end - mantissa_start);
        // Ends as the power of ten in 0.d × 10^magnitude, d starting at the first non-zero digit.
        // "12e400" gives 400 + 2 = 402, so infinity; "0.001e-400" gives -400 - 2 = -402, so zero.
        long long magnitude = exponent;
        size_t pos = 0;
        while (pos < mantissa.size() && (mantissa[pos] == '0' || mantissa[pos] == '.')) {
            if (mantissa[pos] == '0' && pos >= int_digits) {
                --magnitude; // leading zero after the point
            }
            ++pos;
        }
        const bool all_zero = pos == mantissa.size();
        if (!all_zero && pos < int_digits) {
            magnitude += static_cast<long long>(int_digits - pos);
        }
        value = (!all_zero && magnitude > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int64_t> integer_of(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return value.get<int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // Infinity yields nothing, so clamp_int turns it into low, whereas a huge finite value
        // such as 1e300 saturates and clamps to high.
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        return saturate_to_int64(std::trunc(d));
    }
    case Json::value_t::string:
        return parse_integer_text(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

// Compares at 64 bits before narrowing; cast first, 4294967297 would wrap to 1 and look in range.
int clamp_int(const Json& value, int low, int high) {
    const auto v = integer_of(value);
    if (!v) {
        return low;
    }
    if (*v < low) {
        return low;
    }
    if (*v > high) {
        return high;
    }
    return static_cast<int>(*v);
}

double clamp_float(const Json& value, double low, double high) {
    double v = low;
    switch (value.type()) {
    case Json::value_t::boolean:
        v = value.get<bool>() ? 1.0 : 0.0;
        break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        v = value.get<double>();
        break;
    case Json::value_t::string:
        // "1e999" reads as infinity and ends at high; a text that does not parse takes low.
        v = parse_decimal_text(value.get_ref<const std::string&>()).value_or(low);
        break;
    default:
        break;
    }
    // Written so that NaN ends at `high`: min(high, NaN) is high.
    const double upper_cut = (v < high) ? v : high;
    return (low > upper_cut) ? low : upper_cut;
}

// A number beyond int saturates instead of wrapping, so a huge version cannot pass for a small
// one. Fractions are cut, 2.9 to 2.
int read_version_value(const Json& value) {
    const auto v = integer_of(value);
    if (!v) {
        throw SettingsFormatError("settings version is not an integer");
    }
    if (*v > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (*v < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(*v);
}

} // namespace kestrona::settings_values
