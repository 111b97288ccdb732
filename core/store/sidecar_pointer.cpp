// The sidecar pointer in the PDF's Keywords: parsing, merging and writing it.
#include "core/store/sidecar_pointer.h"

#include <system_error>
#include <vector>

#include "core/text/unicode_text.h"
#include "core/store/file_io.h"

namespace kestrona {
namespace {

// Reads and rewrites a comma-separated keyword list in which an item with a fixed prefix carries
// the sidecar key. Both directions rest on the same split into trimmed items: reading takes the
// first pointer item, while merging drops pointers and blanks before it joins the rest. Writing to
// a PDF changes the open document first, then opens the file a second time and saves through that
// document, incrementally if possible and otherwise by replacing the file. Standard exceptions on
// that path become a false result.
std::vector<std::string> keyword_items(const std::optional<std::string>& keywords) {
    std::vector<std::string> items;
    if (!keywords) {
        return items;
    }
    std::string_view rest = *keywords;
    // The body runs at least once, so empty text gives one empty item, and "a,,b" gives "a", ""
    // and "b". Callers have to expect blanks.
    while (true) {
        const auto comma = rest.find(',');
        items.emplace_back(trim_white_space(rest.substr(0, comma)));
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    return items;
}

bool is_pointer_item(const std::string& item) {
    // Searching backwards from position 0 can match only at the start, so a prefix in the middle
    // of an item does not count. Letter case matters.
    return item.rfind(SIDECAR_META_PREFIX, 0) == 0;
}

std::string join_items(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        // Testing the text instead of an index works because kept_items has already removed empty
        // items.
        if (!text.empty()) {
            text += ", ";
        }
        text += item;
    }
    return text;
}

std::vector<std::string> kept_items(const std::optional<std::string>& keywords) {
    std::vector<std::string> kept;
    for (auto& item : keyword_items(keywords)) {
        if (!item.empty() && !is_pointer_item(item)) {
            kept.push_back(std::move(item));
        }
    }
    return kept;
}

// Full save into a temporary file beside the PDF, which then replaces it.
void replace_by_full_save(pdf::Document& doc, const std::filesystem::path& pdf_path) {
    replace_file_atomically(pdf_path, [&](const std::filesystem::path& temp) {
        doc.save(temp, pdf::SaveOptions{false, 3, true});
        std::error_code ec;
        // The temporary file takes the PDF's place, so it is given the PDF's permissions first.
        // Failure to set them is ignored through ec, but failure to read them throws.
        std::filesystem::permissions(temp, std::filesystem::status(pdf_path).permissions(), ec);
    });
}

// Writes the pointer into the file through a document opened for this one save.
void save_pointer_to_file(const std::filesystem::path& pdf_path, const std::string& key) {
    auto fresh = pdf::Document::open(pdf_path);
    // The pointer is merged into the keywords stored in the file, so other unsaved keyword changes
    // in the caller's open document are not written.
    fresh.set_keywords(keywords_with_sidecar_key(fresh.keywords(), key));
    if (fresh.can_save_incrementally()) {
        try {
            fresh.save(pdf_path, pdf::SaveOptions{true, 0, false});
            return;
        } catch (const std::exception&) {
            // fall through to the full save
        }
    }
    // Reached both when an incremental save is not possible and when one threw.
    replace_by_full_save(fresh, pdf_path);
}

} // namespace

std::optional<std::string> sidecar_key_from_keywords(const std::optional<std::string>& keywords) {
    for (const auto& item : keyword_items(keywords)) {
        if (is_pointer_item(item)) {
            std::string key(trim_white_space(
                std::string_view(item).substr(std::string_view(SIDECAR_META_PREFIX).size())));
            // An empty key ends the search: a later pointer item that has a key is not considered.
            if (key.empty()) {
                return std::nullopt;
            }
            return key;
        }
    }
    return std::nullopt;
}

std::string keywords_with_sidecar_key(const std::optional<std::string>& keywords, const std::string& key) {
    auto items = kept_items(keywords);
    // With key "n.pdf.dim.json", the text "a, pdf-dim-sidecar=old, b" becomes "a, b,
    // pdf-dim-sidecar=n.pdf.dim.json", so repeated writes never pile up pointers.
    items.push_back(SIDECAR_META_PREFIX + key);
    return join_items(items);
}

std::string keywords_without_sidecar_key(const std::optional<std::string>& keywords) {
    return join_items(kept_items(keywords));
}

std::optional<std::string> read_sidecar_key(const pdf::Document& doc) {
    return sidecar_key_from_keywords(doc.keywords());
}

bool write_sidecar_key(pdf::Document& doc, const std::string& key) {
    try {
        doc.set_keywords(keywords_with_sidecar_key(doc.keywords(), key));
        const auto& pdf_path = doc.path();
        // A document without a path has no file to update, so only its in-memory keywords change.
        if (pdf_path.empty() || !is_user_writable(pdf_path)) {
            return false;
        }
        save_pointer_to_file(pdf_path, key);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kestrona
