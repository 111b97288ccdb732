// Atom: the smallest recognised piece (a run of text-layer characters, a matched
// library symbol or a tolerance-frame cell divider) and BBox, the axis-aligned box
// every stage passes around.
//
// Coordinates: page points of the page as displayed (/Rotate and the media box
// origin applied), origin at the top-left, x to the right, y downwards. In the
// working area of a rotated pass (see orientation.h) the same fields hold the
// turned frame's coordinates.
//
// Angles: degrees from +x towards +y, so a positive angle turns clockwise on
// screen. Reading angle 0 is left-to-right text, -90 text running up the page,
// 180 upside-down text.
//
// Atoms are plain immutable values: every transformation builds a new atom. Stages
// that must tell two equal atoms apart keep them in stable storage and compare by
// address or index. Nothing here throws; safe from any thread.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace kestrona {

enum class AtomKind {
    Text,   // a run of text-layer characters
    Symbol, // a matched library symbol or a tolerance-frame cell divider
};

// "text" or "symbol", as the command-line tool prints it.
inline const char* atom_kind_name(AtomKind kind) {
    return kind == AtomKind::Text ? "text" : "symbol";
}

// An axis-aligned box (x0, y0, x1, y1); x0 <= x1 and y0 <= y1 for every box made
// by the engine. The box (0, 0, 0, 0) stands for "no box" in stored entries.
struct BBox {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool operator==(const BBox&) const = default;
};

// The same box with x0 <= x1 and y0 <= y1 (corners given in any order).
inline BBox ordered_bbox(const BBox& b) {
    return {std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::max(b.x0, b.x1), std::max(b.y0, b.y1)};
}

// The smallest box holding both.
inline BBox bbox_union(const BBox& a, const BBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

struct Atom {
    AtomKind kind = AtomKind::Text;
    std::string value; // UTF-8 characters; for a symbol the character(s) it stands for
    double x = 0.0;    // left edge of the box
    double y = 0.0;    // top edge of the box
    double w = 0.0;
    double h = 0.0;
    double angle = 0.0;     // reading angle in degrees
    int page = 0;           // zero-based page index
    double font_size = 0.0; // typographic size in points; 0 = unknown. Symbols: reference height
    // Text read from an image: where each character of value (spaces too) begins and
    // ends along the text, as fractions of w from x, two per character; empty where
    // only the whole text's box is known (the text layer's atoms).
    std::vector<double> char_edges;

    double x0() const { return x; }
    double y0() const { return y; }
    double x1() const { return x + w; }
    double y1() const { return y + h; }
    double cx() const { return x + w / 2.0; }
    double cy() const { return y + h / 2.0; }
    BBox bbox() const { return {x, y, x + w, y + h}; }
    bool is_text() const { return kind == AtomKind::Text; }

    bool operator==(const Atom&) const = default;
};

// The size of an atom throughout the engine: font_size when > 0, else h.
inline double typo_size(const Atom& atom) {
    return atom.font_size > 0.0 ? atom.font_size : atom.h;
}

} // namespace kestrona
