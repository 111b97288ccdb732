// The bubble PDF: a copy of a PDF in which every listed entry gets a numbered red
// circle beside its box, against its reading direction, with its number inside,
// turned with the dimension (the same bubbles the canvas shows).
//
// Space: page points of the page as displayed (origin top-left, y down), as in the
// entries. Angles in degrees, clockwise on screen.
//
// Thread safety: opens its own copy of the source, so it may run on any thread.
// Throws pdf::PdfError with MuPDF's message when the source cannot be read or the
// destination written, and std::invalid_argument for a destination that is the
// source itself; nothing is written in either case.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/pdf/bubble_painter.h"
#include "core/store/dim_entry.h"

namespace kestrona {

inline constexpr pdf::RgbColor BUBBLE_COLOR{220.0 / 255.0, 38.0 / 255.0, 38.0 / 255.0};
inline constexpr double BUBBLE_LINE_WIDTH_RATIO = 0.08;
inline constexpr double BUBBLE_MIN_LINE_WIDTH = 1.0;
inline constexpr const char* BUBBLE_SAME_FILE_MESSAGE = "输出文件不能是原 PDF 本身，请另选文件名";

struct BubbleItem {
    DimEntry entry;
    int number = 0; // the row's sequence number in the table
};

// The items of entries numbered as the table numbers them: rows whose text is not
// blank and not a placeholder get 1, 2, 3 … in order; those with a box are listed.
std::vector<BubbleItem> bubble_items_for_entries(const std::vector<DimEntry>& entries);

// The mark of one item: circle from the entry's oriented box, number at
// bubble_label_font_px, its laid-out bounds centred on the circle and turned by the
// box's angle (0 within 0.5 degrees of the axes). `label_bounds` is the painter's
// (bounds of the text at its baseline origin, y down).
pdf::BubbleMark bubble_mark_for_item(const BubbleItem& item, const Rect& label_bounds_at_size);
// Font size of an item's number (points).
double bubble_font_size_for_item(const BubbleItem& item);

// Writes the copy and returns the number of bubbles drawn. An empty list returns 0
// and touches nothing; items whose page does not exist are left out. The copy is a
// full save (garbage collection 4, compressed streams) through a temporary file;
// it does not carry the source's sidecar pointer.
int export_bubbles_to_pdf(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const std::vector<BubbleItem>& items);

} // namespace kestrona
