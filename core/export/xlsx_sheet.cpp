// Worksheet XML editing: cell lookup and insertion in row and column order, value
// writing, merged areas, styles of new cells.
#include "core/export/xlsx_sheet.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/export/xlsx_xml.h"
#include "core/text/unicode_text.h"

namespace kestrona {
namespace {

using xlsx_xml::local_name;
using xlsx_xml::PARSE_FLAGS;

// Loads a worksheet's XML into one pugixml tree and edits cells inside it. The constructor first
// makes implied row and cell numbers explicit and indexes the rows by number, because the later
// lookups rely on both. A write then finds or inserts the row, finds or inserts the cell in column
// order, strips its old content and adds the new value, leaving the style attribute alone. The row
// index, the merged areas and the flag for a lost formula live as long as the object, and the tree
// is turned back into text on request.
bool is_element(pugi::xml_node node, std::string_view local) {
    return node.type() == pugi::node_element && local_name(node.name()) == local;
}

// Splits "D5" into letters and a row without range checks; false when malformed.
bool split_ref(std::string_view ref, long long& column, long long& row) {
    // Up to 7 letters and 13 digits get through, which both fit a long long, so the arithmetic
    // can't overflow. Sheet limits are not checked here: "XFE1" splits into column 16385 and row
    // 1.
    size_t i = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        ++i;
    }
    if (i == 0 || i > 7 || i == ref.size()) {
        return false;
    }
    column = column_number(ref.substr(0, i));
    row = 0;
    for (size_t k = i; k < ref.size(); ++k) {
        if (ref[k] < '0' || ref[k] > '9' || k - i > 12) {
            return false;
        }
        row = row * 10 + (ref[k] - '0');
    }
    return true;
}

// Accepts a single reference as a one-cell range and puts the corners in order, so that contains()
// can compare plainly: "B5:A2" becomes first A2, last B5. A reference with "$" makes it return
// false.
bool parse_range(std::string_view text, CellRange& range) {
    const size_t colon = text.find(':');
    const std::string_view a = text.substr(0, colon);
    const std::string_view b = colon == std::string_view::npos ? a : text.substr(colon + 1);
    CellPos p;
    CellPos q;
    if (!split_ref(a, p.column, p.row) || !split_ref(b, q.column, q.row)) {
        return false;
    }
    range.first = {std::min(p.row, q.row), std::min(p.column, q.column)};
    range.last = {std::max(p.row, q.row), std::max(p.column, q.column)};
    return true;
}

std::string format_pos(const CellPos& p) {
    return column_letters(p.column) + std::to_string(p.row);
}

// Covers both spellings of a true XML boolean; a missing attribute reads as an empty string and so
// counts as false.
bool truthy_attribute(pugi::xml_attribute a) {
    const std::string_view v = a.value();
    return v == "1" || v == "true";
}

// Characters XML 1.0 cannot carry are dropped (control characters other than tab,
// line feed and carriage return).
std::string xml_safe_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Testing single bytes is enough for UTF-8, since the bytes of a multi-byte character are all
    // 0x80 or above and pass through.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

// Reads the letters as base 26 with digits 1 to 26 and no zero: "AB" gives 1 * 26 + 2 = 28. More
// than 7 letters also give 0, which keeps the sum far from overflow.
long long column_number(std::string_view letters) {
    if (letters.empty() || letters.size() > 7) {
        return 0;
    }
    long long n = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z') {
            return 0;
        }
        n = n * 26 + (c - 'A' + 1);
    }
    return n;
}

// Inverse of column_number. Subtracting 1 before each division makes up for the missing zero
// digit: 28 gives remainder 1 ("B") and leaves 1, which gives "A" in front, so "AB". Zero or a
// negative number gives an empty string.
std::string column_letters(long long number) {
    std::string out;
    while (number > 0) {
        const long long rem = (number - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + rem));
        number = (number - 1) / 26;
    }
    return out;
}

