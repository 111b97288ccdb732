// Fuzz target: the characteristic reader and the verdict. Any text reads without
// a crash; what it gives is consistent: limits in order, deviations that add up,
// no number without a kind.
#include <cmath>
#include <cstdlib>

#include "core/inspection/verdict.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrona;
    const std::string_view text = fuzz::as_text(data, size);
    const GeneralTolerance general = *parse_general_tolerance("ISO 2768-v");
    for (const Characteristic& c : {parse_characteristic(text), parse_characteristic(text, general)}) {
        const bool text_only = c.kind == CharacteristicKind::TextOnly;
        if (text_only && (c.nominal || c.upper || c.lower || c.upper_deviation || c.lower_deviation)) {
            std::abort();
        }
        if (c.upper && c.lower && !(*c.upper >= *c.lower)) {
            std::abort();
        }
        for (const auto& v : {c.nominal, c.upper, c.lower, c.upper_deviation, c.lower_deviation}) {
            if (v && !std::isfinite(*v)) {
                std::abort();
            }
        }
        if (c.nominal && c.upper && c.upper_deviation &&
            std::abs(*c.nominal + *c.upper_deviation - *c.upper) > 1e-6) {
            std::abort();
        }
        // The same text as measured values: judged or refused, never a crash.
        (void)verdict_text(judge_measured(c, text), c, text);
    }
    (void)find_general_tolerance_note(text);
    return 0;
}
