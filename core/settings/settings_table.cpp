// The rows of the settings table: generic rows for flags, numbers and plain texts,
// and the few settings with rules of their own.
#include "core/settings/settings_table.h"

#include <array>
#include <string>

#include "core/settings/settings_values.h"
#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;
using namespace settings_values;

// ---- Generic rows ---------------------------------------------------------------

template <const FlagSetting& D, bool AppSettings::*M> SettingRow flag_row() {
    // The descriptor and the member pointer are template arguments, so the two lambdas capture
    // nothing and can convert to the plain function pointers that SettingRow holds. A captured
    // variable here would stop the row from compiling.
    return {D.key,
            [](const Json* v, const Json&, AppSettings& s) {
                // Only a missing key takes the fallback. A stored null is a present value, so it
                // goes through truth_value and reads as false even where the fallback is true.
                s.*M = v == nullptr ? D.fallback : truth_value(*v);
            },
            [](const AppSettings& s) { return Json(s.*M); }};
}

// The fallback is used for a missing key alone and is not clamped. A stored value that is no
// integer ends at the lower bound instead: with bounds 10 to 50, a stored 70 reads as 50 and "abc"
// as 10.
template <const NumberSetting<int>& D, int AppSettings::*M> SettingRow int_row() {
    return {D.key,
            [](const Json* v, const Json&, AppSettings& s) {
                s.*M = v == nullptr ? D.fallback : clamp_int(*v, D.low, D.high);
            },
            [](const AppSettings& s) { return Json(s.*M); }};
}

// Same split as int_row between a missing key and a bad value, but decimal texts such as "2.5" are
// accepted too, and a NaN ends at the upper bound.
template <const NumberSetting<double>& D, double AppSettings::*M> SettingRow number_row() {
    return {D.key,
            [](const Json* v, const Json&, AppSettings& s) {
                s.*M = v == nullptr ? D.fallback : clamp_float(*v, D.low, D.high);
            },
            [](const AppSettings& s) { return Json(s.*M); }};
}

// A text kept as read; another kind of value takes the default.
template <const TextSetting& D, std::string AppSettings::*M> SettingRow text_row() {
    return {D.key,
            [](const Json* v, const Json&, AppSettings& s) {
                // The is_string test must come before get, which throws on another kind of value.
                // An empty text counts as a stored text, so it is kept and not replaced by the
                // default.
                s.*M = v != nullptr && v->is_string() ? v->get<std::string>() : std::string(D.fallback);
            },
            [](const AppSettings& s) { return Json(s.*M); }};
}

// ---- Settings with rules of their own ---------------------------------------------

// A choice: trimmed and lower-cased, then tested against the choices.
template <size_t N>
std::string read_choice(const Json* value, const std::array<ChoiceLabel, N>& choices,
                        std::string_view fallback) {
    // Missing keys, nulls, numbers and other kinds all leave here, because get_ref below throws
    // when the value is not a string.
    if (value == nullptr || !value->is_string()) {
        return std::string(fallback);
    }
    // The choice keys must be lower case themselves, as only the stored text is folded before the
    // comparison.
    const std::string key = ascii_lower(trim_white_space(value->get_ref<const std::string&>()));
    for (const auto& choice : choices) {
        if (key == choice.key) {
            // The normalized text is returned, not the stored one: for a choice "left", a stored "
            // LEFT " becomes "left", and the next save writes that spelling.
            return key;
        }
    }
    return std::string(fallback);
}

// Unlike read_choice, this compares the text exactly. A preset key with a space around it or in
// another case matches nothing and gives DEFAULT_CLARITY.
std::string read_clarity(const Json* value) {
    if (value != nullptr && value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        for (const auto& preset : CLARITY_PRESETS) {
            if (text == preset.key) {
                return text;
            }
        }
    }
    return std::string(DEFAULT_CLARITY);
}

