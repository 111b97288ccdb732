// AppSettings: the record's dictionary form and its loading rules.
#include "core/settings/app_settings.h"

#include "core/settings/settings_values.h"
#include "core/settings/unicode_text.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;
using namespace settings_values;

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A text setting kept as read; another kind of value takes the default.
std::string read_plain_text(const Json* value, std::string_view fallback) {
    if (value != nullptr && value->is_string()) {
        return value->get<std::string>();
    }
    return std::string(fallback);
}

// A choice setting: trimmed and lower-cased, then tested against the choices.
template <size_t N>
std::string read_choice(const Json* value, const std::array<ChoiceLabel, N>& choices, std::string_view fallback) {
    if (value == nullptr || !value->is_string()) {
        return std::string(fallback);
    }
    const std::string key = ascii_lower(trim_white_space(value->get_ref<const std::string&>()));
    for (const auto& choice : choices) {
        if (key == choice.key) {
            return key;
        }
    }
    return std::string(fallback);
}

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

// A cell reference member of a stored slot, as text; absent or empty gives "".
std::string slot_member_text(const Json& slot, const char* key) {
    const Json* value = member(slot, key);
    if (value == nullptr || value->is_null()) {
        return {};
    }
    if (value->is_string()) {
        return std::string(trim_white_space(value->get_ref<const std::string&>()));
    }
    return std::string(trim_white_space(value->dump()));
}

} // namespace

const ExportCellMap& default_export_cell_map() {
    static const ExportCellMap map{{"D2", ""}, {"D4", "B4"}, {"", ""}, {"", ""}, {"", ""}};
    return map;
}

ExportCellMap normalize_export_cell_map(const Json& value) {
    if (!value.is_array()) {
        return default_export_cell_map();
    }
    ExportCellMap map(EXPORT_SLOT_COUNT);
    for (size_t i = 0; i < map.size() && i < value.size(); ++i) {
        const Json& slot = value[i];
        if (slot.is_object()) {
            map[i] = ExportCellSlot{slot_member_text(slot, "text"), slot_member_text(slot, "zone")};
        }
    }
    return map;
}

Json AppSettings::to_dict() const {
    Json cell_map = Json::array();
    for (const auto& slot : export_cell_map) {
        cell_map.push_back(Json{{"text", slot.text}, {"zone", slot.zone}});
    }
    Json out = Json::object();
    out["version"] = version;
    out["clarity"] = clarity;
    out["smooth_pixmap"] = smooth_pixmap;
    out["center_view_on_table_select"] = center_view_on_table_select;
    out["start_maximized"] = start_maximized;
    out["recognition_charset"] = recognition_charset;
    out["filter_text_patterns"] = filter_text_patterns;
    out["filter_text_exact_patterns"] = filter_text_exact_patterns;
    out["table_panel_width"] = table_panel_width;
    out["selection_expand_percent"] = selection_expand_percent;
    out["prevent_duplicate_recognition"] = prevent_duplicate_recognition;
    out["prevent_duplicate_overlap_percent"] = prevent_duplicate_overlap_percent;
    out["alt_bypass_recognition_filters"] = alt_bypass_recognition_filters;
    out["shrink_bbox_after_recognition"] = shrink_bbox_after_recognition;
    out["shrink_bbox_margin_font_ratio"] = shrink_bbox_margin_font_ratio;
    out["table_padding_rows"] = table_padding_rows;
    out["export_cell_map"] = std::move(cell_map);
    out["symbol_match_enabled"] = symbol_match_enabled;
    out["symbol_no_text_height_ratio"] = symbol_no_text_height_ratio;
    out["symbol_match_tolerance_percent"] = symbol_match_tolerance_percent;
    out["isolation_cell_enabled"] = isolation_cell_enabled;
    out["isolation_cell_char"] = isolation_cell_char;
    out["isolation_cell_connection_percent"] = isolation_cell_connection_percent;
    out["cluster_x_expand_height_percent"] = cluster_x_expand_height_percent;
    out["max_recognition_line_count"] = max_recognition_line_count;
    out["symbol_text_height_deviation_percent"] = symbol_text_height_deviation_percent;
    out["cell_divider_height_deviation_percent"] = cell_divider_height_deviation_percent;
    out["ignore_large_symbol_chars"] = ignore_large_symbol_chars;
    out["ignore_large_symbol_ratio_percent"] = ignore_large_symbol_ratio_percent;
    out["editor_page_click"] = editor_page_click;
    out["editor_float_side"] = editor_float_side;
    out["extra"] = extra.is_object() ? extra : Json::object();
    return out;
}

