// Enhanced mode: the text atoms of a box that has ink but no text layer, read from
// its image (core/ocr). The box is rendered so that letters are about 32 px tall,
// the long straight lines known as vector segments and the long straight runs of a
// raster page are erased, the image is turned so that its letters read left to
// right (direction from the row of letter blobs; the two senses tried, the surer
// reading kept). Read run by run (OcrStyle::by_runs), each run of letters (a number,
// one line of a stack, a frame cell; core/ocr/text_runs.h) is read as a line of its
// own in a few looks, at the orientations the ink allows (along the row, then
// across it), and becomes one text atom at its true place and size; otherwise the
// box is read as one block and each word becomes an atom. Aggregation then treats
// these atoms as it treats text-layer ones (stacked deviations by position, prefix
// signs, frame cells, the signs drawn as vectors).
//
// Space: page points of the page as displayed (origin top-left, y down).
// Thread safety: reads the document given (its opening thread only); OCR keeps one
// engine per thread. Throws pdf::PdfError when the page cannot be rendered.
#pragma once

#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/pdf/document.h"
#include "core/pdf/text_layer.h"

namespace kestrona {

struct OcrAtoms {
    std::vector<Atom> atoms;
    std::string notice; // said once when OCR is not available (its data is missing)
    // Straight lines seen in the image where the box has no vectors (the edges and
    // dividers of a tolerance frame), for the passes that read lines.
    std::vector<LineSegment> lines;
};

// How the image is read (each a lever of the enhanced mode).
struct OcrStyle {
    // Each run of letters (a number, one line of a stack, one frame cell) read as a
    // line of its own, at each orientation the ink allows, the surest reading kept;
    // one atom per run with its true place and size. Off: the box read as one block.
    bool by_runs = true;
    // With by_runs: a leading glyph that a diameter sign is often read as (0, O, D,
    // G …, a digit after it) is an atom of its own, so that a sign the vector
    // detectors find there replaces it (drop_text_under_signs); a run that starts
    // with a ring crossed by a stroke reaching past its letters starts with Ø.
    bool sign_split = true;
    // With by_runs: a glyph of a run that is a ring split by a slash or an upright
    // stroke is Ø wherever it stands and whatever the reader made of it (dropped,
    // 8, D, G, %); a Ø of the reader over a plain ring is 0
    // (core/ocr/diameter_glyphs.h).
    bool diameter_glyphs = true;
    // Letter-sized ink that the box's edge cuts (the next word, a neighbouring label)
    // is whitened before reading, as the text layer leaves out glyphs not inside.
    bool cut_glyphs = true;
    // The edges and cell dividers of a tolerance frame (among the vectors, or in
    // the image of a raster page) are erased however short, and a run ends at a
    // cell's edge (core/recognition/ocr_frames.h).
    bool frames = true;
    // With by_runs: the parts of a run made of CJK ideographs (core/ocr/ideographs.h)
    // are read in Chinese when its language data is there, the rest in English.
    bool ideographs = true;
    // ±, x and ° told by their shape (core/ocr/sign_shapes.h): a plus over a bar is
    // ±, whatever the reader gave it (often nothing between two numbers); two
    // crossing strokes are x or X (by their height), never ±; a small ring at the top
    // of the digit before it is read apart as ° and kept out of the row direction.
    bool sign_shapes = true;
    // With by_runs: what the reader confuses between letters and digits, and the
    // specks it reads as letters, repaired by the grammar of dimensions
    // (ocr_dimension_grammar.h); of a run's looks, one that reads all its letters or
    // parses as a dimension is taken over a slightly surer one that does not.
    bool dimension_grammar = true;
    // With by_runs: the lines of a stacked deviation read as runs of their own with
    // their true boxes (core/ocr/stack_runs.h): a stack line on the nominal's line cut
    // from it, the letter height taken from the letters (across an upright row), the
    // small digits of a narrow font kept as runs, a minus too faint for the runs or
    // read as a tilde kept.
    bool stacks = true;
    // Lettering turned or slanted: the reading scale from the letters' height across
    // their row, the row's direction from a line along it (or from each letter's
    // neighbour), the sense from the decimal marks and from readings short of the
    // run's letters (core/ocr/letter_row.h).
    bool turned_rows = true;
    // With by_runs: a square outline is □, a ring round a modifier letter is that
    // letter circled (Ⓜ Ⓛ Ⓟ Ⓔ Ⓕ), both read apart from the digits beside them; a
    // decimal separator between digits is a period or a comma by its ink
    // (core/ocr/box_signs.h).
    bool box_signs = true;
    // With by_runs: a glyph that is an upright stem with an arrowhead pointing down
    // (with or without a bar) is the depth sign ↧ whatever the reader made of it; it is
    // taken out of the image (from a digit its ink touches too), the lettering on
    // either side closed up to a word space and read as one line, and ↧ put back where
    // it stood (core/ocr/depth_glyphs.h); a vector sign then cuts the reading by its
    // characters' own boxes (drop_text_under_signs).
    bool depth_signs = true;
    // The image is read rendered without the long straight lines that run through
    // its lettering (ink on both sides of the line, a third to two thirds of a letter
    // height off it, at three places along it), so the letters keep the strokes that
    // cross the line, which erasing its pixels would cut. Lines under or beside the
    // lettering are drawn and erased as before.
    bool lines_left_out = true;
    // With ideographs: runs of ideographs alone less than a glyph apart read as one
    // word (ocr::script_runs).
    bool drawing_words = true;
    // With turned_rows: a straight thin line at a slant found by the ink along it,
    // also where the letters touch or cross it (the leader under a slanted callout),
    // is erased before the letters are measured, and gives the row its direction
    // (core/ocr/leader_lines.h).
    bool leader_lines = true;
    // By the glyphs' sizes: a letter whose two cases have one shape (c o s v w x z)
    // is the capital or the small letter by its height against the digits and
    // capitals of its line (core/ocr/letter_forms.h); with by_runs, a run that is no
    // lettering of the dimension is left out: a letter or two much taller than the
    // box's letters (a line's corner read as L), or a glyph or two lying over a longer
    // run's box (a piece of its sign, the arrowhead or end of the line under it); and
    // the letters beside a glyph the box's edge cuts (or just beyond it), up to a
    // word space, are cut with it (the rest of the neighbouring word, found in a
    // rendering of the box grown along its row); bars of a number before a unit or
    // count letter are 1 ("IK" is 1K), one or two letters V before a diameter sign
    // are the countersink ⌵ (core/ocr/stray_runs.h, cut_glyphs.h, letter_forms.h).
    bool glyph_sizes = true;
    // With by_runs: a short number (a few digits and a decimal point) lies along the
    // row of its digits, its point left out; a point that begins a run is kept; a 0
    // of the reader over a glyph whose one hole is a bowl's is that 9 or 6
    // (core/ocr/short_numbers.h).
    bool short_numbers = true;
    // With by_runs: a letter whose ink touches a long thin line (a sign standing on
    // its underline, a leader's end) is kept when the line is erased; only the line's
    // own band goes (core/ocr/ink_image.h).
    bool line_letters = true;
    // With by_runs: a letter that touches a long upright line (a frame's side, an
    // extension line) is a blob apart from the line's stroke (core/ocr/touching_strokes.h).
    // With stacks: a run of a flat filled arrowhead alone is no lettering
    // (core/ocr/arrowheads.h), and the lines of a stack are kept whole
    // (core/ocr/stack_runs.h): a letter of thin strokes that fell apart still pairs
    // with the line over or under it (and a piece of it that becomes a mark keeps the
    // marks it took in, core/ocr/text_runs.h), the digits right after such a letter go
    // on with its line, and the upper line of a stack whose lower line sits at the
    // nominal's height is a stack line too, its minus kept like the lower line's.
    bool stack_lines = true;
    // Set by the reading itself: false where a line through the letters was left out
    // of the image, so that the letters' height was measured on their pieces; the
    // strokes of lines touching letters are then not split from them.
    bool letters_measured_whole = true;
};

OcrAtoms ocr_text_atoms(const pdf::Document& document, int page_index, const BBox& bbox,
                        const std::vector<LineSegment>& lines, const OcrStyle& style = {});

// True when the box cuts a glyph of the text layer: a visible character's box lies
// at least half inside it but not wholly. Such a box was drawn over text that the
// text layer holds (too tight, or across it); its image shows parts of glyphs and
// is not read.
bool box_cuts_text_glyphs(const pdf::TextLayer& layer, const BBox& bbox);

// The text atoms of an image reading without what lies on the row of a sign found
// among the vectors and under it: the vector reading of a drawn sign wins over the
// image reading of the same glyph. A text under a sign for most of its width is
// dropped; of a longer one, the characters under the sign are dropped and the text
// splits there. With `by_chars`, a text that carries its characters' boxes
// (Atom::char_edges) is cut by them, and one without that holds the sign's own
// character near it loses that character alone; otherwise each character is an
// equal share of the text's width. Order kept.
std::vector<Atom> drop_text_under_signs(const std::vector<Atom>& text, const std::vector<Atom>& signs,
                                        bool by_chars = true);

} // namespace kestrona