// The strict counterpart of split_ref: it enforces the sheet limits and tells a malformed
// reference from one that is out of range, each with its own message.
CellPos cell_position(std::string_view ref) {
    CellPos p;
    size_t letters = 0;
    while (letters < ref.size() &&
           ((ref[letters] >= 'A' && ref[letters] <= 'Z') || (ref[letters] >= 'a' && ref[letters] <= 'z'))) {
        ++letters;
    }
    bool digits_ok = letters < ref.size();
    for (size_t k = letters; k < ref.size(); ++k) {
        digits_ok = digits_ok && ref[k] >= '0' && ref[k] <= '9';
    }
    if (letters == 0 || !digits_ok) {
        throw XlsxError("单元格引用「" + std::string(ref) + "」无效");
    }
    const std::string_view digits = ref.substr(letters);
    // Leading zeros don't count towards the length, so "A0005" is row 5. More than 7 significant
    // digits are refused before the conversion, so a very long number can't overflow the row.
    const size_t nonzero = digits.find_first_not_of('0');
    const bool row_too_long = nonzero != std::string_view::npos && digits.size() - nonzero > 7;
    p.row = 0;
    if (!row_too_long) {
        for (char c : digits) {
            p.row = p.row * 10 + (c - '0');
        }
    }
    if (row_too_long || p.row < 1 || p.row > XLSX_MAX_ROW) {
        throw XlsxError("单元格「" + std::string(ref) + "」超出工作表范围：行号须在 1 到 " +
                        std::to_string(XLSX_MAX_ROW) + " 之间");
    }
    // Four or more letters always lie beyond XFD, so they are mapped straight to an out-of-range
    // column. Calling column_number for them could return 0 for long input, which the upper-bound
    // check below would let through.
    p.column = letters > 3 ? XLSX_MAX_COLUMN + 1 : column_number(ref.substr(0, letters));
    if (p.column > XLSX_MAX_COLUMN) {
        throw XlsxError("单元格「" + std::string(ref) + "」超出工作表范围：列须在 A 到 XFD 之间");
    }
    return p;
}

// Brings the sheet into the form the editing methods expect: a known prefix, an existing
// sheetData, explicit numbers on rows and cells, and the lists of rows and merged areas.
XlsxSheet::XlsxSheet(const std::string& xml) : doc_(std::make_unique<pugi::xml_document>()) {
    const auto result = doc_->load_buffer(xml.data(), xml.size(), PARSE_FLAGS, pugi::encoding_utf8);
    if (!result) {
        throw XlsxFormatError(std::string("工作表 XML 无法解析：") + result.description());
    }
    pugi::xml_node root = doc_->document_element();
    if (!is_element(root, "worksheet")) {
        throw XlsxFormatError("活动工作表不是普通工作表，无法写入单元格");
    }
    const std::string_view root_name = root.name();
    // For a root named "x:worksheet" this keeps "x:". New elements need the same prefix, or they
    // would fall outside the worksheet's namespace.
    prefix_ = std::string(root_name.substr(0, root_name.size() - local_name(root.name()).size()));

    sheet_data_ = root.child(name("sheetData").c_str());
    if (!sheet_data_) {
        pugi::xml_node after;
        // The format fixes the order of the worksheet's children. The names are listed in that
        // order, so the last one found is the right neighbour for a new sheetData; without any of
        // them it becomes the first child.
        for (const char* before : {"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols"}) {
            if (auto n = root.child(name(before).c_str())) {
                after = n;
            }
        }
        sheet_data_ = after ? root.insert_child_after(name("sheetData").c_str(), after)
                            : root.prepend_child(name("sheetData").c_str());
    }

    long long implied_row = 0;
    for (pugi::xml_node row : sheet_data_.children()) {
        if (!is_element(row, "row")) {
            continue;
        }
        // A row without a number follows the one before it: after row 4, an unnumbered row is row
        // 5.
        const long long r = row.attribute("r").as_llong(implied_row + 1);
        implied_row = r;
        if (!row.attribute("r")) {
            row.append_attribute("r").set_value(r); // make the implied number explicit
        }
        // If two row elements carry the same number, the index keeps the later one, and writes to
        // that row go there.
        rows_[r] = row;
        long long implied_column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (!is_element(cell, "c")) {
                continue;
            }
            // Cells without a usable reference count on from the previous cell: in row 3, a bare
            // cell after B3 is written back as C3. cell_node compares these references, so it
            // would otherwise pass such a cell over.
            long long column = implied_column + 1;
            long long cell_row = 0;
            if (auto ref = cell.attribute("r"); ref && split_ref(ref.value(), column, cell_row)) {
                implied_column = column;
                continue;
            }
            implied_column = column;
            cell.remove_attribute("r");
            cell.prepend_attribute("r").set_value(format_pos({r, column}).c_str());
        }
    }

    if (auto merges = root.child(name("mergeCells").c_str())) {
        const std::string merge_name = name("mergeCell");
        for (pugi::xml_node merge : merges.children(merge_name.c_str())) {
            CellRange range;
            // Areas whose reference can't be parsed are left in the XML but take no part in
            // merge_anchor.
            if (parse_range(merge.attribute("ref").value(), range)) {
                merged_.push_back(range);
            }
        }
    }
}

