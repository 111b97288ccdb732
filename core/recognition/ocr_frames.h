// Enhanced mode, image route: the tolerance frames of a box read from its image.
// A frame's edges and cell dividers are about as tall as its lettering, too short
// to be erased as long lines; left in the image they are read as letters (i, l, |)
// and join the cell beside them into one tall run. The frame's segments are found
// among the box's vector segments (core/symbols/cell_dividers.h), or in the image
// where there are none, and erased, and the cells' edges end the runs that would
// cross them.
//
// Space: page points of the page as displayed (origin top-left, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/ocr/ink_image.h"
#include "core/ocr/text_runs.h"

namespace kestrona {

// The segments of the closed frames among `lines` (their edges and inner dividers);
// segments without an id are not looked at.
std::vector<LineSegment> frame_segments(const BBox& bbox, const std::vector<LineSegment>& lines);

// The segments of the frames drawn in `image` (core/ocr/image_frames.h) whose
// lettering is `letter_px` tall, in its pixels, without ids.
std::vector<LineSegment> image_frame_segments(const pdf::GrayImage& image, double letter_px);

// The runs of a turned image with each run that a frame segment crosses across its
// reading direction split there, and the runs of one cell at one height joined:
// one run per cell. `cuts` are in pixels of the image before it was turned.
std::vector<ocr::TextRun> runs_split_at_cells(std::vector<ocr::TextRun> runs,
                                              const std::vector<LineSegment>& cuts,
                                              const ocr::TurnedImage& turned);

} // namespace kestrona
