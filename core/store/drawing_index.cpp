// The drawing index: identities of PDFs, the tolerant reader and the atomic writer.
#include "core/store/drawing_index.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/common/file_read.h"
#include "core/common/json_document.h"
#include "core/store/file_io.h"
#include "core/store/sidecar_store.h"

namespace kestrona {
namespace {

using Json = json_document::Json;

// The index is small (one line or two per drawing); anything bigger is not ours.
constexpr std::uintmax_t INDEX_READ_LIMIT = std::uintmax_t{64} << 20;

// A missing member and one that is not a string both give "", which `find` treats as unknown, so
// one bad member does not cost the entry its other one.
std::string text_member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The hash of the last file hashed, kept while its path, size and modification time
// stay the same: every save of an open drawing asks again, and the drawing is never
// written in this mode, so a large file is read once rather than at every save.
struct HashedFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::string hash;
};

// The size and time are taken before the bytes are read, so a write during the read leaves the
// older stamp in the cache and the next call sees a difference. The lock is not held while
// reading: two threads may hash at once, and the last to finish fills the single slot.
std::string content_hash_of_file(const std::filesystem::path& pdf) {
    static std::mutex mutex;
    static std::optional<HashedFile> last;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(pdf, ec);
    // Asked only when the size was read, because a successful second call would clear `ec` and
    // hide the first failure.
    const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(pdf, ec);
    if (!ec) {
        std::lock_guard<std::mutex> lock(mutex);
        if (last && last->path == pdf && last->size == size && last->time == time) {
            return last->hash;
        }
    }
    const FileRead file = read_regular_file(pdf);
    // An unreadable file gives an empty hash and leaves the cache as it was.
    if (!file.ok()) {
        return {};
    }
    std::string hash = content_hash_of_bytes(file.content);
    // Without a valid size and time the hash is still returned but not kept, as nothing could tell
    // later whether it is stale.
    if (!ec) {
        std::lock_guard<std::mutex> lock(mutex);
        last = HashedFile{pdf, size, time, hash};
    }
    return hash;
}

DrawingIdentity identity_from_file(const std::filesystem::path& pdf, std::optional<std::string> pdf_id) {
    DrawingIdentity identity;
    identity.content_hash = content_hash_of_file(pdf);
    identity.pdf_id = pdf_id.value_or("");
    return identity;
}

} // namespace

// Example: keys a and b both carry the identity's hash and are usable. With `current` b the answer
// is b; with `current` c it is a, the first in entry order.
std::optional<std::string> DrawingIndex::find(const DrawingIdentity& identity, const std::string& current,
                                              const std::function<bool(const std::string&)>& usable) const {
    const auto search = [&](std::string DrawingIdentity::*field) -> std::optional<std::string> {
        // An empty field means unknown. Without this test, two drawings that both lack an /ID
        // would match each other.
        if ((identity.*field).empty()) {
            return std::nullopt;
        }
        std::optional<std::string> found;
        for (const auto& e : entries) {
            // `usable` is asked only about entries whose field already matches.
            if (e.identity.*field != identity.*field || !usable(e.key)) {
                continue;
            }
            if (e.key == current) {
                return current;
            }
            // The first match is only remembered, since `current` may still stand further down.
            if (!found) {
                found = e.key;
            }
        }
        return found;
    };
    if (auto by_hash = search(&DrawingIdentity::content_hash)) {
        return by_hash;
    }
    // Reached also when the hash matched only keys that `usable` refused.
    return search(&DrawingIdentity::pdf_id);
}

// The pointer goes into `entries`, so it must not be held across `record` or `prune`.
const DrawingIndexEntry* DrawingIndex::entry(const std::string& key) const {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.key == key; });
    return it == entries.end() ? nullptr : &*it;
}

// Replaces the whole identity, empty fields included, and keeps the entry's position, on which the
// choice in `find` depends.
void DrawingIndex::record(const std::string& key, const DrawingIdentity& identity) {
    for (auto& e : entries) {
        if (e.key == key) {
            e.identity = identity;
            return;
        }
    }
    entries.push_back({key, identity});
}

void DrawingIndex::prune(const std::function<bool(const std::string&)>& keep) {
    std::erase_if(entries, [&](const auto& e) { return !keep(e.key); });
}

std::string content_hash_of_bytes(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE9 would otherwise be sign-extended and flip the
        // upper 56 bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text = "fnv1a64:";
    // Sixteen digits, highest first with leading zeros kept. Empty input gives
    // "fnv1a64:cbf29ce484222325", so an empty file differs from an unreadable one.
    for (int shift = 60; shift >= 0; shift -= 4) {
        text += DIGITS[(hash >> shift) & 0x0f];
    }
    return text;
}

DrawingIdentity drawing_identity(const std::filesystem::path& pdf, const pdf::Document& doc) {
    return identity_from_file(pdf, doc.file_id());
}

DrawingIdentity drawing_identity(const std::filesystem::path& pdf) {
    try {
        const pdf::Document doc = pdf::Document::open(pdf);
        return drawing_identity(pdf, doc);
    } catch (const std::exception&) {
        // A file that cannot be opened as a PDF gets no content hash either, so it matches nothing
        // in `find`.
        return {};
    }
}

std::string drawing_index_to_text(const DrawingIndex& index) {
    // Made an object explicitly so that an empty index is written as {} and not as null.
    Json drawings = Json::object();
    for (const auto& e : index.entries) {
        json_document::append_member(
            drawings, e.key, Json{{"content_hash", e.identity.content_hash}, {"pdf_id", e.identity.pdf_id}});
    }
    const Json root{{"version", DRAWING_INDEX_VERSION}, {"drawings", std::move(drawings)}};
    // Bytes that are not valid UTF-8 become U+FFFD; the default handler would throw.
    return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

DrawingIndex drawing_index_from_text(std::string_view text) {
    DrawingIndex index;
    const std::optional<Json> root = json_document::try_parse(text);
    if (!root || !root->is_object()) {
        return index;
    }
    const auto drawings = root->find("drawings");
    if (drawings == root->end() || !drawings->is_object()) {
        return index;
    }
    // The parser leaves each key once, so entries are appended without a search.
    for (const auto& item : drawings->items()) {
        const Json& value = item.value();
        if (value.is_object() && !item.key().empty()) {
            // An entry without usable members is kept with an empty identity: `find` never returns
            // it, but `entry` does.
            index.entries.push_back(
                {item.key(), {text_member(value, "content_hash"), text_member(value, "pdf_id")}});
        }
    }
    return index;
}

std::filesystem::path drawing_index_path() {
    return data_dir() / DRAWING_INDEX_NAME;
}

DrawingIndex read_drawing_index() {
    const FileRead file = read_regular_file(drawing_index_path(), INDEX_READ_LIMIT);
    return file.ok() ? drawing_index_from_text(file.content) : DrawingIndex{};
}

// Replaces the whole file, so `index` must hold every entry that is to stay: read, then record or
// prune, then write.
void write_drawing_index(const DrawingIndex& index) {
    write_file_atomically(drawing_index_path(), drawing_index_to_text(index));
}

} // namespace kestrona
