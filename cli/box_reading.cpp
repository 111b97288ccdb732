// The reading of one drawn box, as kestrona-cli recognize makes it.
#include "cli/box_reading.h"

#include "core/common/program_folders.h"
#include "core/recognition/pipeline.h"

namespace kestrona::cli {

BoxReading read_drawn_box(const pdf::Document& doc, int page, const std::array<double, 4>& drawn,
                          const AppSettings& settings, unsigned enhanced_levers) {
    const BBox box = expand_bbox(BBox{drawn[0], drawn[1], drawn[2], drawn[3]}, settings.selection_expand_percent);
    RecognitionRequest request = recognition_request_from_settings(settings, false, {});
    request.options.symbol_library_root = symbol_library_dir();
    request.options.enhanced_levers = enhanced_levers;
    return BoxReading{recognize_bbox(doc, page, box, request.charset, request.options).text};
}

} // namespace kestrona::cli
