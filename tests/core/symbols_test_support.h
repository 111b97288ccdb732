// Helpers shared by the symbol library tests: a temporary folder that cleans up,
// segment construction and tolerant comparison, and small library set-ups.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/symbols/line_segment.h"

namespace kestrona::symbols_test {

// A fresh folder below the system temporary folder, removed with its content.
class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("kestrona_" + tag + "_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / std::filesystem::u8path(name); }

private:
    std::filesystem::path path_;
};

inline LineSegment seg(double x1, double y1, double x2, double y2) {
    LineSegment s;
    s.p1 = {x1, y1};
    s.p2 = {x2, y2};
    return s;
}

inline std::string describe(const std::vector<LineSegment>& lines) {
    std::string out;
    for (const LineSegment& l : lines) {
        out += "(" + std::to_string(l.p1.x) + "," + std::to_string(l.p1.y) + ")->(" + std::to_string(l.p2.x) + "," +
               std::to_string(l.p2.y) + ") ";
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
    return ::testing::AssertionFailure() << "actual: " << describe(actual) << "\nexpected: " << describe(expected);
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kestrona::symbols_test
