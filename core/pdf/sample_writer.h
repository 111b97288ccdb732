// Symbol sample pages: a new one-page PDF that shows nothing but straight black
// segments (line width 0.5 pt), written to a file or rendered to an image.
//
// Coordinates: the segments are given in page space of the new page (origin at its
// top-left, y down, points); the page is `width` x `height` points.
// Thread safety: any thread (each call uses the calling thread's MuPDF context).
// Throws PdfError with MuPDF's message (unwritable path and the like).
#pragma once

#include <filesystem>
#include <vector>

#include "core/pdf/document.h"
#include "core/pdf/path_segments.h"

namespace kestrona::pdf {

// Each segment as its own stroked line, saved with unreferenced objects removed,
// duplicate objects merged and streams compressed.
void write_line_sample_pdf(const std::vector<PathSegment>& segments, double width, double height,
                           const std::filesystem::path& path);

// All segments as one stroked path, rendered at `zoom` pixels per point.
RgbImage render_line_sample(const std::vector<PathSegment>& segments, double width, double height,
                            double zoom);

} // namespace kestrona::pdf
