// The reading of one drawn box, as kestrona-cli recognize and the application make it.
#include "cli/box_reading.h"

#include "cli/command.h"
#include "core/boxes/drawn_box.h"
#include "core/common/program_folders.h"
#include "core/recognition/pipeline.h"
#include "core/settings/recognition_mode.h"
#include "core/settings/settings_file.h"

namespace kestrona::cli {

AppSettings settings_with_mode_option(const std::optional<std::string>& mode_text) {
    AppSettings settings = load_settings();
    if (mode_text) {
        const auto mode = parse_recognition_mode(*mode_text);
        if (!mode) {
            throw UsageError("--mode is enhanced or strict: " + *mode_text);
        }
        set_recognition_mode(settings, *mode);
    }
    return settings;
}

BoxReading read_drawn_box(const pdf::Document& doc, int page, const std::array<double, 4>& drawn,
                          const AppSettings& settings, EnhancedLevers enhanced_levers) {
    const BBox box = bbox_of(drawn);
    if (enhanced_levers == ALL_ENHANCED_LEVERS) {
        return BoxReading{recognize_drawn_box(doc, page, box, settings, DrawnBoxOptions{}).text};
    }
    // Some levers only (measuring them): the same request with the levers narrowed.
    RecognitionRequest request = recognition_request_from_settings(settings, false, {});
    request.options.symbol_library_root = symbol_library_dir();
    request.options.enhanced_levers = enhanced_levers;
    return BoxReading{recognize_bbox(doc, page, expand_bbox(box, settings.selection_expand_percent),
                                     request.charset, request.options)
                          .text};
}

} // namespace kestrona::cli
