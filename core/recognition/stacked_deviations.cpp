// Joining a nominal with the deviations stacked at its right.
#include "core/recognition/stacked_deviations.h"

#include <algorithm>
#include <optional>

#include "core/recognition/atom_text.h"

namespace kestrona {
namespace {

// How far right of the nominal the deviations may start, and how far they may
// overlap it, in nominal heights.
constexpr double MAX_GAP_RATIO = 1.2;
constexpr double MAX_OVERLAP_RATIO = 0.3;
// The deviations may reach this far above and below the nominal, in its heights.
constexpr double MAX_REACH_RATIO = 0.8;

bool has_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double height(const BBox& b) { return b.y1 - b.y0; }
double centre_y(const BBox& b) { return (b.y0 + b.y1) / 2.0; }

std::string compact(std::string_view text) {
    std::string out;
    for (char32_t c : utf8_to_u32(text)) {
        if (!is_unicode_white_space(c)) {
            append_utf8(out, c);
        }
    }
    return out;
}

} // namespace

bool is_deviation_text(std::string_view text) {
    const std::u32string s = utf8_to_u32(compact(text));
    std::size_t i = 0;
    if (i < s.size() && (s[i] == U'+' || s[i] == U'-' || s[i] == U'±' || s[i] == U'\u2212')) {
        ++i;
    }
    bool digits = false;
    bool separator = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= U'0' && s[i] <= U'9') {
            digits = true;
        } else if ((s[i] == U'.' || s[i] == U',') && !separator) {
            separator = true;
        } else if (s[i] == U'°' && i + 1 == s.size() && digits) {
            break;
        } else {
            return false;
        }
    }
    return digits;
}

std::vector<AtomCluster> join_stacked_deviations(const std::vector<AtomCluster>& clusters) {
    std::vector<bool> used(clusters.size(), false);
    std::vector<std::optional<AtomCluster>> merged(clusters.size());
    for (std::size_t n = 0; n < clusters.size(); ++n) {
        const AtomCluster& nominal = clusters[n];
        if (used[n] || !has_digit(nominal.text) || nominal.text.find('(') != std::string::npos) {
            continue;
        }
        const BBox& nb = nominal.bbox;
        const double h = height(nb);
        if (h <= 0.0) {
            continue;
        }
        std::vector<std::size_t> beside;
        for (std::size_t k = 0; k < clusters.size(); ++k) {
            const BBox& b = clusters[k].bbox;
            if (k == n || used[k] || !is_deviation_text(clusters[k].text)) {
                continue;
            }
            const bool right = b.x0 >= nb.x1 - MAX_OVERLAP_RATIO * h && b.x0 <= nb.x1 + MAX_GAP_RATIO * h;
            const bool level = b.y0 >= nb.y0 - MAX_REACH_RATIO * h && b.y1 <= nb.y1 + MAX_REACH_RATIO * h;
            if (right && level && height(b) <= 1.15 * h) {
                beside.push_back(k);
            }
        }
        if (beside.size() < 2) {
            continue;
        }
        std::stable_sort(beside.begin(), beside.end(), [&](std::size_t a, std::size_t b) {
            return centre_y(clusters[a].bbox) < centre_y(clusters[b].bbox);
        });
        const BBox& upper = clusters[beside.front()].bbox;
        const BBox& lower = clusters[beside.back()].bbox;
        // One over the other, the nominal's middle between them.
        const double apart = centre_y(lower) - centre_y(upper);
        const double cy = centre_y(nb);
        if (apart < 0.35 * std::min(height(upper), height(lower)) || cy < centre_y(upper) - 0.25 * h ||
            cy > centre_y(lower) + 0.25 * h) {
            continue;
        }
        AtomCluster out = nominal;
        out.text = nominal.text + "(" + compact(clusters[beside.front()].text) + "," +
                   compact(clusters[beside.back()].text) + ")";
        for (std::size_t k : {beside.front(), beside.back()}) {
            const AtomCluster& c = clusters[k];
            out.atoms.insert(out.atoms.end(), c.atoms.begin(), c.atoms.end());
            out.bbox = {std::min(out.bbox.x0, c.bbox.x0), std::min(out.bbox.y0, c.bbox.y0),
                        std::max(out.bbox.x1, c.bbox.x1), std::max(out.bbox.y1, c.bbox.y1)};
            used[k] = true;
        }
        // Deviations between the upper and the lower one are not written.
        for (std::size_t k : beside) {
            used[k] = true;
        }
        used[n] = true;
        merged[n] = std::move(out);
    }
    std::vector<AtomCluster> result;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        if (merged[i]) {
            result.push_back(std::move(*merged[i]));
        } else if (!used[i]) {
            result.push_back(clusters[i]);
        }
    }
    return result;
}

} // namespace kestrona
