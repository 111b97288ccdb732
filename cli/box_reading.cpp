// The reading of one drawn box, as kestrona-cli recognize and the application make it.
#include "cli/box_reading.h"

#include "core/boxes/drawn_box.h"
#include "core/common/program_folders.h"
#include "core/recognition/pipeline.h"

namespace kestrona::cli {

BoxReading read_drawn_box(const pdf::Document& doc, int page, const std::array<double, 4>& drawn,
                          const AppSettings& settings, unsigned enhanced_levers) {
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
