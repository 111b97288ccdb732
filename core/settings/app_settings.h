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
// the zone of that entry number, and the optional cells of the inspection columns
// (nominal size, upper and lower limit, measured values, verdict); any may be empty.
// How slots resolve into cells is core/export/cell_map.h.
struct ExportCellSlot {
    std::string text;
    std::string zone;
    std::string nominal;
    std::string upper;
    std::string lower;
    std::string measured;
    std::string verdict;

    bool operator==(const ExportCellSlot&) const = default;
};

inline constexpr int EXPORT_SLOT_COUNT = 5;

// The columns of a slot: stored key, member, the label the settings dialog shows.
// "text" and "zone" are always stored; the inspection columns only when filled, so
// a map without them is stored as it always was.
struct ExportSlotColumn {
    std::string_view key;
    std::string ExportCellSlot::*member;
    std::string_view label;
    bool inspection;
};
inline constexpr std::array<ExportSlotColumn, 7> EXPORT_SLOT_COLUMNS{{
    {"text", &ExportCellSlot::text, "尺寸", false},
    {"zone", &ExportCellSlot::zone, "区位", false},
    {"nominal", &ExportCellSlot::nominal, "名义值", true},
    {"upper", &ExportCellSlot::upper, "上限", true},
    {"lower", &ExportCellSlot::lower, "下限", true},
    {"measured", &ExportCellSlot::measured, "实测值", true},
    {"verdict", &ExportCellSlot::verdict, "判定", true},
}};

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

// ---- Setting descriptors: key, default and bounds, spelled once ----------------
//
// The record's members take their defaults from these; reading and writing the
// file (core/settings/settings_table.h), the recognition options and the settings
// dialog take keys, defaults and bounds from the same place.

// A numeric setting; a stored value is clamped into [low, high].
template <class T> struct NumberSetting {
    std::string_view key;
    T fallback;
    T low;
    T high;
};

// A true/false setting; a stored value counts by its truth value.
struct FlagSetting {
    std::string_view key;
    bool fallback;
};

// A text setting.
struct TextSetting {
    std::string_view key;
    std::string_view fallback;
};

// Three lines joined by line feeds; the line breaks are layout only.
inline constexpr TextSetting RECOGNITION_CHARSET{"recognition_charset", "0123456789.ABCDEFGHIJKLMRWQX\n"
                                                                        "gd×±φ°'+-,d※()＇:\n"
                                                                        "小径清根保持尖角处"};
inline constexpr TextSetting FILTER_TEXT_PATTERNS{"filter_text_patterns", "处;:;II"};
inline constexpr TextSetting FILTER_TEXT_EXACT_PATTERNS{"filter_text_exact_patterns",
                                                        "J;K;L;M;N;0\n"
                                                        "丨;丨丨;丨丨丨;丨丨丨丨;丨丨丨丨丨\n"
                                                        "A-A;B-B;C-C;D-D;E-E;F-F;G-G;H-H;I-I"};
inline constexpr TextSetting ISOLATION_CELL_CHAR{"isolation_cell_char", "丨"}; // U+4E28
inline constexpr TextSetting IGNORE_LARGE_SYMBOL_CHARS{"ignore_large_symbol_chars", ")("};

inline constexpr FlagSetting SMOOTH_PIXMAP{"smooth_pixmap", true};
inline constexpr FlagSetting CENTER_VIEW_ON_TABLE_SELECT{"center_view_on_table_select", true};
inline constexpr FlagSetting START_MAXIMIZED{"start_maximized", false};
inline constexpr FlagSetting PREVENT_DUPLICATE_RECOGNITION{"prevent_duplicate_recognition", true};
inline constexpr FlagSetting ALT_BYPASS_RECOGNITION_FILTERS{"alt_bypass_recognition_filters", true};
inline constexpr FlagSetting SHRINK_BBOX_AFTER_RECOGNITION{"shrink_bbox_after_recognition", true};
inline constexpr FlagSetting SYMBOL_MATCH_ENABLED{"symbol_match_enabled", true};
inline constexpr FlagSetting ISOLATION_CELL_ENABLED{"isolation_cell_enabled", true};
// The table's inspection columns 名义值, 上限, 下限, 实测值 and 判定.
inline constexpr FlagSetting INSPECTION_COLUMNS{"inspection_columns", false};
// Never write into PDFs: sidecars are found through data/drawings.index.json.
inline constexpr FlagSetting KEEP_DRAWINGS_UNMODIFIED{"keep_drawings_unmodified", false};

inline constexpr NumberSetting<int> TABLE_PANEL_WIDTH{"table_panel_width", 260, 140, 500};
inline constexpr NumberSetting<double> SELECTION_EXPAND_PERCENT{"selection_expand_percent", 5.0, 0.0, 100.0};
inline constexpr NumberSetting<double> PREVENT_DUPLICATE_OVERLAP_PERCENT{"prevent_duplicate_overlap_percent",
                                                                         80.0, 50.0, 100.0};
inline constexpr NumberSetting<double> SHRINK_BBOX_MARGIN_FONT_RATIO{"shrink_bbox_margin_font_ratio", 5.0,
                                                                     0.0, 50.0};
