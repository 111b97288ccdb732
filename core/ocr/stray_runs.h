// The runs of an image reading that are no lettering of the dimension, told by
// their boxes against the letters' height and against each other: ink that the
// runs took in beside the lettering and the reader made a letter or two of.
// - A run of at most STRAY_RUN_CHARS letters (no digit, no sign) at least
//   TALL_RUN_LETTERS letter heights tall: a line's corner read as L, an extension
//   line with the glyph it touches read as i.
// - A run of at most STRAY_RUN_CHARS plain characters whose box lies over the box
//   of a run with more characters (at least OVER_RUN_ACROSS of its height and
//   OVER_RUN_WHOLE of its width inside it, or OVER_RUN_ALONG of its width when it
//   was read less surely than BARELY_READ; one holding a digit only then): a
//   piece of one of that run's glyphs, the arrowhead under its digits, the end of
//   the line under its letters. Runs of one row overlap so only where a slanted
//   row's boxes reach over each other (their digits are read surely), and the
//   lines of a stack lie one above the other.
//
// Space: pixels of the turned image (reading along x, y down).
// Pure functions over values; safe from any thread; nothing throws but bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "core/ocr/ink_image.h"

namespace kestrona::ocr {

// One run as read: its box and its reading.
struct ReadRun {
    InkBlob box;             // the run's box
    std::string text;        // its reading (UTF-8)
    double confidence = 0.0; // 0-100
};

// Characters of a run that may be a stray one (a longer run is lettering).
inline constexpr int STRAY_RUN_CHARS = 2;
// Letter heights of a run of letters that are no lettering.
inline constexpr double TALL_RUN_LETTERS = 1.5;
// Shares of a run's height and width inside a longer run's box: across the row,
// along it wholly, along it partly (for a reading barely made).
inline constexpr double OVER_RUN_ACROSS = 0.5;
inline constexpr double OVER_RUN_WHOLE = 0.8;
inline constexpr double OVER_RUN_ALONG = 0.3;
// The confidence below which a reading is barely made.
inline constexpr double BARELY_READ = 50.0;

// For each run, true when it is no lettering (see above); `letter_px` is the box's
// letter height.
std::vector<char> stray_runs(const std::vector<ReadRun>& runs, double letter_px);

} // namespace kestrona::ocr
