// Sidecar files beside the program and the pointer in the PDF's Keywords: the rename
// and copy cases, read-only PDFs, damaged files, and PDFs that stay readable by
// other programs after many pointer writes.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdlib>

#include "core/pdf/document.h"
#include "core/store/sidecar_pointer.h"
#include "core/store/sidecar_store.h"
#include "core/store/sidecar_text.h"
#include "tests/core/sidecar_test_support.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using testing_support::data_with;
using testing_support::read_file;
using testing_support::TempProgramDir;
using testing_support::write_file;
using testing_support::write_fixture_pdf;

// A fresh PDF whose sidecar holds one entry with `text`, pointer written.
fs::path pdf_with_sidecar(const TempProgramDir& dir, const std::string& name, const std::string& text) {
    const auto path = dir.file(name);
    write_fixture_pdf(path);
    auto doc = pdf::Document::open(path);
    SidecarData data = data_with(text);
    save_sidecar(path, data, doc);
    return path;
}

std::optional<std::string> pointer_on_disk(const fs::path& pdf) {
    return read_sidecar_key(pdf::Document::open(pdf));
}

// --- the pointer text -------------------------------------------------------

// Catches: a later pointer item used when the first is empty, untrimmed keys.
TEST(SidecarPointer, ReadsTheFirstPointerItem) {
    const struct {
        std::optional<std::string> keywords;
        std::optional<std::string> key;
    } cases[] = {
        {"drawing, pdf-dim-sidecar=a.pdf.dim.json", "a.pdf.dim.json"},
        {"pdf-dim-sidecar=", std::nullopt},
        {"pdf-dim-sidecar=, pdf-dim-sidecar=b.pdf.dim.json", std::nullopt},
        {" x ,pdf-dim-sidecar=  零件.pdf.dim.json  ,y", "零件.pdf.dim.json"},
        {"drawing", std::nullopt},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"xpdf-dim-sidecar=a", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sidecar_key_from_keywords(c.keywords), c.key) << c.keywords.value_or("(none)");
    }
}

// Catches: empty items kept, old pointers kept, wrong separator.
TEST(SidecarPointer, MergesTheKeyIntoKeywords) {
    EXPECT_EQ(keywords_with_sidecar_key(" x ,, y ,pdf-dim-sidecar=old", "k"), "x, y, pdf-dim-sidecar=k");
    EXPECT_EQ(keywords_with_sidecar_key(std::nullopt, "k"), "pdf-dim-sidecar=k");
    EXPECT_EQ(keywords_with_sidecar_key("pdf-dim-sidecar=a, pdf-dim-sidecar=b", "c"), "pdf-dim-sidecar=c");
    EXPECT_EQ(keywords_without_sidecar_key("a, pdf-dim-sidecar=b ,c"), "a, c");
}

// --- load and save ----------------------------------------------------------

// Catches: escaped Chinese, a wrong file name, a pointer not written on first save.
TEST(SidecarStore, ChineseNameSavesUnescapedAndPointsThePdf) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("零件.pdf");
    write_fixture_pdf(pdf_path);
    auto doc = pdf::Document::open(pdf_path);
    auto loaded = load_sidecar(pdf_path, doc);
    EXPECT_TRUE(loaded.hints.empty());
    EXPECT_TRUE(loaded.data.entries.empty());
    EXPECT_EQ(loaded.data.source_pdf, "零件.pdf");
    EXPECT_FALSE(pointer_on_disk(pdf_path)) << "nothing is written at load time without a sidecar";

    SidecarData data = data_with("Ø20 公差");
    const auto saved = save_sidecar(pdf_path, data, doc);
    EXPECT_TRUE(saved.hints.empty());
    EXPECT_EQ(saved.path, dir.data() / path_from_utf8("零件.pdf.dim.json"));
    const std::string text = read_file(saved.path);
    EXPECT_NE(text.find("\"Ø20 公差\""), std::string::npos);
    EXPECT_NE(text.find("\"source_pdf\": \"零件.pdf\""), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(pointer_on_disk(pdf_path), "零件.pdf.dim.json");
    EXPECT_EQ(read_sidecar_key(doc), "零件.pdf.dim.json");
    // Leftover temporary files would pile up in the data folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.data()), fs::directory_iterator()), 1);
}

