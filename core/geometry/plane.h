// Plain plane geometry: points, rectangles and affine matrices. Page space: PDF points of
// the page as displayed (/Rotate and the media box origin applied), origin at the
// top-left, x to the right, y downwards.
#pragma once

namespace kestrona {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Rect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// Affine matrix as in PDF: [a b c d e f], x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Matrix {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

Matrix invert(const Matrix& m);
Matrix concat(const Matrix& first, const Matrix& then);

} // namespace kestrona
