// Document wrapper: open failures carry MuPDF's message; a placeholder until fixtures exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/pdf/document.h"

using kestrona::pdf::Document;
using kestrona::pdf::PdfError;

TEST(PdfDocument, OpenFailuresThrowPdfError) {
    const auto dir = std::filesystem::temp_directory_path() / "kestrona_doc_test";
    std::filesystem::create_directories(dir / "folder.pdf");
    { std::ofstream(dir / "text.pdf") << "not a pdf at all"; }
    EXPECT_THROW(Document::open(dir / "missing.pdf"), PdfError);
    EXPECT_THROW(Document::open(dir / "folder.pdf"), PdfError);
    EXPECT_THROW(Document::open(dir / "text.pdf"), PdfError);
    std::filesystem::remove_all(dir);
}
