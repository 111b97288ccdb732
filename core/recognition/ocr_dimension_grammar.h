// The image reading of a run of letters repaired by what a dimension can be: the
// reader confuses letters and digits that look alike (S 5, I 1, B 8, A 4), takes
// a leader's end for a mark, misses a letter of a callout word and adds specks it
// reads as letters. A dimension's grammar says which reading it meant: a decimal
// separator is followed by a digit, a thread M by its size, TYE after a number is
// TYP. Each rule works on the reader's own alternatives and boxes where it has
// them, and leaves texts that already parse as they are (M5, TYP, R5, S, SR10, 2X).
//
// Space: pixels of the image read (OcrWord boxes). Pure functions; thread-safe;
// never throw.
#pragma once

#include <string>
#include <vector>

#include "core/ocr/text_reader.h"

namespace kestrona {

// The characters of one line's words (in reading order) that stand where a dimension
// has a digit, read as that digit: the likeliest digit among the reader's
// alternatives, else the digit the glyph looks like. Where a digit stands: a letter
// that no fit uses (I l O Q) against a digit of its word, any look-alike after a decimal
// separator that follows a digit, or before a separator and a digit after one, and
// the glyph after the M of a thread (the reader's alternatives only), and every
// look-alike after the R, Ø or φ of a word that is that sign and look-alikes or
// digits round one decimal separator ("RO,SO"). Word texts are rebuilt.
void repair_number_glyphs(std::vector<ocr::OcrWord>& words);

// Marks (= ~ _ - —) whose middle lies on or under the baseline of the letters of
// their line are the end of a leader or an underline, not part of the dimension:
// dropped, with the words left empty by it.
void drop_line_marks(std::vector<ocr::OcrWord>& words);

// A last word of one to three letters that is no callout word and holds no digit
// or sign, read with little confidence after a word that ends a number, is a speck
// read as letters: dropped.
void drop_trailing_specks(std::vector<ocr::OcrWord>& words);

// A first word of one or two glyphs read with little confidence before a number read
// surely is ink the reader could not read (the ring of a sign read "2" or "a)"):
// dropped, so that what the sign detectors find there takes its place.
void drop_leading_specks(std::vector<ocr::OcrWord>& words);

// The repairs above in turn, on the words of one line.
void repair_line_words(std::vector<ocr::OcrWord>& words);

// The run's text with the grammar's repairs: a separator doubled between digits
// read once ("R3..00"), a callout word missed by one letter after a number read as
// that word ("10.0 TYE"), one followed by one or two lower-case letters read alone
// ("TYPaf"), the N of a thread's size and pitch read as M ("N22X1.5"), its class
// with the dash read as T ("1.5TH"), the depth sign after a thread read as Y or V
// ("M4Y10", "M3 vi0"), the digit after a diameter sign read as the letter it looks
// like before a decimal separator ("ØA.40").
std::string repair_dimension_text(const std::string& text);

// True when every word of `text` is a part a dimension is made of: a count (2X),
// a number with its prefix signs (Ø R SR M □ ↧ ⌵ ⌴), pitch or second size, fit,
// unit and deviations, or a callout word.
bool parses_as_dimension(const std::string& text);

// True for a run read as a few letters with no digit, no sign and no callout word,
// with little confidence: a hatching's speck, the ring of a sign read as "eee".
bool is_stray_run(const std::string& text, double confidence);

// What a look at a run gave, to choose among the looks.
struct LookVerdict {
    double confidence = 0.0;
    bool parses = false; // parses_as_dimension
    int unread = 0;      // letter-sized blobs of the run that no character covers
    bool digits = false; // the reading holds a digit
};

// True when `look` is to be taken instead of `chosen` (the surest so far): nearly as
// sure, and it reads all the run's letters where the chosen one leaves some unread,
// or it parses as a dimension where the chosen one does not (a reading without
// digits not for one with digits).
bool better_look(const LookVerdict& look, const LookVerdict& chosen);

// The letter-sized blobs (their x ranges in the image read) whose middle no
// character box of `words` covers.
int unread_letters(const std::vector<ocr::OcrWord>& words, const std::vector<ocr::PixelBox>& letters);

} // namespace kestrona
