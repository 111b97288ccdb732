// AppSettings loading rules: each member's conversion, clamping and fallback, the
// whole-file fallbacks, and the two text normalisations.
#include <gtest/gtest.h>

#include <string>

#include "core/settings/app_settings.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_table.h"
#include "core/settings/settings_values.h"

namespace kestrona {
namespace {

using Json = nlohmann::ordered_json;

// Pins how JSON text becomes an AppSettings record and how that record is written back. The member
// cases run through settings_from_text and then to_dict, so each rule is judged by the value that
// would be stored. The whole-file tests compare complete records with a default one, which
// separates faults that cost one member from faults that cost the whole file. The record and table
// tests skip text parsing and use from_dict, to_dict and the rows of settings_table directly. The
// closing tests call the text and number helpers on their own. Tests share only constant data, so
// they can run in any order.
struct MemberCase {
    const char* name;     // what the case is about (and the fault it would catch)
    const char* file;     // the whole settings file text
    const char* key;      // the member checked in to_dict of the loaded record
    const char* expected; // that member as JSON text (5.0 and 5 are different)
};

// Holds no state of its own. Being parameterised gives every case its own test result, so one
// failing rule does not hide the ones after it.
class MemberRules : public ::testing::TestWithParam<MemberCase> {};

// Loads the case's file text, writes the record out again and looks at one member. The lookup uses
// at(), which throws for an absent key, so a misspelt key in a case fails instead of comparing
// against null.
TEST_P(MemberRules, LoadsAsTheRuleSays) {
    const MemberCase& c = GetParam();
    const AppSettings loaded = settings_from_text(c.file);
    // Compares dumped text because the JSON library's own equality treats 5 and 5.0 as the same
    // number, which would hide an integer member stored as a float. Parsing the expected text
    // first removes differences in blanks, and the ordered JSON type keeps key order, so the order
    // of keys inside "extra" is checked as well.
    EXPECT_EQ(loaded.to_dict().at(c.key).dump(), Json::parse(c.expected).dump()) << c.name << ": " << c.file;
}

// A number that is present but unusable takes the low bound, not the default: "abc" for a width of
// 140 to 500 gives 140. Floats are cut toward zero before clamping, so -2.9 becomes -2 and then 1.
// A float such as 1e300 has to be limited before it is converted, since converting an out-of-range
// double to an integer is undefined in C++. An integer literal beyond 64 bits is read by the JSON
// library as a float and takes that same route, while a huge integer in quotes goes through text
// parsing.
const MemberCase MEMBER_CASES[] = {
    // Integer clamp.
    {"int above range clamps", R"({"table_panel_width": 900})", "table_panel_width", "500"},
    {"non-numeric text becomes the low bound", R"({"table_panel_width": "abc"})", "table_panel_width", "140"},
    {"integer text with blanks parses", R"({"table_panel_width": " 300 "})", "table_panel_width", "300"},
    {"decimal text is no integer", R"({"table_panel_width": "2.9"})", "table_panel_width", "140"},
    {"float cut toward zero", R"({"table_panel_width": 250.7})", "table_panel_width", "250"},
    {"null becomes the low bound", R"({"table_panel_width": null})", "table_panel_width", "140"},
    {"array becomes the low bound", R"({"table_panel_width": [300]})", "table_panel_width", "140"},
    {"huge float clamps high without overflow", R"({"table_panel_width": 1e300})", "table_panel_width",
     "500"},
    {"huge negative float clamps low", R"({"table_panel_width": -1e300})", "table_panel_width", "140"},
    {"integer beyond 64 bits clamps high", R"({"table_panel_width": 99999999999999999999999})",
     "table_panel_width", "500"},
    {"huge integer text saturates", R"({"table_panel_width": "-99999999999999999999999"})",
     "table_panel_width", "140"},
    {"padding rows 0 clamps to 1", R"({"table_padding_rows": 0})", "table_padding_rows", "1"},
    {"padding rows 2.9 cuts to 2", R"({"table_padding_rows": 2.9})", "table_padding_rows", "2"},
    {"negative float cuts toward zero then clamps", R"({"table_padding_rows": -2.9})", "table_padding_rows",
     "1"},
    {"signed integer text", R"({"table_padding_rows": "+4"})", "table_padding_rows", "4"},
    {"true counts as 1", R"({"table_padding_rows": true})", "table_padding_rows", "1"},
    {"true counts as 1 within range", R"({"max_recognition_line_count": true})", "max_recognition_line_count",
     "1"},
    {"zero line limit allowed", R"({"max_recognition_line_count": 0})", "max_recognition_line_count", "0"},
    {"line limit text clamps high", R"({"max_recognition_line_count": "12345"})",
     "max_recognition_line_count", "10000"},
    {"full-width digits are no integer text", R"({"max_recognition_line_count": "１２"})",
     "max_recognition_line_count", "0"},
    // Float clamp.
    {"negative expand clamps to 0.0", R"({"selection_expand_percent": -3})", "selection_expand_percent",
     "0.0"},
    {"integer becomes float", R"({"selection_expand_percent": 7})", "selection_expand_percent", "7.0"},
    {"decimal text parses", R"({"selection_expand_percent": "12.5"})", "selection_expand_percent", "12.5"},
    {"leading-point text with blanks", R"({"selection_expand_percent": " .5 "})", "selection_expand_percent",
     "0.5"},
    {"exponent text", R"({"selection_expand_percent": "1e1"})", "selection_expand_percent", "10.0"},
    {"trailing point text", R"({"selection_expand_percent": "6."})", "selection_expand_percent", "6.0"},
    {"nan text is not a number", R"({"selection_expand_percent": "nan"})", "selection_expand_percent", "0.0"},
    {"inf text is not a number", R"({"selection_expand_percent": "inf"})", "selection_expand_percent", "0.0"},
    {"comma decimal is not a number", R"({"selection_expand_percent": "5,5"})", "selection_expand_percent",
     "0.0"},
    {"overflowing text is infinity, clamps high", R"({"selection_expand_percent": "1e999"})",
     "selection_expand_percent", "100.0"},
    {"underflowing text is zero", R"({"selection_expand_percent": "1e-999"})", "selection_expand_percent",
     "0.0"},
    {"true counts as 1.0", R"({"selection_expand_percent": true})", "selection_expand_percent", "1.0"},
    {"null becomes the low bound", R"({"selection_expand_percent": null})", "selection_expand_percent",
     "0.0"},
    {"overlap below range clamps", R"({"prevent_duplicate_overlap_percent": 10})",
     "prevent_duplicate_overlap_percent", "50.0"},
    {"unnamed ratio bound", R"({"symbol_no_text_height_ratio": 0})", "symbol_no_text_height_ratio", "0.05"},
    {"false counts as 0.0 then clamps", R"({"ignore_large_symbol_ratio_percent": false})",
     "ignore_large_symbol_ratio_percent", "50.0"},
    {"small float kept exactly", R"({"shrink_bbox_margin_font_ratio": 1e-06})",
     "shrink_bbox_margin_font_ratio", "1e-06"},
    // Choices.
    {"clarity is case-sensitive", R"({"clarity": "Ultra"})", "clarity", R"("ultra")"},
    {"clarity preset kept", R"({"clarity": "high"})", "clarity", R"("high")"},
    {"clarity is not trimmed", R"({"clarity": " high"})", "clarity", R"("ultra")"},
    {"clarity of another kind", R"({"clarity": 5})", "clarity", R"("ultra")"},
    {"page click trimmed and lower-cased", R"({"editor_page_click": "  CANCEL "})", "editor_page_click",
     R"("cancel")"},
    {"page click trims ideographic space and NBSP", "{\"editor_page_click\": \"\u3000cancel\u00a0\"}",
     "editor_page_click", R"("cancel")"},
    {"page click of another kind", R"({"editor_page_click": 1})", "editor_page_click", R"("confirm")"},
    {"unknown side becomes right", R"({"editor_float_side": "top"})", "editor_float_side", R"("right")"},
    {"side lower-cased", R"({"editor_float_side": "Left"})", "editor_float_side", R"("left")"},
    // Truth values.
    {"text false counts as true", R"({"smooth_pixmap": "false"})", "smooth_pixmap", "true"},
    {"zero is false", R"({"smooth_pixmap": 0})", "smooth_pixmap", "false"},
    {"zero float is false", R"({"smooth_pixmap": 0.0})", "smooth_pixmap", "false"},
    {"empty text is false", R"({"smooth_pixmap": ""})", "smooth_pixmap", "false"},
    {"empty array is false", R"({"smooth_pixmap": []})", "smooth_pixmap", "false"},
    {"empty object is false", R"({"smooth_pixmap": {}})", "smooth_pixmap", "false"},
    {"null is false", R"({"smooth_pixmap": null})", "smooth_pixmap", "false"},
    {"non-empty array is true", R"({"symbol_match_enabled": [0]})", "symbol_match_enabled", "true"},
    {"missing key keeps its default", R"({})", "center_view_on_table_select", "true"},
    {"older fullscreen key read when maximized is absent", R"({"start_fullscreen": true})", "start_maximized",
     "true"},
    {"maximized key wins over the older key", R"({"start_maximized": false, "start_fullscreen": true})",
     "start_maximized", "false"},
    // Version.
    {"old version kept as read", R"({"version": 7})", "version", "7"},
    {"newer version kept as read", R"({"version": 25})", "version", "25"},
    {"version text parses", R"({"version": " 8 "})", "version", "8"},
    {"version float cut", R"({"version": 7.9})", "version", "7"},
    // Texts.
    {"charset of only blanks and breaks gives default", R"({"recognition_charset": " \n \r\n "})",
     "recognition_charset", R"("0123456789.ABCDEFGHIJKLMRWQX\ngd×±φ°'+-,d※()＇:\n小径清根保持尖角处")"},
    {"charset line breaks unified and kept", R"({"recognition_charset": "12\r\n34\r5"})",
     "recognition_charset", R"("12\n34\n5")"},
    {"charset of another kind gives default", R"({"recognition_charset": 12})", "recognition_charset",
     R"("0123456789.ABCDEFGHIJKLMRWQX\ngd×±φ°'+-,d※()＇:\n小径清根保持尖角处")"},
    {"charset null gives default", R"({"recognition_charset": null})", "recognition_charset",
     R"("0123456789.ABCDEFGHIJKLMRWQX\ngd×±φ°'+-,d※()＇:\n小径清根保持尖角处")"},
    {"exact patterns of another kind give empty", R"({"filter_text_exact_patterns": 5})",
     "filter_text_exact_patterns", R"("")"},
    {"exact patterns line breaks unified", R"({"filter_text_exact_patterns": "a\r\nb\rc"})",
     "filter_text_exact_patterns", R"("a\nb\nc")"},
    {"empty exact patterns allowed", R"({"filter_text_exact_patterns": ""})", "filter_text_exact_patterns",
     R"("")"},
    {"contains-patterns of another kind give default", R"({"filter_text_patterns": 5})",
     "filter_text_patterns", R"("处;:;II")"},
    {"contains-patterns taken as read", R"({"filter_text_patterns": " x ;y"})", "filter_text_patterns",
     R"(" x ;y")"},
    {"divider char null gives default", R"({"isolation_cell_char": null})", "isolation_cell_char", R"("丨")"},
    {"empty large-symbol chars allowed", R"({"ignore_large_symbol_chars": ""})", "ignore_large_symbol_chars",
     R"("")"},
    // Cell map.
    {"cell map not a list gives default", R"({"export_cell_map": "D2"})", "export_cell_map",
     R"([{"text":"D2","zone":""},{"text":"D4","zone":"B4"},{"text":"","zone":""},{"text":"","zone":""},{"text":"","zone":""}])"},
    {"two slots padded to five, texts trimmed",
     R"({"export_cell_map": [{"text": " d3 ", "zone": "B3"}, {}]})", "export_cell_map",
     R"([{"text":"d3","zone":"B3"},{"text":"","zone":""},{"text":"","zone":""},{"text":"","zone":""},{"text":"","zone":""}])"},
    {"non-object element gives an empty slot; values turned into text",
     R"({"export_cell_map": [1, {"text": 5, "zone": null}, {"zone": "C1"}]})", "export_cell_map",
     R"([{"text":"","zone":""},{"text":"5","zone":""},{"text":"","zone":"C1"},{"text":"","zone":""},{"text":"","zone":""}])"},
    {"elements beyond five ignored",
     R"({"export_cell_map": [{"text":"A1"},{"text":"A2"},{"text":"A3"},{"text":"A4"},{"text":"A5"},{"text":"A6"}]})",
     "export_cell_map",
     R"([{"text":"A1","zone":""},{"text":"A2","zone":""},{"text":"A3","zone":""},{"text":"A4","zone":""},{"text":"A5","zone":""}])"},
    {"empty list gives five empty slots", R"({"export_cell_map": []})", "export_cell_map",
     R"([{"text":"","zone":""},{"text":"","zone":""},{"text":"","zone":""},{"text":"","zone":""},{"text":"","zone":""}])"},
    // Extra.
    {"extra object copied in order", R"({"extra": {"b": [1, 2.5], "a": {"x": null}}})", "extra",
     R"({"b": [1, 2.5], "a": {"x": null}})"},
    {"extra counting as false gives an empty object", R"({"extra": 0})", "extra", "{}"},
    {"extra empty text gives an empty object", R"({"extra": ""})", "extra", "{}"},
};

// ValuesIn copies the cases, but their pointers still refer to string literals, which live as long
// as the program. The generated test names end in the case's index, so inserting a case in the
// middle renumbers those after it; the name printed on failure is the stable way to find one.
INSTANTIATE_TEST_SUITE_P(Settings, MemberRules, ::testing::ValuesIn(MEMBER_CASES));

// Files that must load as a record with every default (a fault here would crash or
// keep half-read values).
TEST(SettingsWholeFile, BrokenOrWronglyShapedFilesGiveDefaults) {
    // Several entries hold a valid width of 300 next to the bad part, and that good value must be
    // given up too. Version and extra decide over the whole record: a version that cannot be
    // converted, or an extra that is neither an object nor counts as false, rejects everything.
    // Compare the member cases, where version 7.9 is cut to 7 and an extra of 0 or "" becomes an
    // empty object without harm to the rest.
    const char* const files[] = {
        "",                                                        // empty file
        "   \n",                                                   // only blanks
        "[1, 2]",                                                  // array
        "\"text\"",                                                // a JSON text
        "42",                                                      // a number
        "{",                                                       // broken JSON
        "{\"table_panel_width\": 300,}",                           // trailing comma
        "{\"table_panel_width\": 300, \"clarity\": \"\xff\xfe\"}", // invalid UTF-8
        "{\"table_panel_width\": NaN}",                            // non-standard number
        "{\"table_panel_width\": 300, \"version\": null}",         // version not convertible
        "{\"table_panel_width\": 300, \"version\": \"x\"}",        // version text not numeric
        "{\"table_panel_width\": 300, \"version\": [19]}",         // version of another kind
        "{\"table_panel_width\": 300, \"extra\": \"x\"}",          // extra neither object nor false
        "{\"table_panel_width\": 300, \"extra\": [1]}",            // extra a non-empty array
    };
    for (const char* file : files) {
        // The reference is a freshly built record, not a list of values, so changing a default
        // needs no edit here.
        EXPECT_EQ(settings_from_text(file), AppSettings{}) << file;
    }
}

// The counterpart of the test above: an unusable width costs only the width, and members before
// and after it in the file keep what was read.
TEST(SettingsWholeFile, OneBadValueLeavesTheOthersLoaded) {
    const AppSettings s = settings_from_text(
        R"({"table_panel_width": "wide", "table_padding_rows": 4, "clarity": "standard", "extra": {"k": 1}})");
    // Takes the bound from the constant; the member cases fix its number as 140.
    EXPECT_EQ(s.table_panel_width, TABLE_PANEL_WIDTH.low);
    EXPECT_EQ(s.table_padding_rows, 4);
    EXPECT_EQ(s.clarity, "standard");
    EXPECT_EQ(s.extra, Json::parse(R"({"k": 1})"));
}

// The literal relies on the brace ending the last hex escape. A hex escape swallows every hex
// digit that follows, so text starting with a digit or a letter from a to f would have to be split
// into two literals here.
TEST(SettingsWholeFile, ByteOrderMarkIsSkipped) {
    // Editors on Windows may add one; the JSON reader ignores it rather than
    // dropping every setting.
    EXPECT_EQ(settings_from_text("\xEF\xBB\xBF{\"table_padding_rows\": 4}").table_padding_rows, 4);
}

// Each value set here must already be in the form that loading produces: within its bounds,
// trimmed, lower-cased where the rule says so, with plain \n line breaks. Anything else would be
// changed by from_dict and the records would differ although nothing was lost.
TEST(SettingsRecord, DictRoundTripGivesAnEqualRecord) {
    AppSettings s;
    s.version = 7;
    s.clarity = "high";
    s.start_maximized = true;
    s.recognition_charset = "12\n34";
    s.filter_text_exact_patterns = "";
    // In doubles this sum is 0.30000000000000004, not 0.3, so rounding anywhere on the way out or
    // back makes the records unequal.
    s.selection_expand_percent = 0.1 + 0.2;
    s.shrink_bbox_margin_font_ratio = 1e-06;
    s.table_padding_rows = 5;
    // Loading gives five slots, so five are set. Empty slots stand between filled ones to show
    // that a slot keeps its position and is not dropped or moved up.
    s.export_cell_map = {{"A1", "B1"}, {}, {"C9", ""}, {}, {"", "Z100"}};
    s.isolation_cell_char = "|";
    s.editor_page_click = "cancel";
    s.editor_float_side = "left";
    s.inspection_columns = true;
    // Slot 1 has neither text nor zone, so its nominal anchor must be stored and read without
    // depending on those two.
    s.export_cell_map[1].nominal = "H4";
    s.export_cell_map[4].verdict = "F8";
    // The content of extra is not interpreted, so nested arrays and objects, non-ASCII text and
    // floats must all come back unchanged.
    s.extra = Json::parse(R"({"z": [1, "二", {"q": false}], "a": 1.5})");
    EXPECT_EQ(AppSettings::from_dict(s.to_dict()), s);
    // Also shows that the defaults obey the loading rules themselves; a default outside its bounds
    // would be clamped and come back different.
    EXPECT_EQ(AppSettings::from_dict(AppSettings{}.to_dict()), AppSettings{});
}

// Catches: inspection anchors written into every slot (a settings file that older
// versions would see changed), or filled ones lost.
TEST(SettingsRecord, CellMapStoresInspectionAnchorsOnlyWhenFilled) {
    AppSettings s;
    // Compares whole slots, so an anchor key written with an empty value would already make them
    // unequal.
    EXPECT_EQ(
        s.to_dict()["export_cell_map"],
        Json::parse(R"([{"text": "D2", "zone": ""}, {"text": "D4", "zone": "B4"}, {"text": "", "zone": ""},
                              {"text": "", "zone": ""}, {"text": "", "zone": ""}])"));
    s.export_cell_map[1].upper = "I4";
    s.export_cell_map[1].measured = "E4";
    // Only the two anchors just filled are added; the others stay absent instead of appearing as
    // empty text.
    EXPECT_EQ(s.to_dict()["export_cell_map"][1],
              Json::parse(R"({"text": "D4", "zone": "B4", "upper": "I4", "measured": "E4"})"));
    // Anchors follow the same conversion as text and zone: " j2 " is trimmed to "j2" and the
    // number 7 becomes the text "7".
    const AppSettings read = AppSettings::from_dict(
        Json::parse(R"({"export_cell_map": [{"text": "D2", "lower": " j2 ", "verdict": 7}, {}]})"));
    EXPECT_EQ(read.export_cell_map[0].lower, "j2");
    EXPECT_EQ(read.export_cell_map[0].verdict, "7");
    EXPECT_EQ(read.export_cell_map[1], ExportCellSlot{});
    // Filled anchors do not switch the inspection columns on; that is a separate member, and its
    // key is absent here.
    EXPECT_FALSE(read.inspection_columns);
}

// Catches: a key written twice or out of the file's order, a row whose missing key
// does not give the record's default, a numeric row that ignores its bounds.
TEST(SettingsTable, OneRowPerKeyInFileOrderWithDefaultsAndBounds) {
    // Kept in a named variable because items() only refers to the object it is called on. Looping
    // over the items of a temporary would leave that reference dangling.
    const Json defaults = AppSettings{}.to_dict();
    // Must stop the test on failure: the loop below steps through the table once per default key,
    // so a shorter table would be read past its end.
    ASSERT_EQ(defaults.size(), settings_table().size());
    size_t i = 0;
    for (const auto& [key, value] : defaults.items()) {
        // Compares position by position, which checks the order. Together with the equal sizes it
        // proves one row per key, because a JSON object holds a key only once.
        EXPECT_EQ(key, settings_table()[i++].key);
    }
    for (const SettingRow& row : settings_table()) {
        AppSettings read;
        // The null pointer stands for a missing key, and the empty object for the file around it,
        // so no other key can supply the value, as start_fullscreen does for start_maximized.
        row.read(nullptr, Json::object(), read);
        EXPECT_EQ(row.write(read), defaults[std::string(row.key)]) << row.key;
    }
    // Bounds are held as double so that integer and float members can share one loop.
    struct Case {
        std::string_view key;
        double low, high;
    };
    // Two integer members and two float members, with bounds taken from the constants, so this
    // checks that each row applies its own constant and not what the numbers are.
    const Case cases[] = {
        {TABLE_PANEL_WIDTH.key, TABLE_PANEL_WIDTH.low, TABLE_PANEL_WIDTH.high},
        {SELECTION_EXPAND_PERCENT.key, SELECTION_EXPAND_PERCENT.low, SELECTION_EXPAND_PERCENT.high},
        {MAX_RECOGNITION_LINE_COUNT.key, MAX_RECOGNITION_LINE_COUNT.low, MAX_RECOGNITION_LINE_COUNT.high},
        {IGNORE_LARGE_SYMBOL_RATIO_PERCENT.key, IGNORE_LARGE_SYMBOL_RATIO_PERCENT.low,
         IGNORE_LARGE_SYMBOL_RATIO_PERCENT.high},
    };
    for (const Case& c : cases) {
        const std::string key(c.key);
        // A braced pair that starts with a string becomes a JSON object. For the width this is 500
        // + 1000 = 1500, which must come back as 500. The value is a float even for integer
        // members, and get<double> reads the result of either kind.
        EXPECT_EQ(AppSettings::from_dict(Json{{key, c.high + 1000}}).to_dict()[key].get<double>(), c.high)
            << key;
        // The same from below: 140 - 1000 = -860 must come back as 140.
        EXPECT_EQ(AppSettings::from_dict(Json{{key, c.low - 1000}}).to_dict()[key].get<double>(), c.low)
            << key;
    }
}

// One record is reused with a changing clarity, so label and limits must be worked out from the
// current value at each call. The first two checks run before clarity is set and therefore also
// pin the default preset.
TEST(SettingsRecord, ClarityLabelsAndRenderLimits) {
    AppSettings s;
    EXPECT_EQ(s.clarity_label(), "超高（更锐、更慢）");
    EXPECT_EQ(s.render_limits(), (RenderLimits{3.0, 16.0, 36.0}));
    s.clarity = "standard";
    EXPECT_EQ(s.clarity_label(), "标准（较快）");
    EXPECT_EQ(s.render_limits(), (RenderLimits{2.0, 8.0, 16.0}));
    s.clarity = "high";
    EXPECT_EQ(s.clarity_label(), "高（推荐）");
    EXPECT_EQ(s.render_limits(), (RenderLimits{2.0, 12.0, 24.0}));
    s.clarity = "odd"; // only reachable by hand: label is the key, limits of "ultra"
    EXPECT_EQ(s.clarity_label(), "odd");
    EXPECT_EQ(s.render_limits(), (RenderLimits{3.0, 16.0, 36.0}));
}

TEST(SettingsText, CharsetForMatch) {
    // The stored default contains two line breaks; for matching they vanish and the lines are
    // joined directly, so "WQX" and "gd" become "WQXgd".
    EXPECT_EQ(recognition_charset_for_match(RECOGNITION_CHARSET.fallback),
              "0123456789.ABCDEFGHIJKLMRWQXgd×±φ°'+-,d※()＇:小径清根保持尖角处");
    EXPECT_EQ(recognition_charset_for_match("12\n34"), "1234");
    EXPECT_EQ(recognition_charset_for_match("12\r\n34\r"), "1234");
    EXPECT_EQ(recognition_charset_for_match("  1 2\n"), "1 2"); // inner blanks kept
    // The ideographic space counts as blank too. With nothing left after trimming, the result is
    // the fallback as it stands, its line breaks included, not the joined form checked first.
    EXPECT_EQ(recognition_charset_for_match(" \n\u3000"), std::string(RECOGNITION_CHARSET.fallback));
    AppSettings s;
    s.recognition_charset = "12\n34";
    EXPECT_EQ(s.recognition_charset_for_match(), "1234");
    // Storing only unifies line breaks and keeps the outer blanks; trimming belongs to the
    // matching form.
    EXPECT_EQ(store_recognition_charset(" 1\r\n2 "), " 1\n2 ");
    EXPECT_EQ(store_recognition_charset(""), std::string(RECOGNITION_CHARSET.fallback));
}

// A text without line breaks is split at half-width and full-width semicolons, its parts are
// trimmed and the empty ones dropped: " J ;;K；" has the parts " J ", "", "K" and "", which leaves
// J and K. Once a text has a line break, each line is one pattern and semicolons belong to it, so
// splitting again would tear "A;B" apart.
TEST(SettingsText, ExactPatternsForEdit) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"A；B; ;C", "A\nB\nC"},  // full-width semicolon, blank part dropped
        {"A;B\nC;D", "A;B\nC;D"}, // already multi-line: unchanged
        {"A;B\r\nC", "A;B\nC"},   // line breaks unified first
        {"  ", ""},               // blank
        {"", ""},                 // empty
        {" J ;;K；", "J\nK"},     // trimmed parts, empties dropped
        {"丨;丨丨", "丨\n丨丨"},  // non-ASCII keywords
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter_text_exact_patterns_for_edit(c.input), c.expected) << c.input;
    }
    // The pair \r\n must count as one break before a lone \r is handled. Replacing every \r first
    // would give three breaks here instead of two. The empty line between them is kept.
    EXPECT_EQ(store_filter_text_exact_patterns("a\r\n\rb"), "a\n\nb");
}

TEST(SettingsValues, IntegerAndDecimalTexts) {
    using namespace settings_values;
    // The parsers return an optional, so a parsed zero still counts as a result; that is why "+0"
    // is compared with 0 and not tested for truth.
    EXPECT_EQ(parse_integer_text(" -12 "), -12);
    EXPECT_EQ(parse_integer_text("+0"), 0);
    EXPECT_FALSE(parse_integer_text("1_000"));
    EXPECT_FALSE(parse_integer_text("-"));
    EXPECT_FALSE(parse_integer_text("0x10"));
    // The lowest value has a magnitude one larger than the highest, so building the positive
    // number first and negating it afterwards would not reach it exactly.
    EXPECT_EQ(parse_integer_text("-9223372036854775808"), INT64_MIN);
    // One above the largest 64-bit value: it saturates instead of wrapping or being refused, which
    // lets the later clamp pick the high bound.
    EXPECT_EQ(parse_integer_text("9223372036854775808"), INT64_MAX);
    // Digits may be missing on one side of the point, but not on both, and an exponent needs
    // digits of its own. Here -0.5 times 10 is -5.
    EXPECT_EQ(parse_decimal_text("-.5e+1"), -5.0);
    EXPECT_EQ(parse_decimal_text("5.e-1"), 0.5);
    EXPECT_FALSE(parse_decimal_text("."));
    EXPECT_FALSE(parse_decimal_text("1e"));
    EXPECT_FALSE(parse_decimal_text("e5"));
    EXPECT_FALSE(parse_decimal_text("infinity"));
    // Infinity comes only from a number too large for a double, never from a word, and it keeps
    // its sign so that clamping picks the right end.
    EXPECT_EQ(parse_decimal_text("-1e999"), -std::numeric_limits<double>::infinity());
    // A large exponent alone does not mean overflow: with only zeros before it, the value is zero.
    EXPECT_EQ(parse_decimal_text("0.000e999"), 0.0);
    // The value is 1e-404, far below the smallest double, so it becomes zero and not a failure.
    EXPECT_EQ(parse_decimal_text("0.0001e-400"), 0.0);
    // NaN ends at the upper bound, infinities at the nearer bound.
    EXPECT_EQ(clamp_float(Json(std::numeric_limits<double>::quiet_NaN()), 1.0, 30.0), 30.0);
    EXPECT_EQ(clamp_float(Json(-std::numeric_limits<double>::infinity()), 1.0, 30.0), 1.0);
    // Integers differ from floats here: positive infinity gives the low bound, although a large
    // finite value such as 1e300 clamps high.
    EXPECT_EQ(clamp_int(Json(std::numeric_limits<double>::infinity()), 1, 5), 1);
}

} // namespace
} // namespace kestrona
