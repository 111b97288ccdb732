// Symbol samples from the open drawing: tight one-page sample PDFs of the segments
// inside a box (verified after saving), sample file names, de-duplication, and the
// two capture operations that register a new symbol or add a sample to one. Also
// the capture panel's page helpers (segment count and line preview of a box).
//
// Coordinates: boxes and segments in page space as displayed (points, origin
// top-left, y down).
// Thread safety: the document is used on its own thread (the GUI thread for the
// capture); library files are written under the library's writer lock.
// Throws: sanitize/dedupe never; next_sample_pdf_path, write_lines_to_tight_sample_pdf
// and export_bbox_to_sample_pdf throw std::runtime_error with the user-facing
// message (or MuPDF's); register_new_symbol and append_symbol_sample never throw,
// they report (success, message).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/document.h"
#include "core/geometry/atom.h"
#include "core/symbols/built_library.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

inline constexpr int MAX_SAMPLE_PDF_NUMBER = 10000;
inline constexpr int DEFAULT_PREVIEW_MAX_PX = 240;

// The name trimmed, without < > : " / \ | ? *, trimmed again.
std::string sanitize_symbol_folder_name(std::string_view name);

// "样本{N}.pdf" in `folder` with the smallest free N >= 1; creates the folder.
std::filesystem::path next_sample_pdf_path(const std::filesystem::path& folder);

// The segments without repeats (a segment and its reverse are repeats; endpoints
// compared rounded to 5 decimals); the first of each stays, order kept.
std::vector<LineSegment> dedupe_line_segments(const std::vector<LineSegment>& segments);

// Writes the de-duplicated segments as a tight sample PDF and checks the saved file
// reads back with as many segments; returns the count written.
int write_lines_to_tight_sample_pdf(const std::vector<LineSegment>& segments,
                                    const std::filesystem::path& path);

// The segments of the page fully inside the box, written as a tight sample.
void export_bbox_to_sample_pdf(const pdf::Document& document, int page_index, const BBox& box,
                               const std::filesystem::path& path);

LibraryOutcome register_new_symbol(const std::filesystem::path& root, std::string_view output_text,
                                   std::string_view symbol_name, const pdf::Document& document,
                                   int page_index, const BBox& box, std::string_view source_pdf_name);

LibraryOutcome append_symbol_sample(const std::filesystem::path& root, std::string_view output_text,
                                    const pdf::Document& document, int page_index, const BBox& box,
                                    std::string_view source_pdf_name);

// Capture panel helpers. The box is normalised (x0 <= x1, y0 <= y1) first.
int count_lines_in_bbox(const pdf::Document& document, int page_index, const BBox& box);
// The box's segments redrawn at the origin of a tight page, rendered so the larger
// side is about `max_px` pixels (zoom min(max_px / w, max_px / h, 8), at least 0.5);
// none when the box holds no segment.
std::optional<pdf::RgbImage> render_lines_preview(const pdf::Document& document, int page_index,
                                                  const BBox& box, int max_px = DEFAULT_PREVIEW_MAX_PX);

} // namespace kestrona
