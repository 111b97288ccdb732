// A set of the enhanced mode's levers (EnhancedLever, pipeline.h): one bit each.
#pragma once

#include <cstdint>

namespace kestrona {

using EnhancedLevers = std::uint64_t;

constexpr EnhancedLevers lever_bit(int n) {
    return EnhancedLevers{1} << n;
}

} // namespace kestrona
