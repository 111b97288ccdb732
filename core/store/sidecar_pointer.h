// The PDF's pointer to its sidecar: one item "pdf-dim-sidecar=<key>" of the document's
// Keywords metadata, read as a comma-separated list of items.
//
// The pure text functions are thread-safe and never throw. read_sidecar_key and
// write_sidecar_key use a Document, so they run on that document's thread;
// write_sidecar_key never throws (failure is its false result).
#pragma once

#include <optional>
#include <string>

#include "core/pdf/document.h"

namespace kestrona {

inline constexpr const char* SIDECAR_META_PREFIX = "pdf-dim-sidecar=";

// The key of the first item that starts with the prefix (items trimmed), trimmed;
// none when there is no such item or its key is empty.
std::optional<std::string> sidecar_key_from_keywords(const std::optional<std::string>& keywords);
// Items trimmed, empty items and every pointer item dropped, the pointer to `key`
// appended, joined with ", ".
std::string keywords_with_sidecar_key(const std::optional<std::string>& keywords, const std::string& key);
// The same without any pointer item (nothing appended).
std::string keywords_without_sidecar_key(const std::optional<std::string>& keywords);

std::optional<std::string> read_sidecar_key(const pdf::Document& doc);

// Sets the merged Keywords in the open document (they stay there even when saving
// fails) and writes them into the PDF file: an incremental save (from a fresh copy
// of the document, so one open document is never saved incrementally twice), or,
// when that fails, a full save (garbage collection 3, compressed streams) into a
// temporary file that then replaces the PDF. A PDF marked read-only or not writable
// by the user is never rewritten. Returns whether the file now carries the pointer.
bool write_sidecar_key(pdf::Document& doc, const std::string& key);

} // namespace kestrona
