// Glyphs that nothing maps to a character (no ToUnicode, no glyph name, no cmap entry:
// a Type3 font with glyphs named "g12"), read from their outline: each glyph is
// rendered at a fixed size and its ink described by where it stands on the em
// (above the baseline, its width and height) and by its shape on a small grid; the
// nearest glyph of a small built-in alphabet (digits, capital letters and the signs
// dimensions use: . , + - ± ° Ø ( ) / × %) rendered the same way from MuPDF's own
// base-14 fonts (Helvetica, Helvetica-Bold, Times-Roman, Courier) is taken when it is clearly
// nearer than every other character.
//
// Pure descriptors (GlyphShape) and matching; rendering only in glyph_shape.
// For code inside core/pdf only (MuPDF types). glyph_shape never throws (a glyph that
// cannot be rendered has no shape); the alphabet is built once per process.
#pragma once

#include <array>
#include <optional>

#include "core/pdf/mupdf_context.h"

namespace kestrona::pdf {

inline constexpr int GLYPH_GRID = 10;

struct GlyphShape {
    // The ink box in em, y up from the baseline.
    double left = 0.0;
    double bottom = 0.0;
    double width = 0.0;
    double height = 0.0;
    // Ink coverage of each cell of the ink box cut into GLYPH_GRID × GLYPH_GRID, 0..1,
    // rows from the top.
    std::array<float, GLYPH_GRID * GLYPH_GRID> cells{};
    // Per row of the grid: how far in from the left (right) side of the ink box its
    // first ink lies, 0..1 of the box width (1: a row without ink).
    std::array<float, GLYPH_GRID> left_profile{};
    std::array<float, GLYPH_GRID> right_profile{};
};

// The shape of glyph `gid` of `font` (glyph space mapped through the font's own
// matrix, as for drawing); none for a glyph without ink or one MuPDF cannot render.
std::optional<GlyphShape> glyph_shape(fz_context* ctx, fz_font* font, int gid) noexcept;

// How far apart two shapes are (0 for the same).
double shape_distance(const GlyphShape& a, const GlyphShape& b);

// The alphabet character the shape clearly matches, 0 when none does. `ctx` renders
// the alphabet the first time.
char32_t match_glyph_shape(fz_context* ctx, const GlyphShape& shape);

} // namespace kestrona::pdf
