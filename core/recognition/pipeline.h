// Box recognition: from one page and one box to the dimensions the box holds.
// Reads the box's text atoms and vector segments (once, through PageReading), turns
// each group of text with one reading angle into the working area, finds cell
// dividers and library symbols (each segment used by at most one piece), filters,
// aggregates into clusters, turns the clusters back onto the page, drops clusters by
// keyword and orders what is left.
//
// Space: page points of the page as displayed (origin top-left, y down); the working
// area of a rotated pass is the page turned about the centre of the box.
// Two reading modes (RecognitionOptions::mode): strict follows the rules above to the
// letter; enhanced keeps the same pipeline and changes what feeds it and how clusters
// are assembled (EnhancedLever; core/recognition/enhanced_text.h,
// stacked_deviations.h, core/symbols/starter_symbols.h).
//
// Thread safety: one recognition per thread with its own Document; recognitions share
// only the symbol library cache (core/symbols/symbol_matching.h).
// Throws: recognize_bbox never throws (any failure gives the NOT_RECOGNIZED outcome);
// collect_bbox_atoms and count_lines_in_recognition_bbox let pdf::PdfError and
// library configuration errors through.
#pragma once

#include <cstdint>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/geometry/atom.h"
#include "core/recognition/enhanced_lever_set.h"
#include "core/recognition/page_reading.h"
#include "core/geometry/recognition_outcome.h"
#include "core/settings/app_settings.h"
#include "core/settings/recognition_mode.h"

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

// The changes the enhanced mode makes, one bit each, so that each can be measured
// alone (kestrona-cli eval --levers). Strict mode uses none of them.
enum EnhancedLever : EnhancedLevers {
    LEVER_TRIMMED_INSIDE = lever_bit(0),    // inside test on span boxes without edge white space
    LEVER_STACKED_GEOMETRY = lever_bit(1),  // stacked deviations found by position; lone signs joined
    LEVER_DIAMETER_SIGNS = lever_bit(2),    // every diameter encoding read as φ
    LEVER_DUPLICATE_GLYPHS = lever_bit(3),  // coincident duplicate glyphs read once
    LEVER_NO_MEANING_CHANGE = lever_bit(4), // dropped characters leave a separator; digit x digit is ×
    LEVER_STARTER_SYMBOLS = lever_bit(5), // the shipped starter symbol library; frame dividers up to 2× text
    LEVER_SYMBOL_FONT_MAPS = lever_bit(6),   // glyph maps of CAD symbol fonts without ToUnicode
    LEVER_ATTACHED_WORDS = lever_bit(7),     // words and units that belong to a dimension kept
    LEVER_OCR = lever_bit(8),                // boxes with ink but no text read from their image
    LEVER_GLYPH_IMAGES = lever_bit(9),       // sign glyphs mapped to nothing usable read from their image
    LEVER_GRID_IMAGES = lever_bit(10),       // margin-grid labels that are not text read from the margins
    LEVER_DRAWN_PLUS_MINUS = lever_bit(11),  // ± drawn as a plus over a bar read as ±
    LEVER_DRAWN_COUNTERSINK = lever_bit(12), // ⌵ drawn as a V before a diameter read as ⌵
    LEVER_RANGE_TILDE = lever_bit(13),       // a tilde between two numbers kept as the range mark
    LEVER_LOOK_ALIKE_CHARS = lever_bit(14),  // dashes, full-width forms, º Φ ø read as - ASCII ° φ
    LEVER_LEGACY_CODE_PAGES = lever_bit(15), // 8-bit fonts without ToUnicode read in their code page
    LEVER_SIGN_FONT_LETTERS = lever_bit(16), // letters of CAD sign fonts (AIGDT "n") read as their signs
    LEVER_GLYPH_OUTLINES = lever_bit(17),    // glyphs nothing maps read from their outline
    // Signs drawn as lines or curves instead of glyphs, read by their shape:
    LEVER_DRAWN_CHARACTERISTICS = lever_bit(18), // the characteristic sign of a frame's first cell
    LEVER_DRAWN_SQUARE = lever_bit(19),          // □ as a square beside a number
    LEVER_CURVE_SIGNS = lever_bit(20),           // signs of curves: the finders see them flattened
    LEVER_DIAMETER_STYLES = lever_bit(21),       // Ø whose slash ends at the ring or leans further
    LEVER_DRAWN_MODIFIERS = lever_bit(22),       // Ⓜ Ⓛ Ⓟ Ⓔ Ⓕ: a modifier letter inside a circle
    LEVER_DRAWN_COUNTERBORE = lever_bit(23),     // ⌴ as an open-topped box before a diameter
    LEVER_DEPTH_ARROWS = lever_bit(24),          // depth as a plain ↓ before a number, read as ↧
    // The image route, run by run, with the vector signs:
    LEVER_OCR_RUNS = lever_bit(25),       // image read run by run at each orientation the ink allows
    LEVER_OCR_SIGN_MERGE = lever_bit(26), // a sign drawn as vectors wins over the image reading there
    LEVER_GRID_TICKS = lever_bit(27),     // zone cells from the frame's ticks; cells named from them alone
    // Lettering at a slant, fits and the marks of a dimension:
    LEVER_SLANTED_INSIDE = lever_bit(28),  // slanted lettering inside the box by its glyph centres
    LEVER_TURNED_ORDER = lever_bit(29),    // the lines of turned lettering ordered along the text
    LEVER_FIT_ORDER = lever_bit(30),       // fits and one-sided deviations read in their drawn order
    LEVER_REFERENCE_MARKS = lever_bit(31), // * and ** next to a number, ″ after one, kept
    LEVER_ORDINATE_ZERO = lever_bit(32),   // a lone 0 at the end of an ordinate line kept
    LEVER_OCR_CUT_GLYPHS = lever_bit(33),  // letters cut by the box's edge left out of its image
    LEVER_OCR_SIGN_SHAPES = lever_bit(34), // ±, x and ° of an image reading told by their shape
    LEVER_OCR_FRAMES = lever_bit(35),      // tolerance frames in the image route read cell by cell
    LEVER_OCR_CJK = lever_bit(36),         // lettering of CJK ideographs in the image read as Chinese
    LEVER_OCR_DIAMETERS = lever_bit(37),   // image glyphs that are a ring split by a stroke read as Ø
    LEVER_OCR_STACKS = lever_bit(38),      // the lines of an image-read stack read apart, their minus kept
    // The image reading by the grammar of dimensions:
    LEVER_OCR_DIMENSION_GRAMMAR = lever_bit(39), // letters and digits it confuses, and specks, repaired
    LEVER_OCR_TURNED_ROWS =
        lever_bit(40), // turned and slanted lettering of the image read at its size and sense
    // The signs of an image reading told by the ink's geometry:
    LEVER_OCR_BOX_SIGNS = lever_bit(41),   // □, circled letters, and a decimal point or comma by its shape
    LEVER_OCR_DEPTH_SIGNS = lever_bit(42), // image glyphs that are a stem with an arrowhead down read as ↧
    LEVER_TOLERANCED_NOTES =
        lever_bit(43), // a line stating a value with its tolerance kept by contains-keywords
    LEVER_OCR_LINES_LEFT_OUT = lever_bit(44), // the image read without the long lines through its letters
    // The Chinese of an image reading by the words drawings use:
    LEVER_OCR_DRAWING_WORDS = lever_bit(45), // ideographs one off a callout or note word read as it
    // Slanted lettering of the image by the line it stands on:
    LEVER_OCR_LEADER_LINES = lever_bit(46), // a slanted leader under the letters erased; the row along it
    // The case of x, c, o … by the glyph's height; ink that is no lettering of the
    // dimension (a line's piece, a word cut by the box's edge) left out; a plain-stroke
    // 1 before K or X, and a V before Ø (⌵), read by their place:
    LEVER_OCR_GLYPH_SIZES = lever_bit(47),
    // The image route's short numbers:
    LEVER_OCR_SHORT_NUMBERS =
        lever_bit(48), // a short number's row from its digits, its point kept, 9 and 6 by their bowl
    LEVER_OCR_LINE_LETTERS = lever_bit(49), // image letters joined to a long line kept when it is erased
    // The image's letters and stack lines kept whole: a letter cut from a long line it
    // touches, a flat arrowhead no letter, a stack's broken letters paired, the minus
    // of both its lines kept:
    LEVER_OCR_STACK_LINES = lever_bit(50),
};
inline constexpr int ENHANCED_LEVER_COUNT = 51;
inline constexpr EnhancedLevers ALL_ENHANCED_LEVERS = lever_bit(ENHANCED_LEVER_COUNT) - 1u;

