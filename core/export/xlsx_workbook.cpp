// The package structure of an xlsx file: root relationships, workbook part, its
// relationships, the active sheet, the calculation chain.
#include "core/export/xlsx_workbook.h"

#include <cstring>
#include <vector>

#include <pugixml.hpp>

#include "core/export/xlsx_xml.h"

namespace kestrona {
namespace {

using xlsx_xml::local_name;
using xlsx_xml::PARSE_FLAGS;

// Opens an xlsx package, follows its relationships from the root to the workbook part and on to
// the active worksheet, and hands that sheet's XML to an XlsxSheet for editing. Cell edits stay in
// that object until save(), which puts the sheet back into the archive, removes the calculation
// chain if a formula was lost, requests a recalculation if formulas remain, and commits. Element
// names are compared without their prefix, since files may choose any prefix for the same
// namespace.
bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The part name serves only the error message, so the user learns which piece of the package is
// broken.
void load_xml(pugi::xml_document& doc, const std::string& text, const std::string& part) {
    if (!doc.load_buffer(text.data(), text.size(), PARSE_FLAGS, pugi::encoding_utf8)) {
        throw XlsxFormatError("工作簿部件「" + part + "」不是有效的 XML");
    }
}

// For parts the package can't do without: a missing one is an error here, while optional parts are
// read from the archive directly.
std::string read_part(const ZipArchive& zip, const std::string& part) {
    auto text = zip.read(part);
    if (!text) {
        throw XlsxFormatError("工作簿缺少部件「" + part + "」");
    }
    return *text;
}

// The folder of a part ("xl/" for "xl/workbook.xml").
std::string part_folder(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string resolve_target(const std::string& folder, const std::string& target) {
    // A target with a leading slash starts at the package root, any other at the source folder.
    // From "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../a.xml" gives
    // "a.xml"; the result has no leading slash, like the archive's entry names.
    std::string joined = (!target.empty() && target[0] == '/') ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
            // A ".." at the root is ignored, so a path can't climb out of the package.
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

// The relationships part of `part` ("xl/_rels/workbook.xml.rels").
std::string rels_part_of(const std::string& part) {
    const std::string folder = part_folder(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// Returns an empty node when nothing matches. pugixml lets such a node be queried further, so
// lookups can be chained without a check at each step.
pugi::xml_node child_by_local(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node n : parent.children()) {
        if (n.type() == pugi::node_element && local_name(n.name()) == local) {
            return n;
        }
    }
    return {};
}

// Relationship id attribute of a <sheet> ("r:id" under whatever prefix).
const char* sheet_rel_id(pugi::xml_node sheet) {
    for (pugi::xml_attribute a : sheet.attributes()) {
        // The colon is required so that only a namespaced attribute counts, not a plain "id".
        if (std::strchr(a.name(), ':') != nullptr && local_name(a.name()) == "id") {
            return a.value();
        }
    }
    return "";
}

// True when the XML text holds an element whose local name is "f".
bool has_formula_element(const std::string& xml) {
    // Scans the raw text instead of building a tree. "<f>", "<f/>" and "<x:f t=" match; "</f>"
    // doesn't, as the slash ends the name before it starts, and "<formula>" doesn't, as its name
    // is longer than one character.
    for (size_t pos = xml.find('<'); pos != std::string::npos; pos = xml.find('<', pos + 1)) {
        size_t i = pos + 1;
        size_t name_start = i;
        while (i < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[i])) || xml[i] == '_' ||
                                  xml[i] == ':' || xml[i] == '-' || xml[i] == '.')) {
            // Each colon restarts the name, so a prefix doesn't count towards its length.
            if (xml[i] == ':') {
                name_start = i + 1;
            }
            ++i;
        }
        if (i - name_start == 1 && xml[name_start] == 'f' && i < xml.size() &&
            (xml[i] == '>' || xml[i] == '/' || std::isspace(static_cast<unsigned char>(xml[i])))) {
            return true;
        }
    }
    return false;
}

} // namespace

// Resolves everything the other methods need and fails early: once it returns, the workbook part,
// its relationships part and the active worksheet part are known and have been read.
XlsxWorkbook::XlsxWorkbook(const std::filesystem::path& path, ZipArchive::Mode mode) : zip_(path, mode) {
    // Root relationships name the workbook part.
    pugi::xml_document root_rels;
    load_xml(root_rels, read_part(zip_, "_rels/.rels"), "_rels/.rels");
    for (pugi::xml_node rel : child_by_local(root_rels, "Relationships").children()) {
        // Only the end of the type is compared, because the transitional and strict forms of the
        // format use different addresses with the same last segment.
        if (ends_with(rel.attribute("Type").value(), "/officeDocument")) {
            workbook_part_ = resolve_target("", rel.attribute("Target").value());
            break;
        }
    }
    if (workbook_part_.empty()) {
        throw XlsxFormatError("工作簿缺少主部件");
    }
    workbook_rels_part_ = rels_part_of(workbook_part_);

    pugi::xml_document workbook;
    load_xml(workbook, read_part(zip_, workbook_part_), workbook_part_);
    const pugi::xml_node wb = workbook.document_element();
    if (local_name(wb.name()) != "workbook") {
        throw XlsxFormatError("工作簿主部件不是 Excel 工作簿");
    }
    std::vector<pugi::xml_node> sheets;
    for (pugi::xml_node s : child_by_local(wb, "sheets").children()) {
        if (s.type() == pugi::node_element && local_name(s.name()) == "sheet") {
            sheets.push_back(s);
        }
    }
    if (sheets.empty()) {
        throw XlsxFormatError("工作簿中没有工作表");
    }
    // activeTab is a zero-based position in the sheet list. A missing value means the first sheet,
    // and so does one out of range, such as 5 with three sheets.
    long long active =
        child_by_local(child_by_local(wb, "bookViews"), "workbookView").attribute("activeTab").as_llong(0);
    if (active < 0 || active >= static_cast<long long>(sheets.size())) {
        active = 0;
    }
    const pugi::xml_node sheet = sheets[static_cast<size_t>(active)];
    active_name_ = sheet.attribute("name").value();
    const std::string rel_id = sheet_rel_id(sheet);

    pugi::xml_document wb_rels;
    load_xml(wb_rels, read_part(zip_, workbook_rels_part_), workbook_rels_part_);
    for (pugi::xml_node rel : child_by_local(wb_rels, "Relationships").children()) {
        if (rel_id == rel.attribute("Id").value()) {
            // Chart sheets are listed among the sheets too, but they have no cells; the
            // relationship type is what tells them apart.
            if (!ends_with(rel.attribute("Type").value(), "/worksheet")) {
                throw XlsxError("活动工作表「" + active_name_ + "」不是普通工作表，无法写入单元格");
            }
            active_part_ = resolve_target(part_folder(workbook_part_), rel.attribute("Target").value());
        }
    }
    if (active_part_.empty()) {
        throw XlsxFormatError("找不到活动工作表「" + active_name_ + "」的部件");
    }
    sheet_ = std::make_unique<XlsxSheet>(read_part(zip_, active_part_));
}

XlsxWorkbook::~XlsxWorkbook() = default;

// The active sheet is asked through its parsed tree, and the other worksheets are searched in the
// archive. The ".xml" ending keeps out their relationship files, which lie under the same folder
// and end in ".rels".
bool XlsxWorkbook::workbook_has_formulas() {
    if (sheet_->has_formulas()) {
        return true;
    }
    for (const auto& name : zip_.entry_names()) {
        if (name != active_part_ && name.find("worksheets/") != std::string::npos &&
            ends_with(name, ".xml") && has_formula_element(read_part(zip_, name))) {
            return true;
        }
    }
    return false;
}

// The chain lists the cells that hold formulas, so it is wrong once one of them is gone;
// spreadsheet applications rebuild it when it is absent. It is taken out in three places: the
// workbook's relationships, the part itself and its content type entry.
void XlsxWorkbook::drop_calc_chain() {
    pugi::xml_document rels;
    load_xml(rels, read_part(zip_, workbook_rels_part_), workbook_rels_part_);
    pugi::xml_node list = child_by_local(rels, "Relationships");
    std::string chain_part;
    for (pugi::xml_node rel : list.children()) {
        if (ends_with(rel.attribute("Type").value(), "/calcChain")) {
            chain_part = resolve_target(part_folder(workbook_part_), rel.attribute("Target").value());
            list.remove_child(rel);
            // The loop has to end here, since the node it stands on has just been removed.
            break;
        }
    }
    // Without a chain nothing has been changed yet, and the archive is left as it is.
    if (chain_part.empty()) {
        return;
    }
    zip_.replace(workbook_rels_part_, xlsx_xml::to_text(rels));
    zip_.remove(chain_part);
    if (auto types_text = zip_.read("[Content_Types].xml")) {
        pugi::xml_document types;
        load_xml(types, *types_text, "[Content_Types].xml");
        pugi::xml_node list_types = types.document_element();
        for (pugi::xml_node o : list_types.children()) {
            if (local_name(o.name()) == "Override" &&
                std::string_view(o.attribute("PartName").value()) == "/" + chain_part) {
                list_types.remove_child(o);
                zip_.replace("[Content_Types].xml", xlsx_xml::to_text(types));
                break;
            }
        }
    }
}

// Formulas keep the results last stored with them, which may no longer fit the newly written
// cells. This sets the workbook flag that makes the application recalculate on opening.
void XlsxWorkbook::request_full_calculation() {
    pugi::xml_document workbook;
    load_xml(workbook, read_part(zip_, workbook_part_), workbook_part_);
    pugi::xml_node wb = workbook.document_element();
    pugi::xml_node calc = child_by_local(wb, "calcPr");
    if (!calc) {
        const std::string root_name = wb.name();
        const std::string prefix = root_name.substr(0, root_name.size() - local_name(wb.name()).size());
        pugi::xml_node after;
        // calcPr has a fixed place among the workbook's children. The names are in document order,
        // so the last one present is the element it must follow.
        for (const char* before : {"sheets", "functionGroups", "externalReferences", "definedNames"}) {
            if (auto n = child_by_local(wb, before)) {
                after = n;
            }
        }
        calc = after ? wb.insert_child_after((prefix + "calcPr").c_str(), after)
                     : wb.append_child((prefix + "calcPr").c_str());
    }
    if (std::string_view(calc.attribute("fullCalcOnLoad").value()) == "1") {
        return;
    }
    // Setting the value of an absent attribute does nothing in pugixml, so it is created first.
    if (!calc.attribute("fullCalcOnLoad")) {
        calc.append_attribute("fullCalcOnLoad");
    }
    calc.attribute("fullCalcOnLoad").set_value("1");
    zip_.replace(workbook_part_, xlsx_xml::to_text(workbook));
}

// The order matters: the edited sheet goes into the archive before anything else, and the formula
// check runs after the writes, so a workbook whose last formula was overwritten gets no
// recalculation request. Nothing is committed until all parts have been updated.
std::string XlsxWorkbook::save() {
    zip_.replace(active_part_, sheet_->xml());
    if (sheet_->removed_formula()) {
        drop_calc_chain();
    }
    if (workbook_has_formulas()) {
        request_full_calculation();
    }
    return zip_.commit();
}

} // namespace kestrona
