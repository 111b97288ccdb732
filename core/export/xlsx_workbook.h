// XlsxWorkbook: an xlsx package opened for writing cells into its active sheet
// (the sheet that was selected when the workbook was saved). Only the active
// sheet's part is rewritten on save; when a written cell held a formula the stale
// calculation chain is dropped, and a workbook with formulas is marked to be
// recalculated when it is opened next, so results that depend on written cells
// are up to date. Everything else in the package is copied byte for byte.
//
// Opening validates the package (zip, workbook part, relationships, active sheet
// XML) and throws XlsxFormatError when it is no usable xlsx, XlsxLimitError when it
// breaks a bound of the container (xlsx_zip.h), XlsxError otherwise.
// One object per thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/export/xlsx_sheet.h"
#include "core/export/xlsx_zip.h"

namespace kestrona {

class XlsxWorkbook {
  public:
    XlsxWorkbook(const std::filesystem::path& path, ZipArchive::Mode mode);
    ~XlsxWorkbook();

    const std::string& active_sheet_name() const { return active_name_; }
    const std::string& active_sheet_part() const { return active_part_; }
    XlsxSheet& active_sheet() { return *sheet_; }

    // The bytes of the workbook with the active sheet written back (Edit mode only);
    // the file it was opened from is not touched.
    std::string save();

  private:
    void drop_calc_chain();
    void request_full_calculation();
    bool workbook_has_formulas();

    ZipArchive zip_;
    std::string workbook_part_;
    std::string workbook_rels_part_;
    std::string active_name_;
    std::string active_part_;
    std::unique_ptr<XlsxSheet> sheet_;
};

} // namespace kestrona