inline constexpr NumberSetting<int> TABLE_PADDING_ROWS{"table_padding_rows", 3, 1, 5};
inline constexpr NumberSetting<double> SYMBOL_NO_TEXT_HEIGHT_RATIO{"symbol_no_text_height_ratio", 0.85, 0.05,
                                                                   1.0};
inline constexpr NumberSetting<double> SYMBOL_MATCH_TOLERANCE_PERCENT{"symbol_match_tolerance_percent", 1.0,
                                                                      1.0, 30.0};
inline constexpr NumberSetting<double> ISOLATION_CELL_CONNECTION_PERCENT{"isolation_cell_connection_percent",
                                                                         1.0, 1.0, 50.0};
inline constexpr NumberSetting<double> CLUSTER_X_EXPAND_HEIGHT_PERCENT{"cluster_x_expand_height_percent",
                                                                       80.0, 0.0, 200.0};
inline constexpr NumberSetting<int> MAX_RECOGNITION_LINE_COUNT{"max_recognition_line_count", 300, 0, 10000};
inline constexpr NumberSetting<double> SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT{
    "symbol_text_height_deviation_percent", 60.0, 0.0, 200.0};
inline constexpr NumberSetting<double> CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT{
    "cell_divider_height_deviation_percent", 50.0, 0.0, 200.0};
inline constexpr NumberSetting<double> IGNORE_LARGE_SYMBOL_RATIO_PERCENT{"ignore_large_symbol_ratio_percent",
                                                                         125.0, 50.0, 500.0};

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
    bool smooth_pixmap = SMOOTH_PIXMAP.fallback;
    bool center_view_on_table_select = CENTER_VIEW_ON_TABLE_SELECT.fallback;
    bool start_maximized = START_MAXIMIZED.fallback;
    std::string recognition_charset{RECOGNITION_CHARSET.fallback};
    std::string filter_text_patterns{FILTER_TEXT_PATTERNS.fallback};
    std::string filter_text_exact_patterns{FILTER_TEXT_EXACT_PATTERNS.fallback};
    int table_panel_width = TABLE_PANEL_WIDTH.fallback;
    double selection_expand_percent = SELECTION_EXPAND_PERCENT.fallback;
    bool prevent_duplicate_recognition = PREVENT_DUPLICATE_RECOGNITION.fallback;
    double prevent_duplicate_overlap_percent = PREVENT_DUPLICATE_OVERLAP_PERCENT.fallback;
    bool alt_bypass_recognition_filters = ALT_BYPASS_RECOGNITION_FILTERS.fallback;
    bool shrink_bbox_after_recognition = SHRINK_BBOX_AFTER_RECOGNITION.fallback;
    double shrink_bbox_margin_font_ratio = SHRINK_BBOX_MARGIN_FONT_RATIO.fallback;
    int table_padding_rows = TABLE_PADDING_ROWS.fallback;
    ExportCellMap export_cell_map = default_export_cell_map();
    bool symbol_match_enabled = SYMBOL_MATCH_ENABLED.fallback;
    double symbol_no_text_height_ratio = SYMBOL_NO_TEXT_HEIGHT_RATIO.fallback;
    double symbol_match_tolerance_percent = SYMBOL_MATCH_TOLERANCE_PERCENT.fallback;
    bool isolation_cell_enabled = ISOLATION_CELL_ENABLED.fallback;
    std::string isolation_cell_char{ISOLATION_CELL_CHAR.fallback};
    double isolation_cell_connection_percent = ISOLATION_CELL_CONNECTION_PERCENT.fallback;
    double cluster_x_expand_height_percent = CLUSTER_X_EXPAND_HEIGHT_PERCENT.fallback;
    int max_recognition_line_count = MAX_RECOGNITION_LINE_COUNT.fallback;
    double symbol_text_height_deviation_percent = SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT.fallback;
    double cell_divider_height_deviation_percent = CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT.fallback;
    std::string ignore_large_symbol_chars{IGNORE_LARGE_SYMBOL_CHARS.fallback};
    double ignore_large_symbol_ratio_percent = IGNORE_LARGE_SYMBOL_RATIO_PERCENT.fallback;
    std::string editor_page_click{DEFAULT_EDITOR_PAGE_CLICK};
    std::string editor_float_side{DEFAULT_FLOAT_EDITOR_SIDE};
    bool inspection_columns = INSPECTION_COLUMNS.fallback;
    bool keep_drawings_unmodified = KEEP_DRAWINGS_UNMODIFIED.fallback;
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
// gives RECOGNITION_CHARSET.fallback. A non-text JSON value gives the default too.
std::string store_recognition_charset(std::string_view value);
std::string store_recognition_charset(const nlohmann::ordered_json& value);
inline std::string store_recognition_charset(const std::string& value) {
    return store_recognition_charset(std::string_view(value));
}
inline std::string store_recognition_charset(const char* value) {
    return store_recognition_charset(std::string_view(value));
}

// Line feeds removed and blanks trimmed; empty gives RECOGNITION_CHARSET.fallback as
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
