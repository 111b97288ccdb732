// AppSettings: every user preference of the program in one plain record, with
// its defaults, ranges, the fixed tables that belong to it (clarity presets, the
// labels of the choice settings), the Excel cell map slots and the two text
// normalisations used by the settings dialog and the recognition.
//
// Plain mutable value; thread-safe as any value. from_dict throws
// SettingsFormatError for a value that makes the whole record unreadable (a
// `version` that is no integer, an `extra` that is neither an object nor a value
// counting as false); everything else falls back to defaults or bounds.
// Reading and writing "settings.json" lives in core/settings/settings_file.h.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrona {

// ---- Excel cell map -----------------------------------------------------------

// One slot of the Excel cell map: the cell for the dimension text and the cell for
// the zone of that entry number; either may be empty. How slots resolve into cells
// is core/export/cell_map.h.
struct ExportCellSlot {
    std::string text;
    std::string zone;

    bool operator==(const ExportCellSlot&) const = default;
};

inline constexpr int EXPORT_SLOT_COUNT = 5;

// Slot 1 first. A valid map holds exactly EXPORT_SLOT_COUNT slots.
using ExportCellMap = std::vector<ExportCellSlot>;

// Texts to D2, D4, D5, …; zones to B4, B5, … from entry 2 on.
const ExportCellMap& default_export_cell_map();
inline const ExportCellMap& DEFAULT_EXPORT_CELL_MAP = default_export_cell_map();

// Any stored value into a map of exactly five slots: a non-array gives the
// default map; array element i (an object) gives slot i, anything else an empty slot.
ExportCellMap normalize_export_cell_map(const nlohmann::ordered_json& value);

// ---- Version, window ------------------------------------------------------------

inline constexpr int SETTINGS_VERSION = 19;
inline constexpr int DEFAULT_WINDOW_WIDTH = 1520;
inline constexpr int DEFAULT_WINDOW_HEIGHT = 930;

// ---- Choice settings and their labels ------------------------------------------

struct ChoiceLabel {
    std::string_view key;
    std::string_view label;
};

struct ClarityPreset {
    std::string_view key;
    double min_render_scale;
    double max_render_scale;
    double max_render_megapixels;
};

struct RenderLimits {
    double min_render_scale;
    double max_render_scale;
    double max_render_megapixels;

    bool operator==(const RenderLimits&) const = default;
};

inline constexpr std::string_view CLARITY_STANDARD = "standard";
inline constexpr std::string_view CLARITY_HIGH = "high";
inline constexpr std::string_view CLARITY_ULTRA = "ultra";
inline constexpr std::string_view DEFAULT_CLARITY = CLARITY_ULTRA;

inline constexpr std::array<ClarityPreset, 3> CLARITY_PRESETS{{
    {CLARITY_STANDARD, 2.0, 8.0, 16.0},
    {CLARITY_HIGH, 2.0, 12.0, 24.0},
    {CLARITY_ULTRA, 3.0, 16.0, 36.0},
}};
static_assert(CLARITY_PRESETS.back().key == DEFAULT_CLARITY, "the fallback preset is the last one");

inline constexpr std::array<ChoiceLabel, 3> CLARITY_LABELS{{
    {CLARITY_STANDARD, "标准（较快）"},
    {CLARITY_HIGH, "高（推荐）"},
    {CLARITY_ULTRA, "超高（更锐、更慢）"},
}};

inline constexpr std::string_view EDITOR_PAGE_CLICK_CONFIRM = "confirm";
inline constexpr std::string_view EDITOR_PAGE_CLICK_CANCEL = "cancel";
inline constexpr std::string_view DEFAULT_EDITOR_PAGE_CLICK = EDITOR_PAGE_CLICK_CONFIRM;
inline constexpr std::array<ChoiceLabel, 2> EDITOR_PAGE_CLICK_LABELS{{
    {EDITOR_PAGE_CLICK_CONFIRM, "确认"},
    {EDITOR_PAGE_CLICK_CANCEL, "取消"},
}};

inline constexpr std::string_view FLOAT_EDITOR_SIDE_LEFT = "left";
inline constexpr std::string_view FLOAT_EDITOR_SIDE_RIGHT = "right";
inline constexpr std::string_view DEFAULT_FLOAT_EDITOR_SIDE = FLOAT_EDITOR_SIDE_RIGHT;
inline constexpr std::array<ChoiceLabel, 2> FLOAT_EDITOR_SIDE_LABELS{{
    {FLOAT_EDITOR_SIDE_LEFT, "框左侧"},
    {FLOAT_EDITOR_SIDE_RIGHT, "框右侧（默认）"},
}};

// ---- Text settings ---------------------------------------------------------------

// Three lines joined by line feeds; the line breaks are layout only.
inline constexpr std::string_view DEFAULT_RECOGNITION_CHARSET =
    "0123456789.ABCDEFGHIJKLMRWQX\n"
    "gd×±φ°'+-,d※()＇:\n"
    "小径清根保持尖角处";
