// Template symbol matching: finds the built library's symbols among a box's
// segments (every line of one variant at one uniform scale and offset, anchored on
// the variant's longest line) and turns each find into a symbol atom whose segments
// are consumed. Also owns the process-wide cache of the built library and the order
// in which symbols are tried (the configuration's row order).
//
// Coordinates: whatever frame the caller hands in (the pass's working area, page
// points, y down); the matcher never rotates and reports angle 0.
//
// Thread safety: the cache (content, key, active root) sits behind one mutex and is
// replaced as a whole; everything else belongs to the calling recognition.
// Throws: loading never throws for bad built files (they give an empty library);
// load_ordered_symbol_library lets a configuration failure through;
// match_symbols_in_bbox throws std::logic_error for a list where some segments have
// ids and some do not.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/geometry/atom.h"
#include "core/symbols/built_library.h"
#include "core/geometry/line_segment.h"

namespace kestrona {

inline constexpr int MAX_SYMBOL_INSTANCES_PER_CHAR = 32;
inline constexpr double ANCHOR_AXIS_EPS = 1e-9;

// Line ids used by a cell divider or a symbol during one recognition.
using LineIdSet = std::set<int>;

// Symbol atoms found in the box, in the order found. `page_lines` get ids in place
// when none has one. Consumed ids are skipped and the matched ones added (a private
// set when `consumed_line_ids` is null). `anchor_off_vertical` (the enhanced reading
// mode) anchors a template on its longest line that is not near vertical, so that a
// symbol whose longest line is vertical (the depth sign ↧) can be found too.
std::vector<Atom> match_symbols_in_bbox(const BBox& box, const std::vector<Atom>& text_atoms,
                                        std::vector<LineSegment>& page_lines, const SymbolLibrary& library,
                                        int page_index, double no_text_height_ratio = 0.85,
                                        double match_tolerance_percent = 1.0,
                                        LineIdSet* consumed_line_ids = nullptr,
                                        bool anchor_off_vertical = false);

// Filtered: the enabled template rows' output texts in configuration order, each
// kept when the built file has it. Unfiltered: every built entry in file order.
// `root` none: the active root, else symbol_library_dir().
SymbolLibrary load_ordered_symbol_library(const std::optional<std::filesystem::path>& root = std::nullopt,
                                          bool filter_enabled = true);
std::map<std::string, BuiltSymbolRef>
load_symbol_library(const std::optional<std::filesystem::path>& root = std::nullopt,
                    bool filter_enabled = true);

// "built/symbols.json" under the root, or under symbol_library_dir() without one.
std::filesystem::path symbol_library_path(const std::optional<std::filesystem::path>& root = std::nullopt);
void configure_symbol_library_root(const std::optional<std::filesystem::path>& root = std::nullopt);
void clear_symbol_library_cache();

} // namespace kestrona
