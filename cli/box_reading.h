// The reading of one drawn box as the application makes it (settings, the box
// enlarged by selection_expand_percent, recognize_bbox, its text) and its zone.
// kestrona-cli eval reads every annotated box through here.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/recognition/enhanced_lever_set.h"
#include "core/pdf/document.h"
#include "core/settings/app_settings.h"

namespace kestrona::cli {

struct BoxReading {
    std::string text;
};

// The settings as loaded, in the reading mode `--mode` names when it was given;
// UsageError for a mode that does not exist.
AppSettings settings_with_mode_option(const std::optional<std::string>& mode_text);

// `drawn` in page points as displayed; `settings` as loaded (its recognition mode
// included); the program folder's symbol library; `enhanced_levers` narrows the
// enhanced mode to some of its changes (ALL_ENHANCED_LEVERS normally).
BoxReading read_drawn_box(const pdf::Document& doc, int page, const std::array<double, 4>& drawn,
                          const AppSettings& settings, EnhancedLevers enhanced_levers);

} // namespace kestrona::cli