AppSettings AppSettings::from_dict(const Json& object) {
    if (!object.is_object()) {
        throw SettingsFormatError("settings are not a JSON object");
    }
    AppSettings s;
    // The value of a key, or nullptr for a missing key (which keeps its default).
    auto get = [&](const char* key) -> const Json* { return member(object, key); };
    auto truth = [&](const char* key, bool fallback) {
        const Json* v = get(key);
        return v == nullptr ? fallback : truth_value(*v);
    };
    auto int_key = [&](const char* key, int fallback, int low, int high) {
        const Json* v = get(key);
        return v == nullptr ? fallback : clamp_int(*v, low, high);
    };
    auto float_key = [&](const char* key, double fallback, double low, double high) {
        const Json* v = get(key);
        return v == nullptr ? fallback : clamp_float(*v, low, high);
    };

    if (const Json* v = get("version")) {
        s.version = read_version_value(*v);
    }
    s.clarity = read_clarity(get("clarity"));
    s.smooth_pixmap = truth("smooth_pixmap", true);
    s.center_view_on_table_select = truth("center_view_on_table_select", true);
    if (get("start_maximized") != nullptr) {
        s.start_maximized = truth("start_maximized", false);
    } else {
        s.start_maximized = truth("start_fullscreen", false);
    }
    if (const Json* v = get("recognition_charset")) {
        s.recognition_charset = store_recognition_charset(*v);
    }
    s.filter_text_patterns = read_plain_text(get("filter_text_patterns"), DEFAULT_FILTER_TEXT_PATTERNS);
    if (const Json* v = get("filter_text_exact_patterns")) {
        s.filter_text_exact_patterns = store_filter_text_exact_patterns(*v);
    }
    s.table_panel_width =
        int_key("table_panel_width", DEFAULT_TABLE_PANEL_WIDTH, TABLE_PANEL_MIN_WIDTH, TABLE_PANEL_MAX_WIDTH);
    s.selection_expand_percent = float_key("selection_expand_percent", DEFAULT_SELECTION_EXPAND_PERCENT,
                                           MIN_SELECTION_EXPAND_PERCENT, MAX_SELECTION_EXPAND_PERCENT);
    s.prevent_duplicate_recognition = truth("prevent_duplicate_recognition", DEFAULT_PREVENT_DUPLICATE_RECOGNITION);
    s.prevent_duplicate_overlap_percent =
        float_key("prevent_duplicate_overlap_percent", DEFAULT_PREVENT_DUPLICATE_OVERLAP_PERCENT,
                  MIN_PREVENT_DUPLICATE_OVERLAP_PERCENT, MAX_PREVENT_DUPLICATE_OVERLAP_PERCENT);
    s.alt_bypass_recognition_filters =
        truth("alt_bypass_recognition_filters", DEFAULT_ALT_BYPASS_RECOGNITION_FILTERS);
    s.shrink_bbox_after_recognition = truth("shrink_bbox_after_recognition", DEFAULT_SHRINK_BBOX_AFTER_RECOGNITION);
    s.shrink_bbox_margin_font_ratio =
        float_key("shrink_bbox_margin_font_ratio", DEFAULT_SHRINK_BBOX_MARGIN_FONT_RATIO,
                  MIN_SHRINK_BBOX_MARGIN_FONT_RATIO, MAX_SHRINK_BBOX_MARGIN_FONT_RATIO);
    s.table_padding_rows =
        int_key("table_padding_rows", DEFAULT_TABLE_PADDING_ROWS, MIN_TABLE_PADDING_ROWS, MAX_TABLE_PADDING_ROWS);
    if (const Json* v = get("export_cell_map")) {
        s.export_cell_map = normalize_export_cell_map(*v);
    }
    s.symbol_match_enabled = truth("symbol_match_enabled", true);
    s.symbol_no_text_height_ratio =
        float_key("symbol_no_text_height_ratio", DEFAULT_SYMBOL_NO_TEXT_HEIGHT_RATIO, MIN_SYMBOL_NO_TEXT_HEIGHT_RATIO,
                  MAX_SYMBOL_NO_TEXT_HEIGHT_RATIO);
    s.symbol_match_tolerance_percent =
        float_key("symbol_match_tolerance_percent", DEFAULT_SYMBOL_MATCH_TOLERANCE_PERCENT,
                  MIN_SYMBOL_MATCH_TOLERANCE_PERCENT, MAX_SYMBOL_MATCH_TOLERANCE_PERCENT);
    s.isolation_cell_enabled = truth("isolation_cell_enabled", DEFAULT_ISOLATION_CELL_ENABLED);
    s.isolation_cell_char = read_plain_text(get("isolation_cell_char"), DEFAULT_ISOLATION_CELL_CHAR);
    s.isolation_cell_connection_percent =
        float_key("isolation_cell_connection_percent", DEFAULT_ISOLATION_CELL_CONNECTION_PERCENT,
                  MIN_ISOLATION_CELL_CONNECTION_PERCENT, MAX_ISOLATION_CELL_CONNECTION_PERCENT);
    s.cluster_x_expand_height_percent =
        float_key("cluster_x_expand_height_percent", DEFAULT_CLUSTER_X_EXPAND_HEIGHT_PERCENT,
                  MIN_CLUSTER_X_EXPAND_HEIGHT_PERCENT, MAX_CLUSTER_X_EXPAND_HEIGHT_PERCENT);
    s.max_recognition_line_count =
        int_key("max_recognition_line_count", DEFAULT_MAX_RECOGNITION_LINE_COUNT, MIN_MAX_RECOGNITION_LINE_COUNT,
                MAX_MAX_RECOGNITION_LINE_COUNT);
    s.symbol_text_height_deviation_percent =
        float_key("symbol_text_height_deviation_percent", DEFAULT_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT,
                  MIN_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT, MAX_SYMBOL_TEXT_HEIGHT_DEVIATION_PERCENT);
    s.cell_divider_height_deviation_percent =
        float_key("cell_divider_height_deviation_percent", DEFAULT_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT,
                  MIN_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT, MAX_CELL_DIVIDER_HEIGHT_DEVIATION_PERCENT);
    s.ignore_large_symbol_chars =
        read_plain_text(get("ignore_large_symbol_chars"), DEFAULT_IGNORE_LARGE_SYMBOL_CHARS);
    s.ignore_large_symbol_ratio_percent =
        float_key("ignore_large_symbol_ratio_percent", DEFAULT_IGNORE_LARGE_SYMBOL_RATIO_PERCENT,
                  MIN_IGNORE_LARGE_SYMBOL_RATIO_PERCENT, MAX_IGNORE_LARGE_SYMBOL_RATIO_PERCENT);
    s.editor_page_click = read_choice(get("editor_page_click"), EDITOR_PAGE_CLICK_LABELS, DEFAULT_EDITOR_PAGE_CLICK);
    s.editor_float_side = read_choice(get("editor_float_side"), FLOAT_EDITOR_SIDE_LABELS, DEFAULT_FLOAT_EDITOR_SIDE);
    if (const Json* v = get("extra")) {
        if (v->is_object()) {
            s.extra = *v;
        } else if (truth_value(*v)) {
            throw SettingsFormatError("settings member extra is not an object");
        }
    }
    return s;
}

