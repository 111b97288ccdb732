// The process-wide cache of the built library, keyed by the built file's path and
// modification time, and the matching order taken from the configuration.
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/common/file_read.h"
#include "core/common/program_folders.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {
namespace {

namespace fs = std::filesystem;

// A missing file has a key of its own (exists false, time 0), so the file appearing later changes
// the key and triggers a read.
struct CacheKey {
    fs::path path;
    bool exists = false;
    fs::file_time_type::rep time = 0;
    bool operator==(const CacheKey&) const = default;
};

// The mutex guards the other three members. Key and content are set and reset together.
struct LibraryCache {
    std::mutex mutex;
    std::optional<CacheKey> key;
    std::shared_ptr<const SymbolLibrary> content;
    std::optional<fs::path> active_root;
};

LibraryCache& cache() {
    static LibraryCache instance;
    return instance;
}

fs::path choose_root(const std::optional<fs::path>& root) {
    if (root) {
        return resolve_library_root(*root);
    }
    {
        // The inner scope releases the lock before the fallback below touches the library folder.
        std::lock_guard<std::mutex> guard(cache().mutex);
        if (cache().active_root) {
            return *cache().active_root;
        }
    }
    return resolve_library_root(symbol_library_dir());
}

CacheKey key_for(const fs::path& root) {
    CacheKey key;
    key.path = built_symbols_path(root);
    // The error_code overloads turn a file system failure into "missing" instead of an exception,
    // also when the file vanishes between the two calls.
    std::error_code ec;
    if (fs::is_regular_file(key.path, ec)) {
        const auto time = fs::last_write_time(key.path, ec);
        if (!ec) {
            key.exists = true;
            key.time = time.time_since_epoch().count();
        }
    }
    return key;
}

std::shared_ptr<const SymbolLibrary> read_library(const CacheKey& key) {
    if (!key.exists) {
        // An empty library rather than a null pointer, so the content test in cached_library
        // passes and absence is cached too.
        return std::make_shared<const SymbolLibrary>();
    }
    const FileRead file = read_regular_file(key.path);
    if (!file.ok()) {
        return std::make_shared<const SymbolLibrary>();
    }
    return std::make_shared<const SymbolLibrary>(parse_built_symbols(file.content));
}

// The cached library of `root`, read again when the built file's key changed.
std::shared_ptr<const SymbolLibrary> cached_library(const fs::path& root) {
    // The key is taken before the read. If the file is rewritten in between, the content is stored
    // under the older time and the next call reads again.
    const CacheKey key = key_for(root);
    {
        std::lock_guard<std::mutex> guard(cache().mutex);
        if (cache().key == key && cache().content) {
            return cache().content;
        }
    }
    // Reading and parsing run without the lock, so other threads are not held up. Two threads may
    // both read the file; the later store wins and each returns its own content.
    std::shared_ptr<const SymbolLibrary> content = read_library(key);
    std::lock_guard<std::mutex> guard(cache().mutex);
    cache().key = key;
    cache().content = content;
    // The root just loaded becomes the default for later calls that pass none.
    cache().active_root = root;
    return content;
}

} // namespace

SymbolLibrary load_ordered_symbol_library(const std::optional<fs::path>& root, bool filter_enabled) {
    const fs::path chosen = choose_root(root);
    const std::shared_ptr<const SymbolLibrary> library = cached_library(chosen);
    if (!filter_enabled) {
        // The caller gets its own list, so changing it leaves the cached one alone.
        return *library;
    }
    SymbolLibrary ordered;
    for (const std::string& text : enabled_symbols_in_order(chosen)) {
        if (BuiltSymbolRef entry = find_built_symbol(*library, text)) {
            ordered.emplace_back(text, std::move(entry));
        }
    }
    return ordered;
}

std::map<std::string, BuiltSymbolRef> load_symbol_library(const std::optional<fs::path>& root,
                                                          bool filter_enabled) {
    std::map<std::string, BuiltSymbolRef> mapping;
    for (auto& [text, entry] : load_ordered_symbol_library(root, filter_enabled)) {
        // For a repeated text the first entry stays. The map sorts by text, so the matching order
        // is lost here.
        mapping.emplace(text, entry);
    }
    return mapping;
}

fs::path symbol_library_path(const std::optional<fs::path>& root) {
    return built_symbols_path(root ? *root : symbol_library_dir());
}

void configure_symbol_library_root(const std::optional<fs::path>& root) {
    const fs::path resolved = resolve_library_root(root ? *root : symbol_library_dir());
    std::lock_guard<std::mutex> guard(cache().mutex);
    // Setting the same root again keeps the loaded content.
    if (cache().active_root != resolved) {
        cache().key.reset();
        cache().content.reset();
    }
    cache().active_root = resolved;
}

void clear_symbol_library_cache() {
    std::lock_guard<std::mutex> guard(cache().mutex);
    cache().key.reset();
    cache().content.reset();
    // Forgetting the root as well sends the next call without one back to symbol_library_dir().
    cache().active_root.reset();
}

} // namespace kestrona
