// Recognition filters: keyword filters over recognised dimension texts (contains and
// exact patterns), the oversized-character filter (brackets drawn much larger than
// the digits of the box) and the text-height filters for matched template symbols and
// tolerance-frame cell dividers.
//
// Coordinates: the working area of the pass (page points, y down). Every filter keeps
// the input order of what it keeps. Pure functions; safe from any thread; no throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/recognition/aggregation.h"
#include "core/geometry/atom.h"
#include "core/geometry/line_segment.h"
#include "core/geometry/oriented_box.h"
#include "core/text/unicode_classes.h"

namespace kestrona {

// ---- Keyword filters -------------------------------------------------------------

// Patterns separated by ";" (also "；") or line breaks, trimmed, empty ones dropped.
std::vector<std::string> parse_filter_text_patterns(std::optional<std::string_view> patterns);

bool cluster_matches_contains_filter(std::string_view text, const std::vector<std::string>& patterns);
bool cluster_matches_exact_filter(std::string_view text, const std::vector<std::string>& patterns);
bool cluster_should_discard(std::string_view text, const std::vector<std::string>& contains_patterns,
                            const std::vector<std::string>& exact_patterns);

// The clusters whose text is not discarded; both arguments are pattern texts.
std::vector<AtomCluster> filter_clusters_by_text_patterns(const std::vector<AtomCluster>& clusters,
                                                          std::string_view contains_patterns,
                                                          std::string_view exact_patterns = {});

// An ordinate dimension's value at the end of its extension line (enhanced reading,
// where a lone "0" is the origin of ordinate dimensions and no stray figure): a
// straight segment along the text's reading direction, through the middle of its
// line, that ends at the start or the end of the text and runs on away from it for
// at least two text heights. `box` is the text's oriented box on the page.
bool stands_at_ordinate_line(const OrientedBox& box, const std::vector<LineSegment>& lines);

// ---- Size filters ----------------------------------------------------------------

struct OversizedFilterResult {
    std::vector<Atom> symbol_atoms;
    std::vector<Atom> text_atoms;
};

// Drops symbols containing an ignore character and text made only of ignore
// characters when they are at least ratio_percent % of the largest digit size.
OversizedFilterResult filter_oversized_ignore_symbols(const std::vector<Atom>& symbol_atoms,
                                                      const std::vector<Atom>& text_atoms,
                                                      std::string_view ignore_chars, double ratio_percent);

// The largest positive typo_size among atoms of kind "text"; else the work box height.
double reference_text_height(const std::vector<Atom>& text_atoms, const BBox& work_bbox);

// |size − reference| / reference <= percent / 100; always true for percent <= 0,
// false for a non-positive size or reference otherwise.
bool passes_height_deviation(double size, double reference, double percent);

std::vector<Atom> filter_template_symbols_by_text_height(const std::vector<Atom>& symbol_atoms,
                                                         const std::vector<Atom>& text_atoms,
                                                         const BBox& work_bbox, double deviation_percent);
std::vector<Atom> filter_cell_dividers_by_text_height(const std::vector<Atom>& divider_atoms,
                                                      const std::vector<Atom>& text_atoms,
                                                      const BBox& work_bbox, double deviation_percent);

} // namespace kestrona
