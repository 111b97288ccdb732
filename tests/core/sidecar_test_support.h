// Helpers for the document-store tests: a temporary program folder that the store
// writes into (never the source tree), and small fixture PDFs.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "core/common/program_folders.h"
#include "core/store/sidecar_data.h"
#include "tools/fixture/pdf_builder.h"
#include "tests/support/test_files.h"

namespace kestrona::testing_support {

// A fresh folder below the system's temporary folder; its "prog" subfolder is the
// program folder for the test's lifetime.
class TempProgramDir {
  public:
    TempProgramDir() : folder_("kestrona_store") {
        std::filesystem::create_directories(folder_.path() / "prog");
        set_program_dir_override(folder_.path() / "prog");
    }
    ~TempProgramDir() { set_program_dir_override({}); }
    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path data() const { return folder_.path() / "prog" / "data"; }
    std::filesystem::path file(const std::string& utf8_name) const { return folder_ / utf8_name; }

  private:
    test_support::TempFolder folder_;
};

struct FixturePdfOptions {
    std::optional<std::string> keywords;
    bool omit_info = false;
    int pages = 1;
};

inline void write_fixture_pdf(const std::filesystem::path& path, const FixturePdfOptions& options = {}) {
    fixture::PdfBuilder pdf;
    for (int i = 0; i < options.pages; ++i) {
        auto& page = pdf.add_page(fixture::PageSetup::a4_landscape());
        page.text("Page " + std::to_string(i + 1), {100, 100}, 12);
        page.line({90, 110}, {300, 110});
    }
    if (options.keywords) {
        pdf.set_keywords(*options.keywords);
    }
    if (options.omit_info) {
        pdf.omit_info();
    }
    pdf.save(path);
}

using kestrona::test_support::read_file;

using kestrona::test_support::write_file;

// A record of one entry (zone A1, a box) with `text`.
inline SidecarData data_with(const std::string& text) {
    SidecarData data;
    DimEntry entry;
    entry.zone = "A1";
    entry.text = text;
    entry.bbox = {10, 20, 30, 40};
    data.entries.push_back(entry);
    return data;
}

} // namespace kestrona::testing_support
