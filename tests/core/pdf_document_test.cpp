// Document wrapper: open failures carry MuPDF's message; a placeholder until fixtures exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/pdf/document.h"
#include "tests/support/test_paths.h"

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

// Catches: a password-protected file opened as if it were blank instead of refused.
TEST(PdfDocument, EncryptedFileNeedingAPasswordIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "encrypts with Debian's qpdf through a POSIX shell line (not in a Windows build)";
#endif
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    const auto dir = std::filesystem::temp_directory_path() / "kestrona_doc_test_enc";
    std::filesystem::create_directories(dir);
    const auto plain =
        std::filesystem::path(kestrona::test_paths::source_dir()) / "samples" / "demo-drawing.pdf";
    const auto locked = dir / "locked.pdf";
    const std::string cmd =
        "qpdf --encrypt secret owner 256 -- '" + plain.string() + "' '" + locked.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    try {
        Document::open(locked);
        ADD_FAILURE() << "opened an encrypted file without its password";
    } catch (const PdfError& e) {
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Document::open(plain).page_count(), 2);
    std::filesystem::remove_all(dir);
}
