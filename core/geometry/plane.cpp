// Matrix helpers for page-space transforms.
#include "core/geometry/plane.h"

namespace kestrona {

// Inverts and chains affine matrices that follow the convention of Matrix::apply. In concat the
// first argument acts on the point first, so swapping the arguments generally gives another
// transform. A determinant of exactly zero makes invert return the identity.
Matrix invert(const Matrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0.0) {
        return {};
    }
    Matrix r;
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    // The translation is built from the inverted linear part, so r.a to r.d must be set before
    // this.
    r.e = -(m.e * r.a + m.f * r.c);
    r.f = -(m.e * r.b + m.f * r.d);
    return r;
}

Matrix concat(const Matrix& first, const Matrix& then) {
    Matrix r;
    r.a = first.a * then.a + first.b * then.c;
    r.b = first.a * then.b + first.b * then.d;
    r.c = first.c * then.a + first.d * then.c;
    r.d = first.c * then.b + first.d * then.d;
    r.e = first.e * then.a + first.f * then.c + then.e;
    r.f = first.e * then.b + first.f * then.d + then.f;
    return r;
}

} // namespace kestrona