// The order of the rows is the key order of the saved file, so moving a row changes the file's
// layout. A new setting needs a row here to be loaded and saved.
std::vector<SettingRow> build_table() {
    return {
        {"version",
         [](const Json* v, const Json&, AppSettings& s) {
             // A missing version leaves the member as it was. A present one that cannot be
             // converted makes read_version_value throw, which ends the reading of the whole
             // record.
             if (v != nullptr) {
                 s.version = read_version_value(*v);
             }
         },
         [](const AppSettings& s) { return Json(s.version); }},
        {"clarity", [](const Json* v, const Json&, AppSettings& s) { s.clarity = read_clarity(v); },
         [](const AppSettings& s) { return Json(s.clarity); }},
        flag_row<SMOOTH_PIXMAP, &AppSettings::smooth_pixmap>(),
        flag_row<CENTER_VIEW_ON_TABLE_SELECT, &AppSettings::center_view_on_table_select>(),
        // Older files spelled it "start_fullscreen".
        {START_MAXIMIZED.key,
         [](const Json* v, const Json& object, AppSettings& s) {
             // The older key is consulted only when the current one is missing; a null under the
             // current key still wins and reads as false. Since the writer emits the current key
             // alone, the older spelling is gone after the next save.
             if (v == nullptr) {
                 const auto old = object.find("start_fullscreen");
                 // The pointer refers into `object`, which outlives its single use below.
                 v = old == object.end() ? nullptr : &*old;
             }
             s.start_maximized = v == nullptr ? START_MAXIMIZED.fallback : truth_value(*v);
         },
         [](const AppSettings& s) { return Json(s.start_maximized); }},
        {RECOGNITION_CHARSET.key,
         [](const Json* v, const Json&, AppSettings& s) {
             // Without the key the member keeps the value it had before the read, so the default
             // is the one AppSettings was built with.
             if (v != nullptr) {
                 s.recognition_charset = store_recognition_charset(*v);
             }
         },
         [](const AppSettings& s) { return Json(s.recognition_charset); }},
        text_row<FILTER_TEXT_PATTERNS, &AppSettings::filter_text_patterns>(),
        {FILTER_TEXT_EXACT_PATTERNS.key,
         [](const Json* v, const Json&, AppSettings& s) {
             if (v != nullptr) {
                 s.filter_text_exact_patterns = store_filter_text_exact_patterns(*v);
             }
         },
         [](const AppSettings& s) { return Json(s.filter_text_exact_patterns); }},
        int_row<TABLE_PANEL_WIDTH, &AppSettings::table_panel_width>(),
        number_row<SELECTION_EXPAND_PERCENT, &AppSettings::selection_expand_percent>(),
        flag_row<PREVENT_DUPLICATE_RECOGNITION, &AppSettings::prevent_duplicate_recognition>(),
        number_row<PREVENT_DUPLICATE_OVERLAP_PERCENT, &AppSettings::prevent_duplicate_overlap_percent>(),
        flag_row<ALT_BYPASS_RECOGNITION_FILTERS, &AppSettings::alt_bypass_recognition_filters>(),
        flag_row<SHRINK_BBOX_AFTER_RECOGNITION, &AppSettings::shrink_bbox_after_recognition>(),
        number_row<SHRINK_BBOX_MARGIN_FONT_RATIO, &AppSettings::shrink_bbox_margin_font_ratio>(),
        int_row<TABLE_PADDING_ROWS, &AppSettings::table_padding_rows>(),
        {"export_cell_map",
         [](const Json* v, const Json&, AppSettings& s) {
             if (v != nullptr) {
                 s.export_cell_map = normalize_export_cell_map(*v);
             }
         },
         [](const AppSettings& s) {
             Json cell_map = Json::array();
             // Slots are written in their stored order, one object per slot, and an empty map
             // gives an empty array.
             for (const auto& slot : s.export_cell_map) {
                 Json stored = Json::object();
                 for (const auto& column : EXPORT_SLOT_COLUMNS) {
                     const std::string& value = slot.*column.member;
                     // Ordinary columns are written even when empty, so their keys are present in
                     // each slot. Inspection columns appear only when filled, which leaves slots
                     // that don't use them without the extra keys.
                     if (!column.inspection || !value.empty()) {
                         stored[std::string(column.key)] = value;
                     }
                 }
                 cell_map.push_back(std::move(stored));
             }
             return cell_map;
         }},
        flag_row<SYMBOL_MATCH_ENABLED, &AppSettings::symbol_match_enabled>(),
        number_row<SYMBOL_NO_TEXT_HEIGHT_RATIO, &AppSettings::symbol_no_text_height_ratio>(),
        number_row<SYMBOL_MATCH_TOLERANCE_PERCENT, &AppSettings::symbol_match_tolerance_percent>(),
        flag_row<ISOLATION_CELL_ENABLED, &AppSettings::isolation_cell_enabled>(),
        text_row<ISOLATION_CELL_CHAR, &AppSettings::isolation_cell_char>(),
        number_row<ISOLATION_CELL_CONNECTION_PERCENT, &AppSettings::isolation_cell_connection_percent>(),
        number_row<CLUSTER_X_EXPAND_HEIGHT_PERCENT, &AppSettings::cluster_x_expand_height_percent>(),
        int_row<MAX_RECOGNITION_LINE_COUNT, &AppSettings::max_recognition_line_count>(),
        number_row<SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT,
                   &AppSettings::symbol_text_height_deviation_percent>(),
        number_row<CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT,
                   &AppSettings::cell_divider_height_deviation_percent>(),
        text_row<IGNORE_LARGE_SYMBOL_CHARS, &AppSettings::ignore_large_symbol_chars>(),
        number_row<IGNORE_LARGE_SYMBOL_RATIO_PERCENT, &AppSettings::ignore_large_symbol_ratio_percent>(),
        {"editor_page_click",
         [](const Json* v, const Json&, AppSettings& s) {
             // The fallback is passed in because read_choice returns it unchecked; it has to be
             // one of the label keys for the result to be a valid choice.
             s.editor_page_click = read_choice(v, EDITOR_PAGE_CLICK_LABELS, DEFAULT_EDITOR_PAGE_CLICK);
         },
         [](const AppSettings& s) { return Json(s.editor_page_click); }},
        {"editor_float_side",
         [](const Json* v, const Json&, AppSettings& s) {
             s.editor_float_side = read_choice(v, FLOAT_EDITOR_SIDE_LABELS, DEFAULT_FLOAT_EDITOR_SIDE);
         },
         [](const AppSettings& s) { return Json(s.editor_float_side); }},
        flag_row<INSPECTION_COLUMNS, &AppSettings::inspection_columns>(),
        flag_row<KEEP_DRAWINGS_UNMODIFIED, &AppSettings::keep_drawings_unmodified>(),
        // Settings without a key of their own (such as the reading mode) live here.
        {"extra",
         [](const Json* v, const Json&, AppSettings& s) {
             if (v == nullptr) {
                 return;
             }
             // An object is copied whole, including keys this code does not know, so they survive
             // a load and save. Of the other kinds, the false ones (null, false, 0, "", []) are
             // ignored and leave `extra` unchanged, while a true one such as 5 or [1] throws.
             if (v->is_object()) {
                 s.extra = *v;
             } else if (truth_value(*v)) {
                 throw SettingsFormatError("settings member extra is not an object");
             }
         },
         [](const AppSettings& s) { return s.extra.is_object() ? s.extra : Json::object(); }},
    };
}

} // namespace

const std::vector<SettingRow>& settings_table() {
    // Built on the first call and once only, as the language makes the initialization of a local
    // static thread-safe. The returned reference stays valid until the program ends.
    static const std::vector<SettingRow> table = build_table();
    return table;
}

} // namespace kestrona