// The named parameters of recognize_bbox with their defaults.
struct RecognitionOptions {
    RecognitionMode mode = DEFAULT_RECOGNITION_MODE;
    EnhancedLevers enhanced_levers = ALL_ENHANCED_LEVERS; // used in enhanced mode only
    SymbolPassSettings symbol_pass;
    double cluster_x_expand_height_percent = 80.0;
    int max_line_count = 0; // 0: no limit
    std::string filter_text_patterns{FILTER_TEXT_PATTERNS.fallback};
    std::string filter_text_exact_patterns{FILTER_TEXT_EXACT_PATTERNS.fallback};
    std::vector<BBox> exclude_bboxes;
    double exclude_overlap_percent = 80.0;
    bool partial_clip = false;
    // Root of the symbol library; none: symbol_library_dir().
    std::optional<std::filesystem::path> symbol_library_root;

    // True when the enhanced mode is on with `lever` among its levers.
    bool uses(EnhancedLever lever) const {
        return mode == RecognitionMode::Enhanced && (enhanced_levers & lever) != 0;
    }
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

BboxAtomSnapshot collect_bbox_atoms(PageReading& page, const BBox& bbox,
                                    const std::optional<std::string>& charset,
                                    const RecognitionOptions& options = {});

RecognitionOutcome recognize_bbox(PageReading& page, const BBox& bbox,
                                  const std::optional<std::string>& charset,
                                  const RecognitionOptions& options = {}) noexcept;
// Reads the page itself (or takes the cached reading of the unchanged file, see
// page_reading.h); a page that cannot be read gives NOT_RECOGNIZED.
RecognitionOutcome recognize_bbox(const pdf::Document& document, int page_index, const BBox& bbox,
                                  const std::optional<std::string>& charset,
                                  const RecognitionOptions& options = {}) noexcept;

} // namespace kestrona
