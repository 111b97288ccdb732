// Box recognition: from one page and one box to the dimensions the box holds.
// Reads the box's text atoms and vector segments (once, through PageReading), turns
// each group of text with one reading angle into the working area, finds cell
// dividers and library symbols (each segment used by at most one piece), filters,
// aggregates into clusters, turns the clusters back onto the page, drops clusters by
// keyword and orders what is left.
//
// Space: page points of the page as displayed (origin top-left, y down); the working
// area of a rotated pass is the page turned about the centre of the box.
// Thread safety: one recognition per thread with its own Document; recognitions share
// only the symbol library cache (core/symbols/symbol_matching.h).
// Throws: recognize_bbox never throws (any failure gives the NOT_RECOGNIZED outcome);
// collect_bbox_atoms and count_lines_in_recognition_bbox let pdf::PdfError and
// library configuration errors through.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/recognition/atom.h"
#include "core/recognition/page_reading.h"
#include "core/recognition/recognition_outcome.h"
#include "core/settings/app_settings.h"

namespace kestrona {

// Settings of the symbol pass (dividers, library symbols and their filters).
struct SymbolPassSettings {
    bool symbol_match_enabled = true;
    double symbol_no_text_height_ratio = 0.85;
    double symbol_match_tolerance_percent = 1.0;
    bool isolation_cell_enabled = true;
    std::string isolation_cell_char = "s";
    double isolation_cell_connection_percent = 1.0;
    std::string ignore_large_symbol_chars = ")(";
    double ignore_large_symbol_ratio_percent = 125.0;
    double symbol_text_height_deviation_percent = 60.0;
    double cell_divider_height_deviation_percent = 50.0;
};

// The named parameters of recognize_bbox with their defaults.
struct RecognitionOptions {
    SymbolPassSettings symbol_pass;
    double cluster_x_expand_height_percent = 80.0;
    int max_line_count = 0; // 0: no limit
    std::string filter_text_patterns{DEFAULT_FILTER_TEXT_PATTERNS};
    std::string filter_text_exact_patterns{DEFAULT_FILTER_TEXT_EXACT_PATTERNS};
    std::vector<BBox> exclude_bboxes;
    double exclude_overlap_percent = 80.0;
    bool partial_clip = false;
    // Root of the symbol library; none: symbol_library_dir().
    std::optional<std::filesystem::path> symbol_library_root;
};

// The arguments the application passes for a box the user drew: every option from
// the settings; with `bypass` (the Alt bypass) no character set, empty keyword texts
// and partial clipping; the exclusion boxes only when duplicate prevention is on.
struct RecognitionRequest {
    std::optional<std::string> charset;
    RecognitionOptions options;
};
RecognitionRequest recognition_request_from_settings(const AppSettings& settings, bool bypass,
                                                     std::vector<BBox> exclude_bboxes);

// The atoms of a box after all filters, before aggregation (single-pass route).
struct BboxAtomSnapshot {
    std::vector<Atom> text_atoms;
    std::vector<Atom> template_symbol_atoms;
    std::vector<Atom> cell_divider_atoms;
    double source_angle = 0.0;
    BBox recog_bbox;
};

// bbox grown on every side by width × percent / 200 and height × percent / 200;
// unchanged for percent <= 0.
BBox expand_bbox(const BBox& bbox, double percent);

// Number of the page's segments fully inside bbox.
int count_lines_in_recognition_bbox(PageReading& page, const BBox& bbox);
int count_lines_in_recognition_bbox(const pdf::Document& document, int page_index, const BBox& bbox);

BboxAtomSnapshot collect_bbox_atoms(PageReading& page, const BBox& bbox, const std::optional<std::string>& charset,
                                    const RecognitionOptions& options = {});

RecognitionOutcome recognize_bbox(PageReading& page, const BBox& bbox, const std::optional<std::string>& charset,
                                  const RecognitionOptions& options = {}) noexcept;
// Reads the page itself (or takes the cached reading of the unchanged file, see
// page_reading.h); a page that cannot be read gives NOT_RECOGNIZED.
RecognitionOutcome recognize_bbox(const pdf::Document& document, int page_index, const BBox& bbox,
                                  const std::optional<std::string>& charset,
                                  const RecognitionOptions& options = {}) noexcept;

} // namespace kestrona