inline constexpr std::string_view DEFAULT_FILTER_TEXT_PATTERNS = "处;:;II";
inline constexpr std::string_view DEFAULT_FILTER_TEXT_EXACT_PATTERNS =
    "J;K;L;M;N;0\n"
    "丨;丨丨;丨丨丨;丨丨丨丨;丨丨丨丨丨\n"
    "A-A;B-B;C-C;D-D;E-E;F-F;G-G;H-H;I-I";
inline constexpr std::string_view DEFAULT_ISOLATION_CELL_CHAR = "丨"; // U+4E28
inline constexpr std::string_view DEFAULT_IGNORE_LARGE_SYMBOL_CHARS = ")(";

// ---- Numeric settings: defaults and bounds ---------------------------------------

inline constexpr int DEFAULT_TABLE_PANEL_WIDTH = 260;
inline constexpr int TABLE_PANEL_MIN_WIDTH = 140;
inline constexpr int TABLE_PANEL_MAX_WIDTH = 500;

inline constexpr double DEFAULT_SELECTION_EXPAND_PERCENT = 5.0;
inline constexpr double MIN_SELECTION_EXPAND_PERCENT = 0.0;
inline constexpr double MAX_SELECTION_EXPAND_PERCENT = 100.0;

inline constexpr bool DEFAULT_PREVENT_DUPLICATE_RECOGNITION = true;
inline constexpr double DEFAULT_PREVENT_DUPLICATE_OVERLAP_PERCENT = 80.0;
inline constexpr double MIN_PREVENT_DUPLICATE_OVERLAP_PERCENT = 50.0;
inline constexpr double MAX_PREVENT_DUPLICATE_OVERLAP_PERCENT = 100.0;

inline constexpr bool DEFAULT_ALT_BYPASS_RECOGNITION_FILTERS = true;
inline constexpr bool DEFAULT_SHRINK_BBOX_AFTER_RECOGNITION = true;
inline constexpr double DEFAULT_SHRINK_BBOX_MARGIN_FONT_RATIO = 5.0;
inline constexpr double MIN_SHRINK_BBOX_MARGIN_FONT_RATIO = 0.0;
inline constexpr double MAX_SHRINK_BBOX_MARGIN_FONT_RATIO = 50.0;

inline constexpr int DEFAULT_TABLE_PADDING_ROWS = 3;
inline constexpr int MIN_TABLE_PADDING_ROWS = 1;
inline constexpr int MAX_TABLE_PADDING_ROWS = 5;

inline constexpr double DEFAULT_SYMBOL_NO_TEXT_HEIGHT_RATIO = 0.85;
inline constexpr double MIN_SYMBOL_NO_TEXT_HEIGHT_RATIO = 0.05;
inline constexpr double MAX_SYMBOL_NO_TEXT_HEIGHT_RATIO = 1.0;

inline constexpr double DEFAULT_SYMBOL_MATCH_TOLERANCE_PERCENT = 1.0;
inline constexpr double MIN_SYMBOL_MATCH_TOLERANCE_PERCENT = 1.0;
inline constexpr double MAX_SYMBOL_MATCH_TOLERANCE_PERCENT = 30.0;

inline constexpr bool DEFAULT_ISOLATION_CELL_ENABLED = true;
inline constexpr double DEFAULT_ISOLATION_CELL_CONNECTION_PERCENT = 1.0;
inline constexpr double MIN_ISOLATION_CELL_CONNECTION_PERCENT = 1.0;
inline constexpr double MAX_ISOLATION_CELL_CONNECTION_PERCENT = 50.0;

inline constexpr double DEFAULT_CLUSTER_X_EXPAND_HEIGHT_PERCENT = 80.0;
inline constexpr double MIN_CLUSTER_X_EXPAND_HEIGHT_PERCENT = 0.0;
inline constexpr double MAX_CLUSTER_X_EXPAND_HEIGHT_PERCENT = 200.0;

inline constexpr int DEFAULT_MAX_RECOGNITION_LINE_COUNT = 300;
inline constexpr int MIN_MAX_RECOGNITION_LINE_COUNT = 0;
inline constexpr int MAX_MAX_RECOGNITION_LINE_COUNT = 10000;

inline constexpr double DEFAULT_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT = 60.0;
inline constexpr double MIN_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT = 0.0;
inline constexpr double MAX_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT = 200.0;

inline constexpr double DEFAULT_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT = 50.0;
inline constexpr double MIN_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT = 0.0;
inline constexpr double MAX_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT = 200.0;

inline constexpr double DEFAULT_IGNORE_LARGE_SYMBOL_RATIO_PERCENT = 125.0;
inline constexpr double MIN_IGNORE_LARGE_SYMBOL_RATIO_PERCENT = 50.0;
inline constexpr double MAX_IGNORE_LARGE_SYMBOL_RATIO_PERCENT = 500.0;

// ---- The record ---------------------------------------------------------------------

