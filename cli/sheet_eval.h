// kestrona-cli eval on full-sheet lists (one JSON object per page with every
// dimension of the page, or a folder of them): finds the page's dimensions as
// `kestrona-cli sheet` does and prints per page and in total recall (listed
// dimensions found), precision (found ones that are listed), found-and-read-right
// (of all listed) and zone agreement (of the found listed ones with a zone).
#pragma once

#include <filesystem>
#include <optional>

#include "core/settings/app_settings.h"

namespace kestrona::cli {

// True for a folder or a file whose JSON is an object with "dimensions".
bool is_sheet_list(const std::filesystem::path& path);

int eval_sheet_lists(const std::filesystem::path& path, const AppSettings& settings,
                     const std::optional<std::filesystem::path>& corpus);

} // namespace kestrona::cli
