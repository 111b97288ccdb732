// XlsxSheet: one worksheet part of an xlsx package, edited in its XML. Cells are
// written in place; every other element (styles of other cells, formulas, merged
// areas, drawings, conditional formats) stays as it was. Texts are written as
// inline strings, numbers as numbers, each keeping the cell's style; a new cell
// takes the style of its row or column as a spreadsheet application would.
//
// Cell coordinates are 1-based (row, column), limited to the sheet size of the
// format: rows 1..1048576, columns A..XFD (1..16384). One object per thread;
// throws XlsxError.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/export/xlsx_zip.h"

namespace kestrona {

inline constexpr long long XLSX_MAX_ROW = 1048576;
inline constexpr long long XLSX_MAX_COLUMN = 16384; // XFD

struct CellPos {
    long long row = 0;
    long long column = 0;
    bool operator==(const CellPos&) const = default;
};

struct CellRange {
    CellPos first;
    CellPos last;
    bool contains(const CellPos& p) const {
        return p.row >= first.row && p.row <= last.row && p.column >= first.column && p.column <= last.column;
    }
};

// Column letters to their number (A = 1); 0 for anything but ASCII letters.
long long column_number(std::string_view letters);
// 1 = A, 28 = AB, 16384 = XFD.
std::string column_letters(long long number);
// "D5" (upper or lower case, no "$") to its position; throws XlsxError with a
// message naming the reference when it is malformed or outside the sheet.
CellPos cell_position(std::string_view ref);

class XlsxSheet {
  public:
    explicit XlsxSheet(const std::string& xml); // throws XlsxFormatError on bad XML
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    const std::vector<CellRange>& merged_ranges() const { return merged_; }
    // The top-left cell of the merged area holding `pos`, else `pos` itself.
    CellPos merge_anchor(const CellPos& pos) const;

    // `number` is a valid xsd:double text ("12.5", "-7", "1e+20").
    void set_number(const CellPos& pos, const std::string& number);
    void set_text(const CellPos& pos, std::string_view text);

    // True once a written cell lost a formula (the calculation chain is then stale).
    bool removed_formula() const { return removed_formula_; }
    bool has_formulas() const;
    std::string xml() const;

  private:
    pugi::xml_node cell_node(const CellPos& pos);
    pugi::xml_node row_node(long long row);
    void clear_cell(pugi::xml_node cell);
    void detach_shared_formula(pugi::xml_node master);
    void extend_dimension(const CellPos& pos);
    std::string name(const char* local) const;

    std::string style_for_new_cell(pugi::xml_node row, long long column) const;

    std::unique_ptr<pugi::xml_document> doc_;
    std::string prefix_; // namespace prefix of the worksheet elements, with ':'
    pugi::xml_node sheet_data_;
    std::vector<CellRange> merged_;
    std::map<long long, pugi::xml_node> rows_;
    bool removed_formula_ = false;
};

} // namespace kestrona