// Catches: the sidecar not following a renamed PDF, the pointer not rewritten.
TEST(SidecarStore, RenamedPdfTakesItsSidecarAlong) {
    TempProgramDir dir;
    const auto a = pdf_with_sidecar(dir, "a.pdf", "12");
    const auto b = dir.file("b.pdf");
    fs::rename(a, b);
    auto doc = pdf::Document::open(b);
    const auto loaded = load_sidecar(b, doc);
    EXPECT_EQ(loaded.hints, std::vector<std::string>{"PDF 已改名，sidecar 已同步为 b.pdf.dim.json"});
    EXPECT_EQ(loaded.path, dir.data() / "b.pdf.dim.json");
    ASSERT_EQ(loaded.data.entries.size(), 1u);
    EXPECT_EQ(loaded.data.entries[0].text, "12");
    EXPECT_EQ(loaded.data.source_pdf, "b.pdf");
    EXPECT_FALSE(fs::exists(dir.data() / "a.pdf.dim.json"));
    EXPECT_EQ(pointer_on_disk(b), "b.pdf.dim.json");
}

// Catches: a copied PDF opened first taking the rows away from the original (which
// then opened empty); the copy gets its own copy of the rows instead.
TEST(SidecarStore, CopiedPdfWithoutOwnSidecarCopiesTheRows) {
    TempProgramDir dir;
    const auto a = pdf_with_sidecar(dir, "a.pdf", "7");
    const std::string a_text = read_file(dir.data() / "a.pdf.dim.json");
    const auto b = dir.file("b.pdf");
    fs::copy_file(a, b);
    {
        auto doc = pdf::Document::open(b);
        const auto loaded = load_sidecar(b, doc);
        ASSERT_EQ(loaded.data.entries.size(), 1u);
        EXPECT_EQ(loaded.data.entries[0].text, "7");
        EXPECT_EQ(loaded.hints, std::vector<std::string>{"PDF 为副本，已复制 sidecar 为 b.pdf.dim.json"});
        EXPECT_EQ(loaded.path, dir.data() / "b.pdf.dim.json");
    }
    EXPECT_EQ(pointer_on_disk(b), "b.pdf.dim.json");
    EXPECT_EQ(read_file(dir.data() / "a.pdf.dim.json"), a_text);
    auto doc = pdf::Document::open(a);
    const auto loaded = load_sidecar(a, doc);
    ASSERT_EQ(loaded.data.entries.size(), 1u);
    EXPECT_EQ(loaded.data.entries[0].text, "7");
    EXPECT_TRUE(loaded.hints.empty());
}

// Catches: a copy whose original is gone (or no longer points at the sidecar)
// treated as a copy; that is a rename and the sidecar moves.
TEST(SidecarStore, CopyWhoseOriginalLostItsPointerIsARename) {
    TempProgramDir dir;
    const auto a = pdf_with_sidecar(dir, "a.pdf", "9");
    const auto b = dir.file("b.pdf");
    fs::copy_file(a, b);
    write_fixture_pdf(a); // the original now carries no pointer
    auto doc = pdf::Document::open(b);
    const auto loaded = load_sidecar(b, doc);
    EXPECT_EQ(loaded.hints, std::vector<std::string>{"PDF 已改名，sidecar 已同步为 b.pdf.dim.json"});
    EXPECT_FALSE(fs::exists(dir.data() / "a.pdf.dim.json"));
    ASSERT_EQ(loaded.data.entries.size(), 1u);
}

// Catches: overwriting the other file's rows at load time, or not saying which file
// was used; the next save writes under the new name and leaves the old one alone.
TEST(SidecarStore, CopiedPdfWithExistingSidecarUsesTheOldOne) {
    TempProgramDir dir;
    const auto a = pdf_with_sidecar(dir, "a.pdf", "from a");
    const auto b = dir.file("b.pdf");
    fs::copy_file(a, b);
    write_file(dir.data() / "b.pdf.dim.json", sidecar_to_text(data_with("old b")));
    const std::string a_text = read_file(dir.data() / "a.pdf.dim.json");
    auto doc = pdf::Document::open(b);
    auto loaded = load_sidecar(b, doc);
    EXPECT_EQ(loaded.hints,
              std::vector<std::string>{"data/b.pdf.dim.json 已存在，仍使用 data/a.pdf.dim.json"});
    EXPECT_EQ(loaded.path, dir.data() / "a.pdf.dim.json");
    EXPECT_EQ(loaded.data.entries.at(0).text, "from a");
    EXPECT_EQ(pointer_on_disk(b), "b.pdf.dim.json");
    const auto saved = save_sidecar(b, loaded.data, doc);
    EXPECT_TRUE(saved.hints.empty());
    EXPECT_EQ(sidecar_from_text(read_file(dir.data() / "b.pdf.dim.json")).entries.at(0).text, "from a");
    EXPECT_EQ(read_file(dir.data() / "a.pdf.dim.json"), a_text);
}

