// What the image-reading tests need besides the program: Tesseract's language data
// and Ghostscript (to outline a fixture's lettering). A test skips without them; in
// a build with Tesseract and CI set, it fails instead, so that a missing part of the
// set-up cannot pass as a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ocr/text_reader.h"
#include "tests/support/ghostscript.h"

namespace kestrona::test_support {

#if KESTRONA_HAVE_TESSERACT
inline constexpr bool OCR_BUILT = true;
#else
inline constexpr bool OCR_BUILT = false;
#endif

// Whether the reader's data (with `chinese`, its Chinese data too) or Ghostscript is missing.
inline bool ocr_tools_missing(bool chinese = false) {
    return !ocr::ocr_available() || (chinese && !ocr::chinese_available()) || !ghostscript_present();
}

inline bool ocr_tools_required() {
    return OCR_BUILT && std::getenv("CI") != nullptr;
}

} // namespace kestrona::test_support

#define KESTRONA_REQUIRE_OCR_TOOLS(chinese)                                                                  \
    do {                                                                                                     \
        if (kestrona::test_support::ocr_tools_missing(chinese)) {                                            \
            if (kestrona::test_support::ocr_tools_required()) {                                              \
                FAIL() << "Tesseract data or Ghostscript missing";                                           \
            }                                                                                                \
            GTEST_SKIP() << "Tesseract data or Ghostscript missing; skipped (set CI to fail instead)";       \
        }                                                                                                    \
    } while (0)

// At the top of a test that reads outlined fixtures.
#define REQUIRE_OCR_TOOLS() KESTRONA_REQUIRE_OCR_TOOLS(false)
// The same for one that reads Chinese lettering.
#define REQUIRE_CHINESE_OCR_TOOLS() KESTRONA_REQUIRE_OCR_TOOLS(true)
