// The sidecar files: one JSON file per PDF in the folder "data" of the program folder,
// named after the PDF's file name + ".dim.json", found again through the pointer in
// the PDF's Keywords when the PDF was renamed, moved or copied. With
// keep_pdf_unmodified the PDF is only ever read: the drawing index
// (core/store/drawing_index.h) takes the pointer's place.
//
// Runs on the thread that owns `doc` (the canvas's open document: the GUI thread).
// Recoverable problems (a damaged sidecar, a PDF that cannot carry the pointer, a
// renamed PDF) come back as short Chinese hint texts. File-system errors outside the
// pointer (creating the data folder, renaming an old sidecar, writing the file) throw
// std::filesystem::filesystem_error. A sidecar is written through a temporary file
// and a rename, so the file on disk is always either the old or the new content.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/pdf/document.h"
#include "core/store/sidecar_data.h"

namespace kestrona {

inline constexpr const char* SIDECAR_SUFFIX = ".dim.json";
inline constexpr const char* DATA_DIR_NAME = "data";

// app_dir() / "data", created with its parents if missing.
std::filesystem::path data_dir();
// The PDF's file name + ".dim.json" (UTF-8).
std::string sidecar_key_for_pdf(const std::filesystem::path& pdf_path);
std::filesystem::path sidecar_path_for_key(const std::string& key);
std::filesystem::path sidecar_path(const std::filesystem::path& pdf_path);

struct SidecarLoadResult {
    SidecarData data;
    std::filesystem::path path; // the sidecar file loaded from (it may not exist)
    std::vector<std::string> hints;
};

struct SidecarSaveResult {
    std::filesystem::path path; // the sidecar file written
    std::vector<std::string> hints;
};

struct SidecarOptions {
    // Never write to the PDF (no pointer, no save of any kind): the sidecar is found
    // and recorded through data/drawings.index.json instead.
    bool keep_pdf_unmodified = false;
};

// Reads the PDF's sidecar, following (and updating) the pointer in `doc`, or the
// drawing index with keep_pdf_unmodified.
SidecarLoadResult load_sidecar(const std::filesystem::path& pdf_path, pdf::Document& doc,
                               const SidecarOptions& options = {});
// Writes `data` to the sidecar of the PDF's present name and points the PDF (or the
// drawing index) at it. `data` gets the PDF's file name as source_pdf and version 1.
SidecarSaveResult save_sidecar(const std::filesystem::path& pdf_path, SidecarData& data, pdf::Document& doc,
                               const SidecarOptions& options = {});

} // namespace kestrona
