// PdfWriter: builds a new PDF document from finished content streams (PDF user
// space, y up), with fonts and document information, and saves it. Used by the
// fixture and sample generators in tools/.
//
// Fonts are identified by small integer ids; on a page they are named "F<id>"
// (font_resource_name). Text operands for Tj come from encode_text, whose encoding
// depends on the font: WinAnsi bytes (base-14), glyph ids (embedded TrueType,
// Identity-H with ToUnicode) or UTF-16BE (built-in Chinese font, UniGB-UTF16-H).
//
// Not thread-safe: one writer per thread, used on the thread that made it.
// Every MuPDF failure throws PdfError; std::invalid_argument for a bad font id.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/geometry.h"
#include "core/pdf/pdf_error.h"

namespace kestrona::pdf {

enum class WriterFontKind {
    Base14,     // name = "Helvetica", "Helvetica-Bold", …; WinAnsi, not embedded
    Embedded,   // TrueType/OpenType file embedded as Type0 Identity-H + ToUnicode
    BuiltinGb,  // MuPDF's built-in Simplified Chinese font, Type0 UniGB-UTF16-H, not embedded
};

struct WriterFont {
    WriterFontKind kind = WriterFontKind::Base14;
    std::string name = "Helvetica";      // Base14
    std::filesystem::path file;          // Embedded
    int index = 0;                       // Embedded: face in a collection
};

struct WriterSaveOptions {
    bool compress = true;
    bool with_info = true; // false: the file gets no /Info dictionary at all
};

struct WriterState; // MuPDF handles (pdf_writer.cpp)

class PdfWriter {
public:
    PdfWriter(); // throws PdfError
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Adds the font to the document (loaded once) and returns its id.
    int add_font(const WriterFont& font);
    // Hex string operand "<…>" for Tj. Characters the font cannot show become its
    // missing glyph (base-14: '?').
    std::string encode_text(int font, std::string_view utf8) const;
    // Sum of advance widths in em (what the PDF viewer uses for the text run).
    double text_advance(int font, std::string_view utf8) const;
    double ascender(int font) const;  // em
    double descender(int font) const; // em, negative

    // Appends a page; `fonts` lists the font ids the content uses.
    void add_page(Rect mediabox, int rotate, const std::string& content, const std::vector<int>& fonts);
    // Document information entry (text, UTF-8; non-ASCII written as UTF-16BE).
    void set_info(const std::string& key, const std::string& value);
    void save(const std::filesystem::path& path, const WriterSaveOptions& options);

private:
    std::unique_ptr<WriterState> state_;
};

std::string font_resource_name(int font);

} // namespace kestrona::pdf
