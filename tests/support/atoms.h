// Atom builders for the recognition tests.
#pragma once

#include <string>
#include <utility>

#include "core/geometry/atom.h"

namespace kestrona::test_support {

// A text atom with its box (x, y, w, h), reading angle and typographic size.
inline Atom text_atom(std::string value, double x, double y, double w, double h, double angle = 0.0,
                      double font_size = 0.0) {
    Atom a;
    a.kind = AtomKind::Text;
    a.value = std::move(value);
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.angle = angle;
    a.font_size = font_size;
    return a;
}

// The same as a matched symbol.
inline Atom symbol_atom(std::string value, double x, double y, double w, double h, double angle = 0.0,
                        double font_size = 0.0) {
    Atom a = text_atom(std::move(value), x, y, w, h, angle, font_size);
    a.kind = AtomKind::Symbol;
    return a;
}

} // namespace kestrona::test_support
