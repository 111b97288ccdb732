// BubblePainter: draws numbered bubbles (a stroked circle and a bold Helvetica
// number, possibly turned) onto existing pages of an open Document, and measures the
// numbers with the same font object ("hebo", MuPDF's built-in Helvetica-Bold).
//
// Space: page space as displayed (points, origin top-left, y down, /Rotate and the
// media box origin applied); the painter maps it into each page's PDF user space.
// The drawing is wrapped in q/Q so that a page whose own content leaves the graphics
// state changed does not move it. Angles are degrees clockwise on screen.
//
// Not thread-safe: the Document's thread only; it must not outlive the Document.
// Throws PdfError with MuPDF's message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/geometry/plane.h"

namespace kestrona::pdf {

struct RgbColor {
    double r = 0.0; // 0..1
    double g = 0.0;
    double b = 0.0;
};

struct BubbleMark {
    Point centre; // circle centre
    double radius = 0.0;
    double line_width = 1.0;
    std::string label; // drawn with its baseline origin at text_origin
    double font_size = 0.0;
    Point text_origin;
    double text_angle = 0.0; // reading direction of the label
    RgbColor color;
};

class BubblePainter {
  public:
    explicit BubblePainter(Document& doc); // loads the font once
    ~BubblePainter();
    BubblePainter(const BubblePainter&) = delete;
    BubblePainter& operator=(const BubblePainter&) = delete;

    // The bounds MuPDF reports for `label` laid out at `size` with its baseline
    // origin at (0, 0), in y-down coordinates (so y0 < 0 is above the baseline). Each
    // glyph counts with the font's bounding box, plus 1 point on every side, as
    // MuPDF's text bounds do.
    Rect label_bounds(const std::string& label, double size) const;

    // Appends the marks to the page's content.
    void draw(int page, const std::vector<BubbleMark>& marks);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kestrona::pdf
