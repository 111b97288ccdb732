// Drawings that are never modified: with keep_pdf_unmodified the sidecar is found and
// recorded through data/drawings.index.json, and the PDF's bytes never change — after
// a rename, for a read-only file, and with a damaged index.
#include <gtest/gtest.h>

#include "core/pdf/document.h"
#include "core/store/drawing_index.h"
#include "core/store/sidecar_pointer.h"
#include "core/store/sidecar_store.h"
#include "tests/core/sidecar_test_support.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;
using testing_support::data_with;
using testing_support::read_file;
using testing_support::TempProgramDir;
using testing_support::write_file;
using testing_support::write_fixture_pdf;

constexpr SidecarOptions UNMODIFIED{.keep_pdf_unmodified = true};

// A fixture PDF whose trailer carries /ID [<first> <first>] (the trailer follows the
// cross-reference table, so no offset moves).
void write_pdf_with_id(const fs::path& path, const std::string& first_hex,
                       const testing_support::FixturePdfOptions& options = {}) {
    write_fixture_pdf(path, options);
    std::string bytes = read_file(path);
    const auto trailer = bytes.rfind("trailer");
    const auto open = bytes.find("<<", trailer);
    ASSERT_NE(trailer, std::string::npos);
    ASSERT_NE(open, std::string::npos);
    bytes.insert(open + 2, "/ID[<" + first_hex + "><" + first_hex + ">]");
    write_file(path, bytes);
}

std::vector<std::string> index_keys() {
    std::vector<std::string> keys;
    for (const auto& e : read_drawing_index().entries) {
        keys.push_back(e.key);
    }
    return keys;
}

// Catches: the pointer (or any save) written into the PDF, the index not recorded on
// save, a renamed drawing losing its rows, or the old sidecar left beside the new one.
TEST(KeepPdfUnmodified, RenamedDrawingFindsItsRowsAndItsBytesNeverChange) {
    TempProgramDir dir;
    const auto first = dir.file("图纸-a.pdf");
    write_fixture_pdf(first, {.keywords = "drawing"});
    const std::string bytes = read_file(first);
    {
        auto doc = pdf::Document::open(first);
        const auto loaded = load_sidecar(first, doc, UNMODIFIED);
        EXPECT_TRUE(loaded.hints.empty());
        EXPECT_TRUE(loaded.data.entries.empty());
        EXPECT_EQ(read_file(first), bytes);
        SidecarData data = data_with("Φ12");
        const auto saved = save_sidecar(first, data, doc, UNMODIFIED);
        EXPECT_TRUE(saved.hints.empty());
        EXPECT_EQ(saved.path, dir.data() / path_from_utf8("图纸-a.pdf.dim.json"));
        EXPECT_EQ(read_file(first), bytes);
        EXPECT_EQ(read_sidecar_key(doc), std::nullopt) << "the open document got the pointer";
    }
    EXPECT_EQ(index_keys(), std::vector<std::string>{"图纸-a.pdf.dim.json"});

    const auto second = dir.file("图纸-b.pdf");
    fs::rename(first, second);
    auto doc = pdf::Document::open(second);
    const auto loaded = load_sidecar(second, doc, UNMODIFIED);
    EXPECT_EQ(loaded.hints, std::vector<std::string>{"PDF 已改名，sidecar 已同步为 图纸-b.pdf.dim.json"});
    ASSERT_EQ(loaded.data.entries.size(), 1u);
    EXPECT_EQ(loaded.data.entries[0].text, "Φ12");
    EXPECT_EQ(loaded.path, dir.data() / path_from_utf8("图纸-b.pdf.dim.json"));
    EXPECT_FALSE(fs::exists(dir.data() / path_from_utf8("图纸-a.pdf.dim.json")));
    EXPECT_EQ(index_keys(), std::vector<std::string>{"图纸-b.pdf.dim.json"});
    EXPECT_EQ(read_file(second), bytes);

    // Opening it once more: found under its own name, nothing to say.
    auto again = pdf::Document::open(second);
    EXPECT_TRUE(load_sidecar(second, again, UNMODIFIED).hints.empty());
    EXPECT_EQ(read_file(second), bytes);
}

