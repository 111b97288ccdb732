// ReadingTest: the fixture for whole-box readings of generated drawings. Each test
// gets its own program folder (so the symbol library is the starter one, never the
// user's) and the library and page-reading caches are cleared around it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/common/program_folders.h"
#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "core/settings/recognition_mode.h"
#include "core/symbols/symbol_matching.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona::test_support {

class ReadingTest : public ::testing::Test {
  protected:
    explicit ReadingTest(const std::string& tag) : dir_(tag) {}

    void SetUp() override {
        set_program_dir_override(dir_.path());
        clear_symbol_library_cache();
        clear_page_reading_cache();
    }
    void TearDown() override {
        clear_symbol_library_cache();
        set_program_dir_override({});
    }

    // The request the application makes from default settings in `mode`.
    RecognitionRequest request(RecognitionMode mode, bool bypass = false, std::vector<BBox> excludes = {}) {
        AppSettings settings;
        set_recognition_mode(settings, mode);
        RecognitionRequest r = recognition_request_from_settings(settings, bypass, std::move(excludes));
        r.options.symbol_library_root = symbol_library_dir();
        return r;
    }

    RecognitionOutcome recognize(const std::filesystem::path& file, const BBox& box,
                                 const RecognitionRequest& r, int page = 0) {
        const auto doc = pdf::Document::open(file);
        return recognize_bbox(doc, page, box, r.charset, r.options);
    }

    // The text the application shows for `box` on the first page in `mode`.
    std::string read(const std::filesystem::path& file, const BBox& box, RecognitionMode mode) {
        return recognize(file, box, request(mode)).text;
    }

    // The text of `box` on the first page in the enhanced mode with `levers`, without
    // its spaces (as a reading is compared with what a person reads).
    std::string enhanced_text(const std::filesystem::path& file, const BBox& box, EnhancedLevers levers) {
        RecognitionRequest r = request(RecognitionMode::Enhanced);
        r.options.enhanced_levers = levers;
        std::string text = recognize(file, box, r).text;
        std::erase(text, ' ');
        return text;
    }

    fixture::TempFolder dir_;
};

} // namespace kestrona::test_support