XlsxSheet::~XlsxSheet() = default;

std::string XlsxSheet::name(const char* local) const {
    return prefix_ + local;
}

// A merged area shows only its top-left cell, so a value meant for B3 in A2:C4 has to go to A2.
// set_number and set_text don't do this themselves; they write to the position they are given.
CellPos XlsxSheet::merge_anchor(const CellPos& pos) const {
    for (const auto& range : merged_) {
        if (range.contains(pos)) {
            return range.first;
        }
    }
    return pos;
}

// Returns the indexed row or creates it in ascending order: with rows 1 and 5 present, row 3 is
// inserted before 5. A new row is added to the index at once, so that the next request finds it
// instead of making a duplicate.
pugi::xml_node XlsxSheet::row_node(long long row) {
    if (auto it = rows_.find(row); it != rows_.end()) {
        return it->second;
    }
    pugi::xml_node node;
    if (auto next = rows_.upper_bound(row); next != rows_.end()) {
        node = sheet_data_.insert_child_before(name("row").c_str(), next->second);
    } else {
        node = sheet_data_.append_child(name("row").c_str());
    }
    node.append_attribute("r").set_value(row);
    rows_[row] = node;
    return node;
}

// A row style counts only when the row is marked customFormat, and it then wins over the column
// style. Otherwise the first col entry whose min to max span holds the column decides; an entry
// without a max matches nothing. An empty result means no style.
std::string XlsxSheet::style_for_new_cell(pugi::xml_node row, long long column) const {
    if (truthy_attribute(row.attribute("customFormat")) && row.attribute("s")) {
        return row.attribute("s").value();
    }
    if (auto cols = doc_->document_element().child(name("cols").c_str())) {
        const std::string col_name = name("col");
        for (pugi::xml_node col : cols.children(col_name.c_str())) {
            if (column >= col.attribute("min").as_llong(0) && column <= col.attribute("max").as_llong(-1)) {
                return col.attribute("style").value();
            }
        }
    }
    return {};
}

// Returns an existing cell untouched. A new one goes before the first cell with a higher column,
// gets its reference and inherited style, and may change the row's spans and the sheet's
// dimension. Cells must be in column order for the scan to stop at the right place.
pugi::xml_node XlsxSheet::cell_node(const CellPos& pos) {
    pugi::xml_node row = row_node(pos.row);
    pugi::xml_node before;
    for (pugi::xml_node cell : row.children()) {
        if (cell.type() != pugi::node_element) {
            continue;
        }
        if (!is_element(cell, "c")) {
            before = cell; // extLst closes the row
            break;
        }
        long long column = 0;
        long long cell_row = 0;
        if (split_ref(cell.attribute("r").value(), column, cell_row)) {
            if (column == pos.column) {
                return cell;
            }
            if (column > pos.column) {
                before = cell;
                break;
            }
        }
    }
    pugi::xml_node cell =
        before ? row.insert_child_before(name("c").c_str(), before) : row.append_child(name("c").c_str());
    cell.append_attribute("r").set_value(format_pos(pos).c_str());
    const std::string style = style_for_new_cell(row, pos.column);
    // Style 0 is the default for a cell without the attribute, so it isn't written.
    if (!style.empty() && style != "0") {
        cell.append_attribute("s").set_value(style.c_str());
    }
    if (auto spans = row.attribute("spans")) {
        // Spans are an optional hint; drop it when the new cell lies outside.
        bool covered = false;
        std::istringstream parts(spans.value());
        std::string part;
        // The attribute can hold several spans separated by blanks, and one that covers the column
        // is enough: with "1:3 6:9", column 7 is covered and column 5 is not.
        while (parts >> part) {
            const size_t colon = part.find(':');
            if (colon != std::string::npos) {
                const long long lo = std::atoll(part.substr(0, colon).c_str());
                const long long hi = std::atoll(part.substr(colon + 1).c_str());
                covered = covered || (pos.column >= lo && pos.column <= hi);
            }
        }
        if (!covered) {
            row.remove_attribute(spans);
        }
    }
    extend_dimension(pos);
    return cell;
}

