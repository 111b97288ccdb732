// Helpers shared by the symbol library tests: a temporary folder that cleans up,
// segment construction and tolerant comparison, and small library set-ups.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/line_segment.h"
#include "tests/support/test_files.h"

namespace kestrona::symbols_test {

using TempDir = test_support::TempFolder;

// What `fn` throws, or "no error".
inline std::string error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

inline LineSegment seg(double x1, double y1, double x2, double y2) {
    LineSegment s;
    s.p1 = {x1, y1};
    s.p2 = {x2, y2};
    return s;
}

inline std::string describe(const std::vector<LineSegment>& lines) {
    std::string out;
    for (const LineSegment& l : lines) {
        out += "(" + std::to_string(l.p1.x) + "," + std::to_string(l.p1.y) + ")->(" + std::to_string(l.p2.x) +
               "," + std::to_string(l.p2.y) + ") ";
    }
    return out;
}

// Same count, and each segment's endpoints equal in drawn order within `tol`.
inline ::testing::AssertionResult same_segments(const std::vector<LineSegment>& actual,
                                                const std::vector<LineSegment>& expected, double tol = 1e-3) {
    bool ok = actual.size() == expected.size();
    for (size_t i = 0; ok && i < actual.size(); ++i) {
        const auto near = [&](SegmentPoint a, SegmentPoint b) {
            return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
        };
        ok = near(actual[i].p1, expected[i].p1) && near(actual[i].p2, expected[i].p2);
    }
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "actual: " << describe(actual) << "\nexpected: " << describe(expected);
}

using kestrona::test_support::write_file;

using kestrona::test_support::read_file;

} // namespace kestrona::symbols_test
