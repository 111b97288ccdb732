// The segment device's MuPDF side, for code inside core/pdf that runs a page or a
// display list into it (path_segments.cpp, the page capture). Coordinates as in
// path_segments.h. collect_path_segments throws PdfError (MuPDF's message) and
// rethrows a C++ error raised while collecting (after MuPDF's frames are left).
#pragma once

#include <vector>

#include "core/pdf/mupdf_context.h"
#include "core/pdf/path_segments.h"

namespace kestrona::pdf {

// Runs content into the device. Called inside fz_try: MuPDF calls only, no locals
// with destructors.
struct SegmentRun {
    void (*fn)(fz_context* ctx, fz_device* dev, void* arg);
    void* arg;
};

// Creates the device, lets `run` draw into it, closes and drops it.
std::vector<PathSegment> collect_path_segments(fz_context* ctx, const SegmentRun& run);

} // namespace kestrona::pdf
