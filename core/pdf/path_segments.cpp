// The segment device: MuPDF fill/stroke path callbacks walked into straight segments.
#include "core/pdf/path_segments.h"

#include <exception>

#include "core/pdf/page_capture_impl.h"

namespace kestrona::pdf {
namespace {

enum class ItemKind { line, curve, rect, quad };

// One item of the path being walked. line: a -> b; rect: a = (x0, y0), b = (x1, y1)
// as found (not normalised); quad: a = ul, b = ur, c = ll, d = lr.
struct PathItem {
    ItemKind kind = ItemKind::line;
    fz_point a{}, b{}, c{}, d{};
};

// C++ state of one device run. Reached from the POD device through a pointer; every
// callback catches its own exceptions and parks them here.
struct SegmentCollector {
    std::vector<PathSegment> segments;
    std::vector<PathItem> items;
    fz_matrix ctm = fz_identity;
    fz_point last{0.0f, 0.0f};
    int line_count = 0; // consecutive linetos since the last moveto, curve or close
    bool stroke = false;
    bool curves_only = false; // collect the curves, flattened, instead of the lines
    std::exception_ptr error;
};

// Draws content into the device; called inside fz_try (MuPDF calls only).
struct SegmentRun {
    void (*fn)(fz_context* ctx, fz_device* dev, void* arg);
    void* arg;
};

struct SegmentDevice {
    fz_device super;
    SegmentCollector* collector;
};

Point to_point(fz_point p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

void add_segment(SegmentCollector& c, fz_point a, fz_point b) {
    c.segments.push_back({to_point(a), to_point(b)});
}

// At a closepath after exactly three linetos: the three lines become a rectangle when
// the first is horizontal and the three close into an axis-parallel box.
bool close_rectangle(SegmentCollector& c) {
    c.line_count = 0;
    const size_t n = c.items.size();
    const fz_point ll = c.items[n - 3].a;
    const fz_point lr = c.items[n - 3].b;
    const fz_point ur = c.items[n - 1].a;
    const fz_point ul = c.items[n - 1].b;
    if (ll.y != lr.y || ll.x != ul.x || ur.y != ul.y || ur.x != lr.x) {
        return false;
    }
    PathItem rect;
    rect.kind = ItemKind::rect;
    if (ul.y < lr.y) {
        rect.a = ul;
        rect.b = lr;
    } else {
        rect.a = ll;
        rect.b = ur;
    }
    c.items[n - 3] = rect;
    c.items.resize(n - 2);
    return true;
}

// At the fourth consecutive lineto of a stroke path: the four lines become a
// quadrilateral when the last ends where the first began.
void close_quad(SegmentCollector& c) {
    const size_t n = c.items.size();
    const fz_point p0 = c.items[n - 4].a;
    const fz_point end = c.items[n - 1].b;
    if (end.x != p0.x || end.y != p0.y) {
        return;
    }
    c.line_count = 0;
    PathItem quad;
    quad.kind = ItemKind::quad;
    quad.a = p0;               // ul
    quad.b = c.items[n - 1].a; // ur
    quad.c = c.items[n - 3].a; // ll
    quad.d = c.items[n - 2].a; // lr
    c.items[n - 4] = quad;
    c.items.resize(n - 3);
}

void flush_items(SegmentCollector& c) {
    if (c.curves_only) {
        c.items.clear();
        return;
    }
    for (const PathItem& item : c.items) {
        switch (item.kind) {
        case ItemKind::line:
            add_segment(c, item.a, item.b);
            break;
        case ItemKind::rect: {
            const fz_point p00{item.a.x, item.a.y}, p10{item.b.x, item.a.y};
            const fz_point p11{item.b.x, item.b.y}, p01{item.a.x, item.b.y};
            add_segment(c, p00, p10);
            add_segment(c, p10, p11);
            add_segment(c, p11, p01);
            add_segment(c, p01, p00);
            break;
        }
        case ItemKind::quad:
            add_segment(c, item.a, item.b); // ul -> ur
            add_segment(c, item.b, item.d); // ur -> lr
            add_segment(c, item.d, item.c); // lr -> ll
            add_segment(c, item.c, item.a); // ll -> ul
            break;
        case ItemKind::curve:
            break;
        }
    }
    c.items.clear();
}

template <class Fn> void protect(void* arg, Fn&& fn) noexcept {
    auto* c = static_cast<SegmentCollector*>(arg);
    if (c->error) {
        return;
    }
    try {
        fn(*c);
    } catch (...) {
        c->error = std::current_exception();
    }
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
    protect(arg, [&](SegmentCollector& c) {
        c.last = fz_transform_point(fz_make_point(x, y), c.ctm);
        c.line_count = 0;
    });
}

void walk_lineto(fz_context*, void* arg, float x, float y) {
    protect(arg, [&](SegmentCollector& c) {
        const fz_point p = fz_transform_point(fz_make_point(x, y), c.ctm);
        PathItem item;
        item.a = c.last;
        item.b = p;
        c.items.push_back(item);
        c.last = p;
        ++c.line_count;
        if (c.line_count == 4 && c.stroke) {
            close_quad(c);
        }
    });
}

// Pieces of one flattened cubic curve (as many as a circle's quarter needs to be
// read as round).
constexpr int CURVE_PIECES = 8;

void add_curve_pieces(SegmentCollector& c, fz_point p0, fz_point p1, fz_point p2, fz_point p3) {
    fz_point last = p0;
    for (int i = 1; i <= CURVE_PIECES; ++i) {
        const float t = static_cast<float>(i) / CURVE_PIECES;
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3.0f * u * u * t, d = 3.0f * u * t * t, e = t * t * t;
        const fz_point p{a * p0.x + b * p1.x + d * p2.x + e * p3.x,
                         a * p0.y + b * p1.y + d * p2.y + e * p3.y};
        add_segment(c, last, p);
        last = p;
    }
}

void walk_curveto(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    protect(arg, [&](SegmentCollector& c) {
        if (c.curves_only) {
            add_curve_pieces(c, c.last, fz_transform_point(fz_make_point(x1, y1), c.ctm),
                             fz_transform_point(fz_make_point(x2, y2), c.ctm),
                             fz_transform_point(fz_make_point(x3, y3), c.ctm));
        }
        c.line_count = 0;
        PathItem item;
        item.kind = ItemKind::curve;
        item.a = c.last;
        c.last = fz_transform_point(fz_make_point(x3, y3), c.ctm);
        item.b = c.last;
        c.items.push_back(item);
    });
}

void walk_closepath(fz_context*, void* arg) {
    protect(arg, [&](SegmentCollector& c) {
        if (c.line_count == 3 && close_rectangle(c)) {
            return;
        }
        c.line_count = 0;
    });
}

const fz_path_walker SEGMENT_WALKER = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                       nullptr,     nullptr,     nullptr,      nullptr};

void walk_path(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm, bool stroke) {
    SegmentCollector* c = reinterpret_cast<SegmentDevice*>(dev)->collector;
    if (c->error) {
        return;
    }
    c->ctm = ctm;
    c->stroke = stroke;
    c->last = fz_make_point(0.0f, 0.0f);
    c->line_count = 0;
    c->items.clear();
    fz_walk_path(ctx, path, &SEGMENT_WALKER, c); // our callbacks never throw
    protect(c, [](SegmentCollector& cc) { flush_items(cc); });
}

void fill_path_cb(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*,
                  const float*, float, fz_color_params) {
    walk_path(ctx, dev, path, ctm, false);
}

void stroke_path_cb(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*,
                    fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    walk_path(ctx, dev, path, ctm, true);
}

fz_device* new_segment_device(fz_context* ctx, SegmentCollector* collector) {
    SegmentDevice* dev = fz_new_derived_device(ctx, SegmentDevice);
    dev->collector = collector;
    dev->super.fill_path = fill_path_cb;
    dev->super.stroke_path = stroke_path_cb;
    return &dev->super;
}

} // namespace

namespace {

// Creates the device, lets `run` draw into it, closes and drops it. A C++ error
// parked by a callback is rethrown once MuPDF's frames are left.
std::vector<PathSegment> collect_path_segments(fz_context* ctx, const SegmentRun& run,
                                               bool curves_only = false) {
    SegmentCollector collector;
    collector.curves_only = curves_only;
    SegmentCollector* state = &collector;
    fz_device* dev = nullptr;
    guarded(
        ctx, "",
        [&] {
            dev = new_segment_device(ctx, state);
            run.fn(ctx, dev, run.arg);
            fz_close_device(ctx, dev);
        },
        [&] { fz_drop_device(ctx, dev); });
    if (collector.error) {
        std::rethrow_exception(collector.error);
    }
    return std::move(collector.segments);
}

struct ListRun {
    fz_display_list* list;
    fz_matrix ctm;
    fz_rect scissor = fz_infinite_rect;
};

void run_list_into(fz_context* ctx, fz_device* dev, void* arg) {
    const ListRun* run = static_cast<const ListRun*>(arg);
    fz_run_display_list(ctx, run->list, dev, run->ctm, run->scissor, nullptr);
}

Point map_point(const fz_matrix& m, Point p) {
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

} // namespace

std::vector<PathSegment> page_path_segments(const PageCapture& capture) {
    const PageCaptureImpl& impl = capture.impl();
    // Rectangles and quadrilaterals are recognised in the upright page (as if its
    // /Rotate were 0), where the content's own drawing directions hold; the
    // segments are then turned into page space.
    ListRun run{impl.list, impl.to_upright};
    // The list may be shared with other threads: replay it in this thread's context.
    const ContextRef context = thread_context();
    std::vector<PathSegment> segments =
        collect_path_segments(context->get(), SegmentRun{run_list_into, &run});
    if (impl.rotation != 0) {
        for (PathSegment& s : segments) {
            s.p1 = map_point(impl.from_upright, s.p1);
            s.p2 = map_point(impl.from_upright, s.p2);
        }
    }
    return segments;
}

std::vector<PathSegment> page_curve_pieces(const PageCapture& capture, const Rect& area) {
    const PageCaptureImpl& impl = capture.impl();
    // Only what is drawn near the area is replayed: the area in upright space.
    const fz_matrix to_upright_space = fz_invert_matrix(impl.from_upright);
    const fz_rect page_area{static_cast<float>(area.x0 - 1.0), static_cast<float>(area.y0 - 1.0),
                            static_cast<float>(area.x1 + 1.0), static_cast<float>(area.y1 + 1.0)};
    ListRun run{impl.list, impl.to_upright, fz_transform_rect(page_area, to_upright_space)};
    const ContextRef context = thread_context();
    std::vector<PathSegment> segments =
        collect_path_segments(context->get(), SegmentRun{run_list_into, &run}, true);
    if (impl.rotation != 0) {
        for (PathSegment& s : segments) {
            s.p1 = map_point(impl.from_upright, s.p1);
            s.p2 = map_point(impl.from_upright, s.p2);
        }
    }
    return segments;
}

std::vector<PathSegment> page_path_segments(const Document& document, int page) {
    return page_path_segments(PageCapture(document, page));
}

} // namespace kestrona::pdf
