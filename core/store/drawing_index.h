// The drawing index "data/drawings.index.json": for PDFs the program must not modify
// it stands in for the pointer in the PDF's Keywords, mapping each drawing's identity
// (a hash of the file's bytes and the first element of its trailer /ID) to the key of
// its sidecar:
//
//   { "version": 1,
//     "drawings": { "a.pdf.dim.json": { "content_hash": "fnv1a64:…", "pdf_id": "…" } } }
//
// The index is read tolerantly: a missing, unreadable or damaged file reads as empty,
// members of the wrong shape are skipped, and the next write replaces it.
//
// DrawingIndex and the hash are plain values (thread-safe, never throw).
// drawing_identity opens or uses a Document, so it runs on that document's thread;
// write_drawing_index throws std::filesystem::filesystem_error (an AtomicWriteError).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/document.h"

namespace kestrona {

inline constexpr const char* DRAWING_INDEX_NAME = "drawings.index.json";
inline constexpr int DRAWING_INDEX_VERSION = 1;

struct DrawingIdentity {
    std::string content_hash; // "fnv1a64:<16 hex digits>" of the whole file; empty when unreadable
    std::string pdf_id;       // Document::file_id(); empty when the file has none

    bool operator==(const DrawingIdentity&) const = default;
};

struct DrawingIndexEntry {
    std::string key; // the sidecar's file name in data/
    DrawingIdentity identity;

    bool operator==(const DrawingIndexEntry&) const = default;
};

struct DrawingIndex {
    std::vector<DrawingIndexEntry> entries; // file order, one per key

    // The key of the drawing `identity`, among the keys `usable` accepts: first by
    // content hash (the very same file), then by /ID (the drawing saved again). A
    // match on `current` wins over other matches of the same step.
    std::optional<std::string> find(const DrawingIdentity& identity, const std::string& current,
                                    const std::function<bool(const std::string&)>& usable) const;
    const DrawingIndexEntry* entry(const std::string& key) const;
    // Sets the identity of `key`, adding the entry when missing.
    void record(const std::string& key, const DrawingIdentity& identity);
    // Drops the entries whose key `keep` refuses.
    void prune(const std::function<bool(const std::string&)>& keep);

    bool operator==(const DrawingIndex&) const = default;
};

// "fnv1a64:" and the 64-bit FNV-1a hash of `bytes` in 16 lowercase hex digits.
std::string content_hash_of_bytes(std::string_view bytes);
// The identity of the PDF file `pdf`, open as `doc`.
DrawingIdentity drawing_identity(const std::filesystem::path& pdf, const pdf::Document& doc);
// The same for a PDF that is not open (opened read-only here); empty when it cannot be opened.
DrawingIdentity drawing_identity(const std::filesystem::path& pdf);

std::string drawing_index_to_text(const DrawingIndex& index);
DrawingIndex drawing_index_from_text(std::string_view text); // tolerant, never throws

// data/drawings.index.json (creates the data folder).
std::filesystem::path drawing_index_path();
DrawingIndex read_drawing_index();
void write_drawing_index(const DrawingIndex& index);

} // namespace kestrona
