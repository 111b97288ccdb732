// Box recognition pipeline: line limit, route decision, symbol passes, aggregation,
// turning clusters back onto the page and outcome assembly.
#include "core/recognition/pipeline.h"

#include "core/pdf/pdf_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/program_folders.h"
#include "core/ocr/drawing_words.h"
#include "core/recognition/aggregation.h"
#include "core/text/utf8.h"
#include "core/recognition/enhanced_text.h"
#include "core/recognition/drawn_callout_signs.h"
#include "core/recognition/drawn_characteristics.h"
#include "core/recognition/drawn_countersink.h"
#include "core/recognition/drawn_modifiers.h"
#include "core/recognition/drawn_plus_minus.h"
#include "core/recognition/drawn_square.h"
#include "core/recognition/filters.h"
#include "core/recognition/glyph_reading.h"
#include "core/recognition/ocr_fallback.h"
#include "core/recognition/orientation.h"
#include "core/geometry/oriented_box.h"
#include "core/geometry/reading_geometry.h"
#include "core/recognition/path_symbols.h"
#include "core/recognition/prefix_signs.h"
#include "core/recognition/stacked_deviations.h"
#include "core/recognition/toleranced_notes.h"
#include "core/extraction/text_extraction.h"
#include "core/symbols/cell_dividers.h"
#include "core/symbols/line_extraction.h"
#include "core/symbols/starter_symbols.h"
#include "core/symbols/symbol_matching.h"

namespace kestrona {
namespace {

constexpr double ENHANCED_DIVIDER_HEIGHT_DEVIATION_PERCENT = 100.0;

// The first segment id of a box's flattened curves when it has none.
constexpr int NO_CURVE_PIECES = std::numeric_limits<int>::max();

// What one recognition shares between its passes.
struct PassContext {
    int page_index = 0;
    const RecognitionOptions& options;
    LineIdSet consumed;
    std::optional<SymbolLibrary> library; // loaded on the first symbol match of the call
    // Segments with this id or above are flattened curves: only the drawn-sign finders
    // see them (dividers and library symbols are straight lines).
    int curve_ids_from = NO_CURVE_PIECES;
    bool from_image = false;     // the text atoms were read from the box's image
    PageReading* page = nullptr; // the page read (for its segments outside the box)
    // Set when every dimension read was dropped by the keyword filters: the box held
    // text that was read and rejected, which its image would only read again worse.
    bool keywords_dropped_all = false;