std::string AppSettings::clarity_label() const {
    for (const auto& label : CLARITY_LABELS) {
        if (clarity == label.key) {
            return std::string(label.label);
        }
    }
    return clarity;
}

RenderLimits AppSettings::render_limits() const {
    const ClarityPreset* chosen = &CLARITY_PRESETS.back(); // "ultra"
    for (const auto& preset : CLARITY_PRESETS) {
        if (preset.key == clarity) {
            chosen = &preset;
        }
    }
    return RenderLimits{chosen->min_render_scale, chosen->max_render_scale, chosen->max_render_megapixels};
}

std::string AppSettings::recognition_charset_for_match() const {
    return kestrona::recognition_charset_for_match(recognition_charset);
}

// ---- Text normalisations ------------------------------------------------------------

namespace {

std::string without_line_feeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string store_recognition_charset(std::string_view value) {
    std::string unified = unify_line_breaks(value);
    if (trim_white_space(without_line_feeds(unified)).empty()) {
        return std::string(DEFAULT_RECOGNITION_CHARSET);
    }
    return unified;
}

std::string store_recognition_charset(const Json& value) {
    if (value.is_null()) {
        return store_recognition_charset(std::string_view());
    }
    if (!value.is_string()) {
        return std::string(DEFAULT_RECOGNITION_CHARSET);
    }
    return store_recognition_charset(std::string_view(value.get_ref<const std::string&>()));
}

std::string recognition_charset_for_match(std::string_view value) {
    const std::string flat = without_line_feeds(unify_line_breaks(value));
    const std::string_view trimmed = trim_white_space(flat);
    if (trimmed.empty()) {
        return std::string(DEFAULT_RECOGNITION_CHARSET);
    }
    return std::string(trimmed);
}

std::string store_filter_text_exact_patterns(std::string_view value) { return unify_line_breaks(value); }

std::string store_filter_text_exact_patterns(const Json& value) {
    if (!value.is_string()) {
        return {};
    }
    return store_filter_text_exact_patterns(std::string_view(value.get_ref<const std::string&>()));
}

std::string filter_text_exact_patterns_for_edit(std::string_view value) {
    const std::string unified = unify_line_breaks(value);
    if (unified.find('\n') != std::string::npos) {
        return unified;
    }
    if (is_blank(unified)) {
        return {};
    }
    static constexpr std::string_view FULL_WIDTH_SEMICOLON = "；";
    std::string text;
    for (size_t pos = 0; pos < unified.size();) {
        if (unified.compare(pos, FULL_WIDTH_SEMICOLON.size(), FULL_WIDTH_SEMICOLON) == 0) {
            text.push_back(';');
            pos += FULL_WIDTH_SEMICOLON.size();
        } else {
            text.push_back(unified[pos++]);
        }
    }
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view part = trim_white_space(std::string_view(text).substr(start, end - start));
        if (!part.empty()) {
            if (!out.empty()) {
                out.push_back('\n');
            }
            out.append(part);
        }
        start = end + 1;
    }
    return out;
}

} // namespace kestrona
