// A SAX builder for ordered_json with a depth limit and a key index per big object.
#include "core/common/json_document.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrona::json_document {
namespace {

using Members = Json::object_t::Container;

// Objects up to this many members are searched linearly; bigger ones get an index.
constexpr std::size_t INDEX_FROM_SIZE = 16;

// Turns the events of nlohmann's SAX parser into an ordered_json tree. Each opened object or array
// is first put into its parent and then pushed on a stack of frames; values go to the container on
// top, and closing pops it. Inside an object key() must run before its value, because it leaves
// the slot to fill in pending_. parse() drives the builder and turns a failure into
// JsonDocumentError, which try_parse() reduces to an empty optional.
class Builder {
  public:
    Builder(Json& root, const ParseOptions& options) : root_(root), options_(options) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t& spelling) {
        if (options_.keep_decimal_spelling) {
            return place(Json::binary(std::vector<std::uint8_t>(spelling.begin(), spelling.end()),
                                      DECIMAL_SPELLING_SUBTYPE));
        }
        return place(Json(v));
    }
    bool string(Json::string_t& v) { return place(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return place(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Leaves pending_ at the slot for the value that follows. A repeated key finds its old member,
    // so {"a":1,"b":2,"a":3} ends as a = 3, b = 2, in that order.
    bool key(Json::string_t& k) {
        Frame& frame = frames_.back();
        Members& members = frame.value->get_ref<Json::object_t&>();
        std::size_t found = members.size();
        if (members.size() < INDEX_FROM_SIZE) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == k) {
                    found = i;
                    break;
                }
            }
        } else {
            // At least 16 members exist here, so an empty index can only mean that it is not built
            // yet; it is filled once and then kept up to date below.
            if (frame.index.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    frame.index.emplace(members[i].first, i);
                }
            }
            const auto it = frame.index.find(k);
            if (it != frame.index.end()) {
                found = it->second;
            }
        }
        if (found == members.size()) {
            // The index copies the key before the next step moves it into the member list;
            // afterwards k would no longer hold the name.
            if (!frame.index.empty()) {
                frame.index.emplace(k, members.size());
            }
            members.emplace_back(std::move(k), nullptr);
        }
        // Stays valid until the value is placed: the list grows only at this object's next key,
        // after any nested value has been closed.
        pending_ = &members[found].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }

  private:
    struct Frame {
        // Points into the parent's storage, which cannot grow (and so cannot move its elements)
        // while this container is open.
        Json* value;
        std::unordered_map<std::string, std::size_t> index; // built once an object is big
    };

    Json* put(Json&& value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& top = *frames_.back().value;
        if (top.is_array()) {
            auto& items = top.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *pending_ = std::move(value);
        return pending_;
    }

    bool place(Json&& value) {
        put(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        // Checked before the container is stored: with max_depth 2, [[1]] passes and [[[1]]] is
        // refused at its third bracket. Returning false stops the parser.
        if (static_cast<int>(frames_.size()) >= options_.max_depth) {
            error_ = "nested deeper than " + std::to_string(options_.max_depth) + " levels";
            return false;
        }
        frames_.push_back(Frame{put(std::move(container)), {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    Json& root_;
    const ParseOptions& options_;
    std::vector<Frame> frames_;
    Json* pending_ = nullptr;
    std::string error_;
};

} // namespace

Json parse(std::string_view text, const ParseOptions& options) {
    Json root;
    Builder builder(root, options);
    bool ok = false;
    try {
        // The last argument asks for strict parsing: text left over after the document is an
        // error.
        ok =
            Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        throw JsonDocumentError(e.what());
    }
    if (!ok) {
        throw JsonDocumentError(builder.error().empty() ? "not a JSON document" : builder.error());
    }
    return root;
}

std::optional<Json> try_parse(std::string_view text, const ParseOptions& options) {
    try {
        return parse(text, options);
    } catch (const JsonDocumentError&) {
        return std::nullopt;
    }
}

void append_member(Json& object, std::string key, Json value) {
    if (!object.is_object()) {
        object = Json::object();
    }
    // Goes to the underlying vector because ordered_map's own insertion looks for the key first,
    // which would make n appends quadratic.
    static_cast<Members&>(object.get_ref<Json::object_t&>()).emplace_back(std::move(key), std::move(value));
}

} // namespace kestrona::json_document