    const SymbolLibrary& symbol_library() {
        if (!library) {
            library = load_ordered_symbol_library(options.symbol_library_root ? *options.symbol_library_root
                                                                              : symbol_library_dir());
            if (options.uses(LEVER_STARTER_SYMBOLS)) {
                library = with_starter_symbols(*library);
            }
        }
        return *library;
    }
};

struct PassAtoms {
    std::vector<Atom> dividers;
    std::vector<Atom> templates;
    std::vector<Atom> text;
};

// A page cluster and the reference height of its aggregation.
struct PassClusters {
    std::vector<ClusterOutcome> clusters;
    double ref_font_height = 0.0;
};

std::vector<Atom> concat(std::initializer_list<const std::vector<Atom>*> lists) {
    std::vector<Atom> out;
    for (const auto* list : lists) {
        out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

// The segments of `lines` that are not flattened curves.
std::vector<LineSegment> straight_lines(const std::vector<LineSegment>& lines, int curve_ids_from) {
    std::vector<LineSegment> out;
    out.reserve(lines.size());
    for (const LineSegment& l : lines) {
        if (!l.lid || *l.lid < curve_ids_from) {
            out.push_back(l);
        }
    }
    return out;
}

PassAtoms symbol_pass(const BBox& work_bbox, std::vector<LineSegment>& all_lines,
                      const std::vector<Atom>& text_atoms, PassContext& ctx) {
    const SymbolPassSettings& s = ctx.options.symbol_pass;
    const bool with_curves = std::any_of(all_lines.begin(), all_lines.end(), [&](const LineSegment& l) {
        return l.lid && *l.lid >= ctx.curve_ids_from;
    });
    std::vector<LineSegment> straight;
    if (with_curves) {
        straight = straight_lines(all_lines, ctx.curve_ids_from);
    }
    std::vector<LineSegment>& lines = with_curves ? straight : all_lines;
    const std::vector<Atom> text =
        filter_oversized_ignore_symbols({}, text_atoms, s.ignore_large_symbol_chars,
                                        s.ignore_large_symbol_ratio_percent)
            .text_atoms;

    std::vector<Atom> dividers;
    if (s.isolation_cell_enabled) {
        const std::string trimmed = trim_unicode(s.isolation_cell_char);
        const std::string output = trimmed.empty() ? std::string("s") : trimmed;
        auto found = detect_cell_divider_symbols(work_bbox, lines, text, output, ctx.page_index,
                                                 s.isolation_cell_connection_percent);
        ctx.consumed.insert(found.consumed_line_ids.begin(), found.consumed_line_ids.end());
        dividers = std::move(found.atoms);
    }
    std::vector<Atom> templates;
    if (s.symbol_match_enabled) {
        templates = match_symbols_in_bbox(work_bbox, text, lines, ctx.symbol_library(), ctx.page_index,
                                          s.symbol_no_text_height_ratio, s.symbol_match_tolerance_percent,
                                          &ctx.consumed, ctx.options.uses(LEVER_STARTER_SYMBOLS));
    }
    // Tolerance frames of CAD exports are drawn up to twice as tall as their text; the
    // enhanced mode's symbol lever lets such dividers through.
    double divider_deviation = s.cell_divider_height_deviation_percent;
    if (ctx.options.uses(LEVER_STARTER_SYMBOLS) && divider_deviation > 0.0) {
        divider_deviation = std::max(divider_deviation, ENHANCED_DIVIDER_HEIGHT_DEVIATION_PERCENT);
    }
    dividers = filter_cell_dividers_by_text_height(dividers, text, work_bbox, divider_deviation);
    templates = filter_template_symbols_by_text_height(templates, text, work_bbox,
                                                       s.symbol_text_height_deviation_percent);

    // The oversized filter decides each symbol on its own against the text's digit
    // size, so filtering dividers and templates apart keeps them apart by identity.
    const auto kept_dividers = filter_oversized_ignore_symbols(dividers, text, s.ignore_large_symbol_chars,
                                                               s.ignore_large_symbol_ratio_percent);
    const auto kept_templates = filter_oversized_ignore_symbols(templates, text, s.ignore_large_symbol_chars,
                                                                s.ignore_large_symbol_ratio_percent);
    std::vector<Atom> symbols = kept_templates.symbol_atoms;
    std::vector<Atom> kept_text = kept_dividers.text_atoms;
    if (ctx.options.uses(LEVER_STARTER_SYMBOLS) && s.symbol_match_enabled) {
        // Signs drawn as segment chains carry their own size rule against the text.
        const std::vector<Atom> drawn =
            detect_drawn_symbols(all_lines, kept_dividers.text_atoms, ctx.page_index, ctx.consumed,
                                 ctx.options.uses(LEVER_DIAMETER_STYLES));
        symbols.insert(symbols.end(), drawn.begin(), drawn.end());
        if (ctx.options.uses(LEVER_DRAWN_PLUS_MINUS)) {
            const std::vector<Atom> signs =
                detect_drawn_plus_minus(all_lines, kept_dividers.text_atoms, ctx.page_index, ctx.consumed);
            symbols.insert(symbols.end(), signs.begin(), signs.end());
        }
        if (ctx.options.uses(LEVER_DRAWN_CHARACTERISTICS)) {
            const std::vector<Atom> signs =
                detect_drawn_characteristics(all_lines, kept_dividers.symbol_atoms, kept_dividers.text_atoms,
                                             ctx.page_index, ctx.consumed);
            symbols.insert(symbols.end(), signs.begin(), signs.end());
        }
        if (ctx.options.uses(LEVER_DRAWN_COUNTERSINK)) {
            const std::vector<Atom> next = concat({&kept_dividers.text_atoms, &symbols});
            const std::vector<Atom> sinks =
                detect_drawn_countersinks(all_lines, next, ctx.page_index, ctx.consumed);
            symbols.insert(symbols.end(), sinks.begin(), sinks.end());
        }
        if (ctx.options.uses(LEVER_DRAWN_COUNTERBORE)) {
            const std::vector<Atom> next = concat({&kept_dividers.text_atoms, &symbols});
            const std::vector<Atom> bores =
                detect_drawn_counterbores(all_lines, next, ctx.page_index, ctx.consumed);
            symbols.insert(symbols.end(), bores.begin(), bores.end());
        }
        if (ctx.options.uses(LEVER_DEPTH_ARROWS)) {
            const std::vector<Atom> depths =
                detect_drawn_depth_arrows(all_lines, kept_dividers.text_atoms, ctx.page_index, ctx.consumed);
            symbols.insert(symbols.end(), depths.begin(), depths.end());
        }
        // A short text inside a drawn square is that sign read once more; a letter
        // inside a drawn circle is part of the modifier sign.
        const auto take = [&](const CoveringSigns& signs) {
            symbols.insert(symbols.end(), signs.atoms.begin(), signs.atoms.end());
            for (auto k = signs.covered_text.rbegin(); k != signs.covered_text.rend(); ++k) {
                kept_text.erase(kept_text.begin() + static_cast<std::ptrdiff_t>(*k));
            }
        };
        if (ctx.options.uses(LEVER_DRAWN_SQUARE)) {
            take(detect_drawn_squares(all_lines, kept_text, ctx.page_index, ctx.consumed));
        }
        if (ctx.options.uses(LEVER_DRAWN_MODIFIERS)) {
            take(detect_drawn_modifiers(all_lines, kept_text, ctx.page_index, ctx.consumed));
        }
    }
    const auto& exclude = ctx.options.exclude_bboxes;
    const double percent = ctx.options.exclude_overlap_percent;
    if (ctx.from_image && ctx.options.uses(LEVER_OCR_SIGN_MERGE)) {
        // The image's guess at a glyph that the lines show as a sign gives way to it.
        kept_text = drop_text_under_signs(kept_text, symbols, ctx.options.uses(LEVER_OCR_DEPTH_SIGNS));
    }
    return PassAtoms{filter_atoms_by_exclude_bboxes(kept_dividers.symbol_atoms, exclude, percent),
                     filter_atoms_by_exclude_bboxes(symbols, exclude, percent),
                     filter_atoms_by_exclude_bboxes(kept_text, exclude, percent)};
}

ClusterOutcome cluster_on_page(const AtomCluster& cluster, const BBox& recog_bbox, double source_angle) {
    const OrientedBox ob =
        std::abs(source_angle) <= CANONICAL_ANGLE_TOL_DEG
            ? OrientedBox::from_aabb(cluster.bbox)
            : oriented_box_from_canon_aabb(cluster.bbox, (recog_bbox.x0 + recog_bbox.x1) / 2.0,
                                           (recog_bbox.y0 + recog_bbox.y1) / 2.0, source_angle);
    return ClusterOutcome{cluster.text, ob.aabb(), ob.angle, ob.cx, ob.cy, ob.w, ob.h};
}

// The text atoms of a pass as aggregation takes them; the enhanced mode joins
// stacked deviations found by position and lone diameter signs to their numbers.
std::vector<Atom> pass_text(const std::vector<Atom>& text, const RecognitionOptions& options) {
    const std::vector<Atom> stacked =
        options.uses(LEVER_STACKED_GEOMETRY)
            ? merge_stacked_deviations(text, options.uses(LEVER_FIT_ORDER), options.uses(LEVER_OCR_STACKS))
            : text;
    return options.uses(LEVER_DIAMETER_SIGNS) ? join_prefix_signs(stacked) : stacked;
}

PassClusters aggregate_pass(const std::vector<Atom>& atoms, const BBox& recog_bbox, double source_angle,
                            const RecognitionOptions& options) {
    const AggregateResult aggregate = aggregate_atoms(atoms, options.cluster_x_expand_height_percent);
    PassClusters out;
    out.ref_font_height = aggregate.ref_font_height;
    for (const AtomCluster& c : aggregate.clusters) {
        out.clusters.push_back(cluster_on_page(c, recog_bbox, source_angle));
    }
    return out;
}

// The clusters in the order of the rows by centre of `boxes` (one box a cluster).
std::vector<ClusterOutcome> clusters_in_rows_of(const std::vector<ClusterOutcome>& clusters,
                                                const std::vector<BBox>& boxes) {
    std::vector<ClusterOutcome> out;
    out.reserve(clusters.size());
    for (const auto& row : rows_by_centre(boxes)) {
        for (std::size_t k : row) {
            out.push_back(clusters[k]);
        }
    }
    return out;
}

std::vector<ClusterOutcome> clusters_in_reading_order(const std::vector<ClusterOutcome>& clusters) {
    std::vector<BBox> boxes;
    boxes.reserve(clusters.size());
    for (const ClusterOutcome& c : clusters) {
        boxes.push_back(c.bbox);
    }
    return clusters_in_rows_of(clusters, boxes);
}

// Enhanced mode: the clusters of lettering that reads at one angle other than 0° in
// reading order along that lettering, as in the working area (rows of a slanted or
// upside-down callout stand side by side on the page, where the page order reads
// them from the left); clusters at different angles keep the page order.
std::vector<ClusterOutcome> clusters_in_turned_order(const std::vector<ClusterOutcome>& clusters) {
    const double angle = clusters.empty() ? 0.0 : clusters.front().angle;
    const bool one_angle = std::all_of(clusters.begin(), clusters.end(), [&](const ClusterOutcome& c) {
        return angle_diff(c.angle, angle) <= ANGLE_TOL_DEG;
    });
    if (!one_angle || angle_diff(angle, 0.0) <= CANONICAL_ANGLE_TOL_DEG) {
        return clusters_in_reading_order(clusters);
    }
    // Each cluster's oriented box turned back to read at 0° about the page origin.
    std::vector<BBox> boxes;
    boxes.reserve(clusters.size());
    for (const ClusterOutcome& c : clusters) {
        const Vec2 centre = rotate_point(Vec2{c.box_cx, c.box_cy}, 0.0, 0.0, -c.angle);
        boxes.push_back(BBox{centre.x - c.box_w / 2.0, centre.y - c.box_h / 2.0, centre.x + c.box_w / 2.0,
                             centre.y + c.box_h / 2.0});
    }
    return clusters_in_rows_of(clusters, boxes);
}

// Enhanced mode: a lone 0 that the keyword filters drop is kept where it is the
// origin of ordinate dimensions, at the end of its extension line.
bool ordinate_zero(const ClusterOutcome& c, PassContext& ctx) {
    if (!ctx.options.uses(LEVER_ORDINATE_ZERO) || ctx.page == nullptr || trim_unicode(c.text) != "0") {
        return false;
    }
    return stands_at_ordinate_line(OrientedBox{c.box_cx, c.box_cy, c.box_w, c.box_h, c.angle},
                                   ctx.page->lines());
}

RecognitionOutcome assemble_outcome(const std::vector<ClusterOutcome>& page_clusters, double ref_font_height,
                                    PassContext& ctx) {
    const RecognitionOptions& options = ctx.options;
    const auto contains = parse_filter_text_patterns(options.filter_text_patterns);
    const auto exact = parse_filter_text_patterns(options.filter_text_exact_patterns);
    std::vector<ClusterOutcome> kept;
    const bool keep_toleranced = options.uses(LEVER_TOLERANCED_NOTES);
    for (const ClusterOutcome& c : page_clusters) {
        if ((contains.empty() && exact.empty()) || !cluster_should_discard(c.text, contains, exact) ||
            ordinate_zero(c, ctx) ||
            (keep_toleranced && !cluster_matches_exact_filter(c.text, exact) &&
             on_toleranced_line(c, page_clusters))) {
            kept.push_back(c);
        }
    }
    if (kept.empty()) {
        ctx.keywords_dropped_all = !page_clusters.empty();
        return not_recognized_outcome();
    }
    RecognitionOutcome outcome;
    outcome.clusters =
        options.uses(LEVER_TURNED_ORDER) ? clusters_in_turned_order(kept) : clusters_in_reading_order(kept);
    std::string text;
    for (const ClusterOutcome& c : outcome.clusters) {
        if (is_blank(c.text)) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += c.text;
    }
    if (text.empty()) {
        return not_recognized_outcome();
    }
    outcome.text = std::move(text);
    BBox hull = outcome.clusters.front().bbox;
    for (const ClusterOutcome& c : outcome.clusters) {
        hull = bbox_union(hull, c.bbox);
    }
    outcome.content_bbox = hull;
    outcome.ref_font_height = ref_font_height;
    const ClusterOutcome& primary = outcome.clusters.front();
    outcome.content_angle = primary.angle;
    outcome.content_box_cx = primary.box_cx;
    outcome.content_box_cy = primary.box_cy;
    outcome.content_box_w = primary.box_w;
    outcome.content_box_h = primary.box_h;
    return outcome;
}

// The box's segments, numbered 0, 1, 2 … in page order.
std::vector<LineSegment> numbered_lines_in_bbox(PageReading& page, const BBox& bbox) {
    std::vector<LineSegment> lines = page.lines_fully_in(bbox);
    assign_line_ids(lines);
    return lines;
}

std::vector<Atom> text_atoms_in_bbox(PageReading& page, const BBox& bbox,
                                     const std::optional<std::string>& charset,
                                     const RecognitionOptions& options) {
    TextExtractionOptions text_options;
    text_options.charset = charset;
    text_options.exclude_bboxes = options.exclude_bboxes;
    text_options.exclude_overlap_percent = options.exclude_overlap_percent;
    text_options.partial_clip = options.partial_clip;
    if (options.mode == RecognitionMode::Enhanced) {
        return extract_text_atoms_enhanced(page.text_layer(), page.page_index(), bbox, text_options,
                                           options.enhanced_levers);
    }
    return extract_text_atoms_in_bbox(page.text_layer(), page.page_index(), bbox, text_options);
}

// Enhanced mode: a turned text atom keeps the length its page box shows along its
// reading direction instead of the Helvetica estimate (narrow CAD fonts otherwise
// reach far past their neighbours and change the reading order).
void fit_turned_widths(CanonicalContent& canon, const std::vector<Atom>& page_atoms,
                       const RecognitionOptions& options) {
    if (!options.uses(LEVER_TRIMMED_INSIDE) || canon.source_angle == 0.0 ||
        canon.text_atoms.size() != page_atoms.size()) {
        return;
    }
    constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;
    for (std::size_t i = 0; i < page_atoms.size(); ++i) {
        const Atom& a = page_atoms[i];
        Atom& t = canon.text_atoms[i];
        if (!a.is_text() || !(a.font_size > 0.0)) {
            continue;
        }
        const double c = std::abs(std::cos(a.angle * DEG_TO_RAD));
        const double sn = std::abs(std::sin(a.angle * DEG_TO_RAD));
        const double length = c >= sn ? (a.w - a.font_size * sn) / c : (a.h - a.font_size * c) / sn;
        if (!(length > 0.0) || !std::isfinite(length)) {
            continue;
        }
        const double width = length + std::max(t.h - a.font_size, 0.0);
        const double cx = t.x + t.w / 2.0;
        t.x = cx - width / 2.0;
        t.w = width;
    }
}

BboxAtomSnapshot collect_snapshot(const BBox& bbox, std::vector<LineSegment> lines,
                                  const std::vector<Atom>& text_atoms, PassContext& ctx) {
    CanonicalContent canon = canonicalize_bbox_content(bbox, text_atoms, lines);
    fit_turned_widths(canon, text_atoms, ctx.options);
    PassAtoms pass = symbol_pass(canon.work_bbox, canon.lines, canon.text_atoms, ctx);
    return BboxAtomSnapshot{std::move(pass.text), std::move(pass.templates), std::move(pass.dividers),
                            canon.source_angle, bbox};
}

RecognitionOutcome single_pass_route(const BBox& bbox, std::vector<LineSegment> lines,
                                     const std::vector<Atom>& text_atoms, PassContext& ctx) {
    const BboxAtomSnapshot snapshot = collect_snapshot(bbox, std::move(lines), text_atoms, ctx);
    const std::vector<Atom> text = pass_text(snapshot.text_atoms, ctx.options);
    const std::vector<Atom> atoms =
        concat({&text, &snapshot.template_symbol_atoms, &snapshot.cell_divider_atoms});
    if (atoms.empty()) {
        return not_recognized_outcome();
    }
    const AggregateResult aggregate = aggregate_atoms(atoms, ctx.options.cluster_x_expand_height_percent);
    if (aggregate.text.empty()) {
        return not_recognized_outcome();
    }
    std::vector<ClusterOutcome> page_clusters;
    for (const AtomCluster& c : aggregate.clusters) {
        page_clusters.push_back(cluster_on_page(c, bbox, snapshot.source_angle));
    }
    return assemble_outcome(page_clusters, aggregate.ref_font_height, ctx);
}

std::vector<LineSegment> available_lines(const std::vector<LineSegment>& lines, const LineIdSet& consumed) {
    std::vector<LineSegment> out;
    for (const LineSegment& l : lines) {
        if (!l.lid || consumed.count(*l.lid) == 0) {
            out.push_back(l);
        }
    }
    return out;
}

RecognitionOutcome multi_pass_route(const BBox& bbox, const std::vector<LineSegment>& lines,
                                    const std::vector<Atom>& text_atoms,
                                    const std::vector<AngleBucket>& buckets, PassContext& ctx) {
    const RecognitionOptions& options = ctx.options;
    std::vector<Atom> zero_text;
    std::vector<const AngleBucket*> other_buckets;
    for (const AngleBucket& b : buckets) {
        if (angle_diff(b.angle, 0.0) <= ANGLE_TOL_DEG) {
            zero_text.insert(zero_text.end(), b.atoms.begin(), b.atoms.end());
        } else {
            other_buckets.push_back(&b);
        }
    }

    std::vector<ClusterOutcome> page_clusters;
    double ref_height = 0.0;
    auto add = [&](const PassClusters& pass) {
        page_clusters.insert(page_clusters.end(), pass.clusters.begin(), pass.clusters.end());
        if (pass.ref_font_height > 0.0) {
            ref_height = std::max(ref_height, pass.ref_font_height);
        }
    };
    auto bucket_pass = [&](const AngleBucket& bucket) {
        CanonicalContent canon =
            canonicalize_pass_content(bbox, bucket.atoms, available_lines(lines, ctx.consumed), bucket.angle);
        fit_turned_widths(canon, bucket.atoms, options);
        const PassAtoms pass = symbol_pass(canon.work_bbox, canon.lines, canon.text_atoms, ctx);
        const std::vector<Atom> text = pass_text(pass.text, options);
        add(aggregate_pass(concat({&text, &pass.dividers, &pass.templates}), bbox, canon.source_angle,
                           options));
    };

    if (!zero_text.empty()) {
        std::vector<LineSegment> all_lines = lines;
        const PassAtoms zero = symbol_pass(bbox, all_lines, zero_text, ctx);
        const std::vector<Atom> text = pass_text(zero.text, options);
        add(aggregate_pass(concat({&text, &zero.dividers, &zero.templates}), bbox, 0.0, options));
        for (const AngleBucket* b : other_buckets) {
            bucket_pass(*b);
        }
    } else {
        CanonicalContent canon = canonicalize_bbox_content(bbox, text_atoms, lines);
        const PassAtoms symbols_only = symbol_pass(canon.work_bbox, canon.lines, text_atoms, ctx);
        add(aggregate_pass(concat({&symbols_only.dividers, &symbols_only.templates}), bbox,
                           canon.source_angle, options));
        for (const AngleBucket& b : buckets) {
            bucket_pass(b);
        }
    }
    return assemble_outcome(page_clusters, ref_height, ctx);
}

bool finite_box(const BBox& b) {
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

bool outcome_is_finite(const RecognitionOutcome& o) {
    if (o.content_bbox && !finite_box(*o.content_bbox)) {
        return false;
    }
    for (const ClusterOutcome& c : o.clusters) {
        if (!finite_box(c.bbox) || !std::isfinite(c.angle) || !std::isfinite(c.box_cx) ||
            !std::isfinite(c.box_cy) || !std::isfinite(c.box_w) || !std::isfinite(c.box_h)) {
            return false;
        }
    }
    return std::isfinite(o.ref_font_height) && std::isfinite(o.content_angle) &&
           std::isfinite(o.content_box_cx) && std::isfinite(o.content_box_cy) &&
           std::isfinite(o.content_box_w) && std::isfinite(o.content_box_h);
}

// The routes over one set of text atoms and the box's segments.
RecognitionOutcome read_atoms(PageReading& page, const BBox& bbox, const std::vector<LineSegment>& lines,
                              const std::vector<Atom>& text_atoms, const RecognitionOptions& options,
                              int curve_ids_from, bool from_image, bool* keywords_dropped_all = nullptr) {
    PassContext ctx{page.page_index(), options, {}, std::nullopt, curve_ids_from, from_image, &page};
    const std::vector<AngleBucket> buckets = bucket_text_atoms_by_angle(text_atoms);
    RecognitionOutcome outcome = buckets.size() > 1 ? multi_pass_route(bbox, lines, text_atoms, buckets, ctx)
                                                    : single_pass_route(bbox, lines, text_atoms, ctx);
    if (keywords_dropped_all != nullptr) {
        *keywords_dropped_all = ctx.keywords_dropped_all;
    }
    return outcome;
}

// The box read from its image (core/recognition/ocr_fallback.h), marked "ocr" when
// something was read; with the notice of missing OCR data.
RecognitionOutcome read_image(PageReading& page, const BBox& bbox, const std::vector<LineSegment>& lines,
                              const RecognitionOptions& options) {
    OcrStyle style;
    style.by_runs = options.uses(LEVER_OCR_RUNS);
    style.sign_split = options.uses(LEVER_OCR_SIGN_MERGE);
    style.cut_glyphs = options.uses(LEVER_OCR_CUT_GLYPHS);
    style.turned_rows = options.uses(LEVER_OCR_TURNED_ROWS);
    style.frames = options.uses(LEVER_OCR_FRAMES);
    style.ideographs = options.uses(LEVER_OCR_CJK);
    style.sign_shapes = options.uses(LEVER_OCR_SIGN_SHAPES);
    style.dimension_grammar = options.uses(LEVER_OCR_DIMENSION_GRAMMAR);
    style.diameter_glyphs = options.uses(LEVER_OCR_DIAMETERS);
    style.stacks = options.uses(LEVER_OCR_STACKS);
    style.box_signs = options.uses(LEVER_OCR_BOX_SIGNS);
    style.depth_signs = options.uses(LEVER_OCR_DEPTH_SIGNS);
    style.lines_left_out = options.uses(LEVER_OCR_LINES_LEFT_OUT);
    style.drawing_words = options.uses(LEVER_OCR_DRAWING_WORDS);
    style.leader_lines = options.uses(LEVER_OCR_LEADER_LINES);
    style.glyph_sizes = options.uses(LEVER_OCR_GLYPH_SIZES);
    style.short_numbers = options.uses(LEVER_OCR_SHORT_NUMBERS);
    style.line_letters = options.uses(LEVER_OCR_LINE_LETTERS);
    style.stack_lines = options.uses(LEVER_OCR_STACK_LINES);
    OcrAtoms read = ocr_text_atoms(*page.document(), page.page_index(), bbox, lines, style);
    // Lines seen in the image join the box's own for the passes that read lines.
    std::vector<LineSegment> with_seen = lines;
    for (LineSegment l : read.lines) {
        l.lid = static_cast<int>(with_seen.size());
        with_seen.push_back(l);
    }
    RecognitionOutcome outcome =
        read.atoms.empty() ? not_recognized_outcome()
                           : read_atoms(page, bbox, with_seen, read.atoms, options, NO_CURVE_PIECES, true);
    if (outcome.text != NOT_RECOGNIZED) {
        outcome.source = "ocr";
        if (options.uses(LEVER_OCR_DRAWING_WORDS)) {
            outcome.text = ocr::with_drawing_words(outcome.text);
            for (ClusterOutcome& c : outcome.clusters) {
                c.text = ocr::with_drawing_words(c.text);
            }
        }
    }
    outcome.notice = std::move(read.notice);
    return outcome;
}

RecognitionOutcome recognize_unguarded(PageReading& page, const BBox& bbox,
                                       const std::optional<std::string>& charset,
                                       const RecognitionOptions& options) {
    const bool by_image = options.uses(LEVER_OCR) && page.document() != nullptr;
    if (options.max_line_count > 0) {
        const int count = count_lines_in_recognition_bbox(page, bbox);
        if (count > options.max_line_count) {
            // Lettering drawn as outlines brings thousands of segments: a box without
            // text over the limit is read from its image alone, without symbol passes.
            if (by_image && text_atoms_in_bbox(page, bbox, charset, options).empty()) {
                RecognitionOutcome outcome = read_image(page, bbox, {}, options);
                if (outcome.text != NOT_RECOGNIZED) {
                    return outcome;
                }
            }
            return line_limit_exceeded_outcome(count);
        }
    }
    std::vector<Atom> text_atoms = text_atoms_in_bbox(page, bbox, charset, options);
    const bool outlines = options.uses(LEVER_GLYPH_OUTLINES); // outline-read glyphs are mapped
    if (options.uses(LEVER_GLYPH_IMAGES) && page.document() != nullptr &&
        has_unmapped_signs(page.text_layer(), bbox, outlines)) {
        const std::vector<Atom> signs =
            read_unmapped_signs(*page.document(), page.page_index(), page.text_layer(), bbox, outlines);
        text_atoms.insert(text_atoms.end(), signs.begin(), signs.end());
    }
    std::vector<LineSegment> lines = numbered_lines_in_bbox(page, bbox);
    const int curve_ids_from = static_cast<int>(lines.size());
    std::vector<LineSegment> with_curves;
    if (options.uses(LEVER_CURVE_SIGNS)) {
        // Signs drawn with curves (a Bézier circle) reach the drawn-sign finders as
        // flattened pieces numbered after the box's straight segments.
        with_curves = lines;
        for (LineSegment& piece : page.curve_pieces_in(bbox)) {
            piece.lid = static_cast<int>(with_curves.size());
            with_curves.push_back(piece);
        }
    }
    bool keywords_dropped_all = false;
    RecognitionOutcome outcome = with_curves.size() > lines.size()
                                     ? read_atoms(page, bbox, with_curves, text_atoms, options,
                                                  curve_ids_from, false, &keywords_dropped_all)
                                     : read_atoms(page, bbox, lines, text_atoms, options, NO_CURVE_PIECES,
                                                  false, &keywords_dropped_all);
    // Ink without a usable text layer (none, only signs drawn as lines, or one that
    // is invisible and holds something else): the enhanced mode reads the box's
    // image, the signs found among the lines joining the words read.
    // Text that was read and dropped by the keyword filters is no reason to read it
    // again from the image.
    const bool text_rejected = keywords_dropped_all && !text_atoms.empty();
    if ((outcome.text == NOT_RECOGNIZED || text_atoms.empty()) && by_image && !text_rejected &&
        !box_cuts_text_glyphs(page.text_layer(), bbox)) {
        RecognitionOutcome by_ocr = read_image(page, bbox, lines, options);
        if (by_ocr.text != NOT_RECOGNIZED || outcome.text == NOT_RECOGNIZED) {
            return by_ocr;
        }
    }
    return outcome;
}

} // namespace

RecognitionRequest recognition_request_from_settings(const AppSettings& settings, bool bypass,
                                                     std::vector<BBox> exclude_bboxes) {
    RecognitionRequest request;
    if (!bypass) {
        request.charset = settings.recognition_charset_for_match();
    }
    RecognitionOptions& o = request.options;
    o.mode = recognition_mode(settings);
    SymbolPassSettings& s = o.symbol_pass;
    s.symbol_match_enabled = settings.symbol_match_enabled;
    s.symbol_no_text_height_ratio = settings.symbol_no_text_height_ratio;
    s.symbol_match_tolerance_percent = settings.symbol_match_tolerance_percent;
    s.isolation_cell_enabled = settings.isolation_cell_enabled;
    s.isolation_cell_char = settings.isolation_cell_char;
    s.isolation_cell_connection_percent = settings.isolation_cell_connection_percent;
    s.ignore_large_symbol_chars = settings.ignore_large_symbol_chars;
    s.ignore_large_symbol_ratio_percent = settings.ignore_large_symbol_ratio_percent;
    s.symbol_text_height_deviation_percent = settings.symbol_text_height_deviation_percent;
    s.cell_divider_height_deviation_percent = settings.cell_divider_height_deviation_percent;
    o.cluster_x_expand_height_percent = settings.cluster_x_expand_height_percent;
    o.max_line_count = settings.max_recognition_line_count;
    o.filter_text_patterns = bypass ? std::string() : settings.filter_text_patterns;
    o.filter_text_exact_patterns = bypass ? std::string() : settings.filter_text_exact_patterns;
    if (settings.prevent_duplicate_recognition) {
        o.exclude_bboxes = std::move(exclude_bboxes);
    }
    o.exclude_overlap_percent = settings.prevent_duplicate_overlap_percent;
    o.partial_clip = bypass;
    return request;
}

BBox expand_bbox(const BBox& bbox, double percent) {
    if (!(percent > 0.0)) {
        return bbox;
    }
    const double dx = (bbox.x1 - bbox.x0) * percent / 200.0;
    const double dy = (bbox.y1 - bbox.y0) * percent / 200.0;
    return BBox{bbox.x0 - dx, bbox.y0 - dy, bbox.x1 + dx, bbox.y1 + dy};
}

int count_lines_in_recognition_bbox(PageReading& page, const BBox& bbox) {
    int count = 0;
    for (const LineSegment& l : page.lines()) {
        if (segment_fully_in_bbox(l, bbox)) {
            ++count;
        }
    }
    return count;
}

int count_lines_in_recognition_bbox(const pdf::Document& document, int page_index, const BBox& bbox) {
    PageReading page(document, page_index);
    return count_lines_in_recognition_bbox(page, bbox);
}

BboxAtomSnapshot collect_bbox_atoms(PageReading& page, const BBox& bbox,
                                    const std::optional<std::string>& charset,
                                    const RecognitionOptions& options) {
    std::vector<LineSegment> lines = numbered_lines_in_bbox(page, bbox);
    const std::vector<Atom> text_atoms = text_atoms_in_bbox(page, bbox, charset, options);
    PassContext ctx{page.page_index(), options, {}, std::nullopt};
    return collect_snapshot(bbox, std::move(lines), text_atoms, ctx);
}

namespace {

RecognitionOutcome unreadable_page_outcome(const pdf::PdfError& error) noexcept {
    RecognitionOutcome outcome;
    try {
        outcome.page_error = error.what();
        if (outcome.page_error.empty()) {
            outcome.page_error = "the page cannot be read";
        }
    } catch (...) {
        outcome.page_error.clear(); // no memory for the message: still unreadable, said below
    }
    return outcome;
}

} // namespace

RecognitionOutcome recognize_bbox(PageReading& page, const BBox& bbox,
                                  const std::optional<std::string>& charset,
                                  const RecognitionOptions& options) noexcept {
    try {
        if (!finite_box(bbox)) {
            return not_recognized_outcome();
        }
        RecognitionOutcome outcome = recognize_unguarded(page, ordered_bbox(bbox), charset, options);
        return outcome_is_finite(outcome) ? outcome : not_recognized_outcome();
    } catch (const pdf::PdfError& e) {
        return unreadable_page_outcome(e);
    } catch (...) {
        return not_recognized_outcome();
    }
}

RecognitionOutcome recognize_bbox(const pdf::Document& document, int page_index, const BBox& bbox,
                                  const std::optional<std::string>& charset,
                                  const RecognitionOptions& options) noexcept {
    try {
        PageReading page = cached_page_reading(document, page_index);
        RecognitionOutcome outcome = recognize_bbox(page, bbox, charset, options);
        remember_page_reading(document, page);
        return outcome;
    } catch (const pdf::PdfError& e) {
        return unreadable_page_outcome(e);
    } catch (...) {
        return not_recognized_outcome();
    }
}

} // namespace kestrona