// Grows the recorded used range to take in a new cell: "A1:C5" with E2 added becomes "A1:E5". A
// missing or unreadable dimension is left as it is.
void XlsxSheet::extend_dimension(const CellPos& pos) {
    pugi::xml_node dim = doc_->document_element().child(name("dimension").c_str());
    CellRange range;
    if (!dim || !parse_range(dim.attribute("ref").value(), range)) {
        return;
    }
    if (range.contains(pos)) {
        return;
    }
    range.first = {std::min(range.first.row, pos.row), std::min(range.first.column, pos.column)};
    range.last = {std::max(range.last.row, pos.row), std::max(range.last.column, pos.column)};
    const std::string ref = format_pos(range.first) + ":" + format_pos(range.last);
    dim.attribute("ref").set_value(ref.c_str());
}

// Must run while the master still has its formula element, because the group index is read from
// it. Only the formula elements of the other members are removed; the master's own is left to
// clear_cell.
void XlsxSheet::detach_shared_formula(pugi::xml_node master) {
    // The other cells of the group hold no formula text of their own: they keep
    // their last values instead of pointing at a master that no longer exists.
    const std::string si = master.attribute("si").value();
    const std::string cell_name = name("c");
    for (auto& [r, row] : rows_) {
        for (pugi::xml_node cell : row.children(cell_name.c_str())) {
            pugi::xml_node f = cell.child(name("f").c_str());
            if (f && std::string_view(f.attribute("t").value()) == "shared" &&
                si == f.attribute("si").value() && f != master) {
                cell.remove_child(f);
            }
        }
    }
}

// Empties a cell for a new value but keeps its "s" attribute, and with it the format. The flag set
// here is never reset, so one lost formula is remembered until the sheet is saved.
void XlsxSheet::clear_cell(pugi::xml_node cell) {
    if (pugi::xml_node f = cell.child(name("f").c_str())) {
        removed_formula_ = true;
        // In a shared group only the master carries "ref". Overwriting any other member leaves the
        // group intact, so nothing needs detaching then.
        if (std::string_view(f.attribute("t").value()) == "shared" && f.attribute("ref")) {
            detach_shared_formula(f);
        }
    }
    for (const char* child : {"f", "v", "is"}) {
        while (pugi::xml_node n = cell.child(name(child).c_str())) {
            cell.remove_child(n);
        }
    }
    // A leftover "t" would make the new content be read as the old type, for example a number as a
    // shared string index; "vm" and "cm" point to metadata of the old value.
    for (const char* attr : {"t", "vm", "cm"}) {
        cell.remove_attribute(attr);
    }
}

// The text is stored unchecked, so the caller must pass a valid number. With "t" cleared the cell
// has the default type, which is numeric.
void XlsxSheet::set_number(const CellPos& pos, const std::string& number) {
    pugi::xml_node cell = cell_node(pos);
    clear_cell(cell);
    // An extLst has to stay the last child of a cell, so the value goes in front of it.
    pugi::xml_node ext = cell.child(name("extLst").c_str());
    pugi::xml_node v =
        ext ? cell.insert_child_before(name("v").c_str(), ext) : cell.append_child(name("v").c_str());
    v.text().set(number.c_str());
}

// Stores the text inside the cell itself, so the workbook's shared string table needs no change.
void XlsxSheet::set_text(const CellPos& pos, std::string_view text) {
    pugi::xml_node cell = cell_node(pos);
    clear_cell(cell);
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node ext = cell.child(name("extLst").c_str());
    pugi::xml_node is =
        ext ? cell.insert_child_before(name("is").c_str(), ext) : cell.append_child(name("is").c_str());
    pugi::xml_node t = is.append_child(name("t").c_str());
    const std::string safe = xml_safe_text(text);
    // Without this mark, a reading application may drop blanks at the ends of the text.
    if (safe != trim_white_space(safe) || safe.find_first_of("\t\n\r") != std::string::npos) {
        t.append_attribute("xml:space").set_value("preserve");
    }
    t.append_child(pugi::node_pcdata).set_value(safe.c_str());
}

// Looks at the tree as it is now, so formulas already removed by writes no longer count.
bool XlsxSheet::has_formulas() const {
    const std::string cell_name = name("c");
    for (const auto& [r, row] : rows_) {
        for (pugi::xml_node cell : row.children(cell_name.c_str())) {
            if (cell.child(name("f").c_str())) {
                return true;
            }
        }
    }
    return false;
}

std::string XlsxSheet::xml() const {
    return xlsx_xml::to_text(*doc_);
}

} // namespace kestrona
