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
#include "tools/fixture/pdf_builder.h"

namespace kestrona::testing_support {

// A fresh folder below the system's temporary folder; its "prog" subfolder is the
// program folder for the test's lifetime.
class TempProgramDir {
  public:
    TempProgramDir() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() /
                ("kestrona_store_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "prog");
        set_program_dir_override(root_ / "prog");
    }
    ~TempProgramDir() {
        set_program_dir_override({});
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "prog" / "data"; }
    std::filesystem::path file(const std::string& utf8_name) const {
        return root_ / path_from_utf8(utf8_name);
    }

  private:
    std::filesystem::path root_;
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

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace kestrona::testing_support