// Catches: the /ID step missing (a drawing saved again by another program has other
// bytes), or a copy taking the original's sidecar away from it.
TEST(KeepPdfUnmodified, DrawingSavedAgainIsFoundByItsPdfId) {
    TempProgramDir dir;
    const auto original = dir.file("rev-a.pdf");
    write_pdf_with_id(original, "0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    {
        auto doc = pdf::Document::open(original);
        SidecarData data = data_with("R5");
        save_sidecar(original, data, doc, UNMODIFIED);
    }
    const auto resaved = dir.file("rev-b.pdf");
    write_pdf_with_id(resaved, "0a1b2c3d4e5f60718293a4b5c6d7e8f9", {.keywords = "revision b"});
    ASSERT_NE(read_file(resaved), read_file(original));
    ASSERT_EQ(pdf::Document::open(resaved).file_id(), pdf::Document::open(original).file_id());
    const std::string bytes = read_file(resaved);

    auto doc = pdf::Document::open(resaved);
    const auto loaded = load_sidecar(resaved, doc, UNMODIFIED);
    EXPECT_EQ(loaded.hints, std::vector<std::string>{"PDF 为副本，已复制 sidecar 为 rev-b.pdf.dim.json"});
    ASSERT_EQ(loaded.data.entries.size(), 1u);
    EXPECT_EQ(loaded.data.entries[0].text, "R5");
    EXPECT_TRUE(fs::exists(dir.data() / "rev-a.pdf.dim.json")) << "the original lost its rows";
    EXPECT_EQ(read_file(resaved), bytes);
}

// Catches: the read-only hints of the pointer shown although nothing is written into
// the PDF, or a read-only PDF rewritten.
TEST(KeepPdfUnmodified, ReadOnlyPdfNeedsNoHint) {
    TempProgramDir dir;
    const auto pdf_path = dir.file("ro.pdf");
    write_fixture_pdf(pdf_path);
    fs::permissions(pdf_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string bytes = read_file(pdf_path);
    {
        auto doc = pdf::Document::open(pdf_path);
        EXPECT_TRUE(load_sidecar(pdf_path, doc, UNMODIFIED).hints.empty());
        SidecarData data = data_with("1");
        EXPECT_TRUE(save_sidecar(pdf_path, data, doc, UNMODIFIED).hints.empty());
    }
    auto doc = pdf::Document::open(pdf_path);
    const auto loaded = load_sidecar(pdf_path, doc, UNMODIFIED);
    EXPECT_TRUE(loaded.hints.empty());
    EXPECT_EQ(loaded.data.entries.size(), 1u);
    EXPECT_EQ(read_file(pdf_path), bytes);
    fs::permissions(pdf_path, fs::perms::owner_write, fs::perm_options::add);
}

// Catches: a damaged index crashing the load or blocking the save, or a crafted key
// ("../x") making the store move files outside the data folder.
TEST(KeepPdfUnmodified, DamagedIndexReadsAsEmptyAndIsReplaced) {
    const std::string damaged[] = {
        "",
        "{",
        "[1, 2]",
        "\xff\xfe",
        R"({"drawings": 7})",
        R"({"drawings": {"x.pdf.dim.json": "no"}})",
        R"({"drawings": {"../outside.pdf.dim.json": {"content_hash": 5, "pdf_id": []}}})",
        std::string(100, '[') + std::string(100, ']'),
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        TempProgramDir dir;
        const auto pdf_path = dir.file("d.pdf");
        write_fixture_pdf(pdf_path);
        fs::create_directories(dir.data());
        write_file(dir.data() / DRAWING_INDEX_NAME, text);
        auto doc = pdf::Document::open(pdf_path);
        const auto loaded = load_sidecar(pdf_path, doc, UNMODIFIED);
        EXPECT_TRUE(loaded.hints.empty());
        EXPECT_TRUE(loaded.data.entries.empty());
        SidecarData data = data_with("2");
        EXPECT_TRUE(save_sidecar(pdf_path, data, doc, UNMODIFIED).hints.empty());
        EXPECT_EQ(index_keys(), std::vector<std::string>{"d.pdf.dim.json"});
    }
}

// Catches: an /ID read from the wrong object or printed other than as hex.
TEST(PdfFileId, FirstIdElementAsHex) {
    TempProgramDir dir;
    const auto plain = dir.file("plain.pdf");
    write_fixture_pdf(plain);
    EXPECT_EQ(pdf::Document::open(plain).file_id(), std::nullopt);
    const auto with_id = dir.file("with-id.pdf");
    write_pdf_with_id(with_id, "00FF10Ab");
    EXPECT_EQ(pdf::Document::open(with_id).file_id(), "00ff10ab");
    EXPECT_EQ(content_hash_of_bytes(""), "fnv1a64:cbf29ce484222325");
    EXPECT_EQ(content_hash_of_bytes("a"), "fnv1a64:af63dc4c8601ec8c");
}

} // namespace
} // namespace kestrona
