// The real CAD drawings live outside the tree (../shared/corpus). A test that needs
// one skips with a message when it is missing, except when the environment variable
// CI is set: there a missing corpus is a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#define KESTRONA_REQUIRE_CORPUS_FILE(path)                                                                   \
    do {                                                                                                     \
        std::error_code corpus_ec_;                                                                          \
        if (!std::filesystem::exists((path), corpus_ec_)) {                                                  \
            if (std::getenv("CI") != nullptr) {                                                              \
                FAIL() << "corpus file missing: " << (path);                                                 \
            }                                                                                                \
            GTEST_SKIP() << "corpus file missing (" << (path) << "); skipped (set CI to fail instead)";      \
        }                                                                                                    \
    } while (0)
