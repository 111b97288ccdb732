// The reading of one box of page 1 of a generated drawing, with a recognition mode,
// the enhanced levers and a character set (none: every character), the symbol
// library an empty folder beside the file; and the one-text drawing many readings
// are tried on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/pdf/document.h"
#include "core/recognition/pipeline.h"
#include "tools/fixture/pdf_builder.h"

namespace kestrona::test_support {

inline RecognitionOutcome read_file_box(const std::filesystem::path& file, const BBox& box,
                                        RecognitionMode mode, EnhancedLevers levers = ALL_ENHANCED_LEVERS,
                                        const std::optional<std::string>& charset = std::nullopt) {
    const pdf::Document doc = pdf::Document::open(file);
    RecognitionOptions options;
    options.mode = mode;
    options.enhanced_levers = levers;
    options.symbol_library_root = file.parent_path() / "no-library";
    return recognize_bbox(doc, 0, box, charset, options);
}

// An A4 landscape drawing at `file` with one text at (300, 300), 10 pt, reading at 0°.
inline void write_one_text_drawing(const std::filesystem::path& file, const std::string& text,
                                   const fixture::Font& font) {
    fixture::PdfBuilder pdf;
    auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
    page.text(text, {300, 300}, 10.0, 0.0, font);
    pdf.save(file);
}

} // namespace kestrona::test_support