// Catches: a missing pointed-to file not reported; a pointer equal to the key but
// without file; a crafted pointer reaching outside the data folder.
TEST(SidecarStore, MissingAndForeignPointers) {
    TempProgramDir dir;
    const auto p = dir.file("p.pdf");
    write_fixture_pdf(p, {.keywords = "pdf-dim-sidecar=gone.pdf.dim.json"});
    {
        auto doc = pdf::Document::open(p);
        const auto loaded = load_sidecar(p, doc);
        EXPECT_EQ(loaded.hints,
                  std::vector<std::string>{"未找到 data/gone.pdf.dim.json，将新建 p.pdf.dim.json"});
        EXPECT_EQ(pointer_on_disk(p), "p.pdf.dim.json");
    }
    {
        auto doc = pdf::Document::open(p); // now points to itself, file still missing
        const auto loaded = load_sidecar(p, doc);
        EXPECT_EQ(loaded.hints,
                  std::vector<std::string>{"未找到 data/p.pdf.dim.json，将新建 p.pdf.dim.json"});
        EXPECT_EQ(loaded.path, dir.data() / "p.pdf.dim.json");
    }
    // A pointer that climbs out of the data folder must never move that file in.
    const auto victim = dir.root() / "victim.json";
    write_file(victim, sidecar_to_text(data_with("secret")));
    const auto q = dir.file("q.pdf");
    write_fixture_pdf(q, {.keywords = "pdf-dim-sidecar=../../victim.json"});
    auto doc = pdf::Document::open(q);
    const auto loaded = load_sidecar(q, doc);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(loaded.data.entries.empty());
    EXPECT_EQ(loaded.hints.at(0), "未找到 data/../../victim.json，将新建 q.pdf.dim.json");
}

// Catches: damaged files silently replaced at load time, or loaded as partial data.
TEST(SidecarStore, DamagedSidecarLoadsEmptyAndStaysOnDisk) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("d.pdf");
    write_fixture_pdf(pdf_path);
    const std::string damaged[] = {"{\"entries\": [{\"bbox\": [1, 2, 3]}]}", "[]", "garbage",
                                   "{\"version\": NaN}"};
    for (const auto& text : damaged) {
        fs::create_directories(dir.data());
        write_file(dir.data() / "d.pdf.dim.json", text);
        auto doc = pdf::Document::open(pdf_path);
        auto loaded = load_sidecar(pdf_path, doc);
        EXPECT_TRUE(loaded.data.entries.empty()) << text;
        EXPECT_EQ(
            loaded.hints,
            std::vector<std::string>{"尺寸数据文件损坏（d.pdf.dim.json），已忽略；保存时原文件将改名保留"})
            << text;
        EXPECT_EQ(read_file(dir.data() / "d.pdf.dim.json"), text);
    }
    auto doc = pdf::Document::open(pdf_path);
    auto loaded = load_sidecar(pdf_path, doc);
    save_sidecar(pdf_path, loaded.data, doc); // the next save replaces the damaged file
    EXPECT_NO_THROW(sidecar_from_text(read_file(dir.data() / "d.pdf.dim.json")));
}

// The file's identity on its volume (inode, or NTFS file index): a replaced file
// gets a new one.
std::uint64_t file_identity(const fs::path& path) {
#ifdef _WIN32
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (file != INVALID_HANDLE_VALUE) {
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
    }
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    struct stat st {};
    ::stat(path.c_str(), &st);
    return static_cast<std::uint64_t>(st.st_ino);
#endif
}

