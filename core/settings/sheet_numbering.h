// The numbering order of a whole page's found dimensions (识别本页): by zone, then top
// to bottom and left to right (the default), or clockwise round the sheet from its
// top left corner. Kept in AppSettings::extra under "sheet_numbering" ("zone" or
// "clockwise"); absent or unknown means by zone. Pure; never throws.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/settings/app_settings.h"

namespace kestrona {

enum class SheetNumbering { ByZone, Clockwise };

inline constexpr std::string_view SHEET_NUMBERING_KEY = "sheet_numbering";
inline constexpr std::string_view SHEET_NUMBERING_BY_ZONE = "zone";
inline constexpr std::string_view SHEET_NUMBERING_CLOCKWISE = "clockwise";

inline constexpr std::array<ChoiceLabel, 2> SHEET_NUMBERING_LABELS{{
    {SHEET_NUMBERING_BY_ZONE, "按区位（自上而下、从左到右）"},
    {SHEET_NUMBERING_CLOCKWISE, "顺时针（从左上角起）"},
}};

std::optional<SheetNumbering> parse_sheet_numbering(std::string_view text);
std::string_view sheet_numbering_key(SheetNumbering numbering);

SheetNumbering sheet_numbering(const AppSettings& settings);
void set_sheet_numbering(AppSettings& settings, SheetNumbering numbering);

} // namespace kestrona