// Thrown by from_dict when the whole record cannot be built.
class SettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Field order is the key order of "settings.json". Percent fields hold
// percentages (5.0 means 5 %).
struct AppSettings {
    int version = SETTINGS_VERSION;
    std::string clarity{DEFAULT_CLARITY};
    bool smooth_pixmap = true;
    bool center_view_on_table_select = true;
    bool start_maximized = false;
    std::string recognition_charset{DEFAULT_RECOGNITION_CHARSET};
    std::string filter_text_patterns{DEFAULT_FILTER_TEXT_PATTERNS};
    std::string filter_text_exact_patterns{DEFAULT_FILTER_TEXT_EXACT_PATTERNS};
    int table_panel_width = DEFAULT_TABLE_PANEL_WIDTH;
    double selection_expand_percent = DEFAULT_SELECTION_EXPAND_PERCENT;
    bool prevent_duplicate_recognition = DEFAULT_PREVENT_DUPLICATE_RECOGNITION;
    double prevent_duplicate_overlap_percent = DEFAULT_PREVENT_DUPLICATE_OVERLAP_PERCENT;
    bool alt_bypass_recognition_filters = DEFAULT_ALT_BYPASS_RECOGNITION_FILTERS;
    bool shrink_bbox_after_recognition = DEFAULT_SHRINK_BBOX_AFTER_RECOGNITION;
    double shrink_bbox_margin_font_ratio = DEFAULT_SHRINK_BBOX_MARGIN_FONT_RATIO;
    int table_padding_rows = DEFAULT_TABLE_PADDING_ROWS;
    ExportCellMap export_cell_map = default_export_cell_map();
    bool symbol_match_enabled = true;
    double symbol_no_text_height_ratio = DEFAULT_SYMBOL_NO_TEXT_HEIGHT_RATIO;
    double symbol_match_tolerance_percent = DEFAULT_SYMBOL_MATCH_TOLERANCE_PERCENT;
    bool isolation_cell_enabled = DEFAULT_ISOLATION_CELL_ENABLED;
    std::string isolation_cell_char{DEFAULT_ISOLATION_CELL_CHAR};
    double isolation_cell_connection_percent = DEFAULT_ISOLATION_CELL_CONNECTION_PERCENT;
    double cluster_x_expand_height_percent = DEFAULT_CLUSTER_X_EXPAND_HEIGHT_PERCENT;
    int max_recognition_line_count = DEFAULT_MAX_RECOGNITION_LINE_COUNT;
    double symbol_text_height_deviation_percent = DEFAULT_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT;
    double cell_divider_height_deviation_percent = DEFAULT_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT;
    std::string ignore_large_symbol_chars{DEFAULT_IGNORE_LARGE_SYMBOL_CHARS};
    double ignore_large_symbol_ratio_percent = DEFAULT_IGNORE_LARGE_SYMBOL_RATIO_PERCENT;
    std::string editor_page_click{DEFAULT_EDITOR_PAGE_CLICK};
    std::string editor_float_side{DEFAULT_FLOAT_EDITOR_SIDE};
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();

    // The record as written to the file, keys in field order.
    nlohmann::ordered_json to_dict() const;
    // Builds a record by the loading rules; throws SettingsFormatError (see above).
    static AppSettings from_dict(const nlohmann::ordered_json& object);

    // CLARITY_LABELS' label of `clarity`, or `clarity` itself without a label.
    std::string clarity_label() const;
    // The preset of `clarity`, or of "ultra" when it names no preset.
    RenderLimits render_limits() const;
    // `recognition_charset` as the recognition uses it (line breaks removed).
    std::string recognition_charset_for_match() const;

    bool operator==(const AppSettings&) const = default;
};

// ---- Text normalisations ------------------------------------------------------------
// The JSON overloads take a stored value: null counts as empty; any other value
// that is not a text is handled as the loading rules say (see each function).

// Line breaks unified, kept; a charset without anything but blanks and line breaks
// gives DEFAULT_RECOGNITION_CHARSET. A non-text JSON value gives the default too.
std::string store_recognition_charset(std::string_view value);
std::string store_recognition_charset(const nlohmann::ordered_json& value);
inline std::string store_recognition_charset(const std::string& value) {
    return store_recognition_charset(std::string_view(value));
}
inline std::string store_recognition_charset(const char* value) {
    return store_recognition_charset(std::string_view(value));
}

// Line feeds removed and blanks trimmed; empty gives DEFAULT_RECOGNITION_CHARSET as
// stored (line feeds included).
std::string recognition_charset_for_match(std::string_view value);

// Line breaks unified, nothing else; a non-text JSON value gives the empty text.
std::string store_filter_text_exact_patterns(std::string_view value);
std::string store_filter_text_exact_patterns(const nlohmann::ordered_json& value);
inline std::string store_filter_text_exact_patterns(const std::string& value) {
    return store_filter_text_exact_patterns(std::string_view(value));
}
inline std::string store_filter_text_exact_patterns(const char* value) {
    return store_filter_text_exact_patterns(std::string_view(value));
}

// For the multi-line editor: a one-line text (the older form) is split at ";" and
// "；" into one trimmed keyword per line; a multi-line text comes back unchanged.
std::string filter_text_exact_patterns_for_edit(std::string_view value);

} // namespace kestrona
