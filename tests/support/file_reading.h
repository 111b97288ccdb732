// The reading of one box of page 1 of a generated drawing, with a recognition mode,
// the enhanced levers and a character set (none: every character), the symbol
// library an empty folder beside the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"

namespace kestrona::test_support {

inline RecognitionOutcome read_file_box(const std::filesystem::path& file, const BBox& box,
                                        RecognitionMode mode, unsigned levers = ALL_ENHANCED_LEVERS,
                                        const std::optional<std::string>& charset = std::nullopt) {
    const pdf::Document doc = pdf::Document::open(file);
    RecognitionOptions options;
    options.mode = mode;
    options.enhanced_levers = levers;
    options.symbol_library_root = file.parent_path() / "no-library";
    return recognize_bbox(doc, 0, box, charset, options);
}

} // namespace kestrona::test_support
