// Document wrapper: open failures carry MuPDF's message; a placeholder until fixtures exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/pdf/document.h"
#include "tests/support/test_paths.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

using kestrona::pdf::Document;
using kestrona::pdf::PdfError;

TEST(PdfDocument, OpenFailuresThrowPdfError) {
    // The folder has a fixed name under the system temp directory, so create_directories has to
    // accept a folder left by an earlier run.
    const auto dir = std::filesystem::temp_directory_path() / "kestrona_doc_test";
    // A directory named like a PDF covers a path that exists but cannot be read as a file.
    // Creating it also creates its parent, which the write of text.pdf needs.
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

namespace {

// The darkest value of any channel in the image's column x.
int darkest_in_column(const kestrona::pdf::RgbImage& image, int x) {
    int darkest = 255;
    for (int y = 0; y < image.height; ++y) {
        const auto* p = &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.stride) +
                                      static_cast<size_t>(x) * 3];
        darkest = std::min({darkest, int(p[0]), int(p[1]), int(p[2])});
    }
    return darkest;
}

} // namespace

// Catches: hairlines fading to nothing when the page is drawn small (the canvas at
// its fit zoom shows a page drawn at a few pixels per point, then scaled down).
TEST(PdfDocument, StrokeFloorKeepsHairlinesVisible) {
    kestrona::fixture::TempFolder dir("kestrona-hairline");
    kestrona::fixture::PdfBuilder builder;
    builder.add_page(200, 100).line({100.3, 10}, {100.3, 90}, 0.02);
    builder.save(dir / "hairline.pdf");
    const auto doc = kestrona::pdf::Document::open(dir / "hairline.pdf");
    const auto plain = doc.render(0, 0.5);
    const auto floored = doc.render(0, 0.5, 1.0);
    EXPECT_GT(darkest_in_column(plain, 50), 180);   // as the page says: a faint grey
    EXPECT_LT(darkest_in_column(floored, 50), 128); // one pixel wide: clearly drawn
    // The floor does not stay behind in the thread's context.
    EXPECT_EQ(darkest_in_column(doc.render(0, 0.5), 50), darkest_in_column(plain, 50));
}
