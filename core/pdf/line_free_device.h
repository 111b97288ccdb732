// A device that hands everything on to another device but the stroked straight
// lines of at least a given length that run through lettering: a box's image
// without the dimension and leader lines drawn through its letters, the letters
// left whole. Lines beside or under the letters are drawn as before.
//
// Space: the device space of the run (lengths in device units, after the ctm).
// MuPDF calls only; used inside fz_try like any device. Not thread-safe beyond the
// context's rule.
#pragma once

#include <mupdf/fitz.h>

namespace kestrona::pdf {

// Whether the straight piece a-b (device space) runs through lettering; must not
// throw or longjmp.
using LineTest = bool (*)(const void* arg, fz_point a, fz_point b);

// A new device drawing into `target` (which the caller keeps, closes and drops),
// leaving out stroked paths made only of straight pieces each at least
// `min_length` long, one of which `through(arg, …)` finds running through
// lettering. Throws (MuPDF) on allocation failure.
fz_device* new_line_free_device(fz_context* ctx, fz_device* target, float min_length, LineTest through,
                                const void* arg);

} // namespace kestrona::pdf
