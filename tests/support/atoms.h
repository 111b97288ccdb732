// Atom builders for the recognition tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// A text atom given by its corners (x0, y0) and (x1, y1).
inline Atom text_atom_between(std::string value, double x0, double y0, double x1, double y1) {
    return text_atom(std::move(value), x0, y0, x1 - x0, y1 - y0);
}

// The values of atoms, in order.
inline std::vector<std::string> atom_values(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    for (const Atom& a : atoms) {
        out.push_back(a.value);
    }
    return out;
}

} // namespace kestrona::test_support