// Catches: a read-only PDF rewritten (MuPDF's full save replaces even a 0444 file),
// the hint missing, or repeated on later saves of the same open document.
TEST(SidecarStore, ReadOnlyPdfCostsOnlyThePointer) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("ro.pdf");
    write_fixture_pdf(pdf_path, {.keywords = "drawing"});
    fs::permissions(pdf_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = read_file(pdf_path);
    const auto identity_before = file_identity(pdf_path);

    auto doc = pdf::Document::open(pdf_path);
    auto loaded = load_sidecar(pdf_path, doc);
    EXPECT_TRUE(loaded.hints.empty());
    SidecarData data = data_with("1");
    auto first = save_sidecar(pdf_path, data, doc);
    EXPECT_EQ(first.hints,
              std::vector<std::string>{"PDF 为只读，未能写入关联信息；数据已保存到 data/ro.pdf.dim.json"});
    EXPECT_TRUE(fs::exists(first.path));
    auto second = save_sidecar(pdf_path, data, doc);
    EXPECT_TRUE(second.hints.empty()) << "the open document already carries the pointer";
    EXPECT_EQ(read_sidecar_key(doc), "ro.pdf.dim.json");
    EXPECT_EQ(doc.keywords(), "drawing, pdf-dim-sidecar=ro.pdf.dim.json");

    EXPECT_EQ(read_file(pdf_path), before);
    EXPECT_EQ(file_identity(pdf_path), identity_before) << "the read-only PDF was replaced";

    // Opening it again (sidecar now exists, no pointer on disk): the load hint.
    auto again = pdf::Document::open(pdf_path);
    EXPECT_EQ(load_sidecar(pdf_path, again).hints, std::vector<std::string>{"PDF 为只读，未能写入关联信息"});
#ifdef _WIN32
    // Windows refuses to rename a file that a program holds open.
    { const pdf::Document closing_first = std::move(doc), closing_again = std::move(again); }
#endif
    fs::rename(pdf_path, dir.file("ro2.pdf"));
}

// Catches: MuPDF's "not a dict" for files without /Info, i.e. a pointer that can
// never be written into such PDFs.
TEST(SidecarStore, PdfWithoutInfoGetsThePointer) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("noinfo.pdf");
    write_fixture_pdf(pdf_path, {.omit_info = true});
    auto doc = pdf::Document::open(pdf_path);
    SidecarData data = data_with("3");
    EXPECT_TRUE(save_sidecar(pdf_path, data, doc).hints.empty());
    EXPECT_EQ(pointer_on_disk(pdf_path), "noinfo.pdf.dim.json");
}

// Outside readers (qpdf, pdfinfo) are run through POSIX shell lines: Debian only.
bool tool_available(const char* tool) {
#ifdef _WIN32
    (void)tool;
    return false;
#endif
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int run_quiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Catches the broken cross-reference chain MuPDF writes on a second incremental
// save from one open document: the PDF must stay clean for other readers through
// many open → pointer → rename → open → save rounds, the app's own pattern.
TEST(SidecarStore, PdfStaysCleanThroughManyPointerWrites) {
    TempProgramDir dir;
    fs::path current = dir.file("round0.pdf");
    write_fixture_pdf(current, {.keywords = "keep me", .pages = 3});
    for (int round = 1; round <= 6; ++round) {
        auto doc = pdf::Document::open(current);
        auto loaded = load_sidecar(current, doc);
        loaded.data.entries.push_back(data_with("r" + std::to_string(round)).entries[0]);
        save_sidecar(current, loaded.data, doc);
        const fs::path next = dir.file("round" + std::to_string(round) + ".pdf");
#ifdef _WIN32
        // Windows refuses to rename a file that a program holds open.
        { const pdf::Document closing = std::move(doc); }
#endif
        fs::rename(current, next); // elsewhere renamed while still open, like a user in a file manager
        auto reopened = pdf::Document::open(next);
        auto again = load_sidecar(next, reopened);
        EXPECT_EQ(again.data.entries.size(), static_cast<size_t>(round));
        save_sidecar(next, again.data, reopened);
        save_sidecar(next, again.data, reopened); // pointer current: no second PDF write
        current = next;
    }
    {
        // One open document writing the pointer three times.
        auto doc = pdf::Document::open(current);
        EXPECT_TRUE(write_sidecar_key(doc, "x1"));
        EXPECT_TRUE(write_sidecar_key(doc, "x2"));
        EXPECT_TRUE(write_sidecar_key(doc, "round6.pdf.dim.json"));
    }
    auto last = pdf::Document::open(current);
    EXPECT_FALSE(last.was_repaired());
    EXPECT_EQ(last.page_count(), 3);
    EXPECT_EQ(last.keywords(), "keep me, pdf-dim-sidecar=round6.pdf.dim.json");
    const std::string quoted = "'" + current.string() + "'";
    if (tool_available("qpdf")) {
        EXPECT_EQ(run_quiet("qpdf --check " + quoted), 0);
    }
    if (tool_available("pdfinfo")) {
        // pdfinfo prints "Syntax Error" lines on stderr for a broken xref chain.
        const auto err = dir.root() / "pdfinfo.err";
        std::system(("pdfinfo " + quoted + " >/dev/null 2>'" + err.string() + "'").c_str());
        EXPECT_EQ(read_file(err), "");
    }
}

} // namespace
} // namespace kestrona
